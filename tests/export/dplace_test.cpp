// The 2D-Place project export: the part table, the codes taken from and added to 2D-Place's
// material and border tables, the project file, and the refusals.
#include "export/dplace.h"
#include "exportfixture.h"
#include "platform/vcl/guard.h"
#include "platform/win/clock.h"
#include "platform/win/x11windows.h"
#include "settings/languagefile.h"
#include "settings/messages.h"
#include "support/dbftables.h"
#include "support/environment.h"
#include "support/fakefilesystem.h"
#include "support/filesizelimit.h"
#include "support/locales.h"

#include <QDateTime>
#include <QProcess>
#include <csignal>
#include <list>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

[[maybe_unused]] static void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace {

using testsupport::ReadDbf;

class FakeWindows : public win::WindowSystem {
public:
    QList<win::TopLevelWindow> TopLevelWindows() override { return windows; }
    void SetForegroundWindow(quint64) override {}
    QList<win::TopLevelWindow> windows;
};

class TwoDPlaceExport : public ExportFixture {
protected:
    void SetUp() override
    {
        ExportFixture::SetUp();
        Settings.Dpl.Povorot = 2;
        // 2026-12-17, noon in every time zone's reach.
        clock.Advance(QDateTime(QDate(2026, 12, 17), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());
        win::SetClock(&clock);
        win::SetWindowSystem(&windows);
        folder = Path("2dplace");
        Settings.Dlp.ExePath = testsupport::Make2DPlaceFolder(
            folder, {{"oak 16", "4"}, {"Бук", "7"}}, {{"abs 2", "255", "2", "9"}, {"ABS 1", "0", "1", "0"}, {"PVC", "0", "1", "12"}});
    }
    void TearDown() override
    {
        win::SetWindowSystem(nullptr);
        win::SetClock(nullptr);
        InstallBuiltInMessages();
        ExportFixture::TearDown();
    }
    QString Types() const { return folder + QStringLiteral("/Sheets/Types.DBF"); }
    QString Borders() const { return folder + QStringLiteral("/Sheets/Borders.dbf"); }
    // Runs the export of the order (or the article) into the file, answering the save dialog.
    void Export(const QString &file, bool wholeOrder = true)
    {
        dialogs->AnswerFile(file);
        Export2DPlace2dp(saveDialog, wholeOrder);
    }
    // The details as the database gives them after the statements, cursors on the first rows.
    void Change(const QStringList &faces, const QStringList &base)
    {
        for (db::DataSet *table : std::initializer_list<db::DataSet *>{&DataBase->TDetails, &DataBase->TUnits, &DataBase->TZakaz,
                                                                      &FaceData->TDSP, &FaceData->TFaces})
            table->Close();
        Run(FaceData->FaceConnect, faces);
        Run(DataBase->ADOConnect, base);
        FaceData->TFaces.Open();
        FaceData->TDSP.Open();
        DataBase->TZakaz.Open();
        DataBase->TUnits.Open();
        DataBase->TDetails.Open();
    }
    static void UseRussian()
    {
        const auto file = TLanguageFile::Read(qEnvironmentVariable("KORTELO_SOURCE_DIR") + "/resources/lang/kortelo.RUS");
        ASSERT_TRUE(file.has_value());
        InstallMessages(MessageTable::FromKeys(file->messages));
    }

    win::ManualClock clock;
    FakeWindows windows;
    QString folder;
};

TEST_F(TwoDPlaceExport, OrderExportWritesThePartTableTheCodesAndTheProject)
{
    Export(Path("order12.2dp"));

    EXPECT_EQ(dialogs->Texts(), QStringList{QString()}); // the save dialog only
    EXPECT_EQ(saveDialog.filterIndex, 5);
    EXPECT_EQ(saveDialog.defaultExt, "2dp");
    EXPECT_EQ(Settings.Dpl.Path2, dir.path());
    EXPECT_EQ(Bytes(Path("order12.2dp")), QByteArray("[Header]\r\nFName=order12.dbf\r\n"));
    // NAME, LENGTH, WIDTH, MANY, ROTATE, BBORDER, TBORDER, LBORDER, RBORDER, MATERIAL. "ABS 2" is
    // 2D-Place's "abs 2"; "ABS 0.4" (allowance 0) and "ABS 1" (whose row has code 0) are new;
    // "oak 16" is Oak 16, White 18 is new.
    EXPECT_EQ(ReadDbf(Path("order12.dbf")), (QList<QStringList>{
                                                {"K12.3", "600", "400", "6", "2", "9", "9", "13", "0", "4"},
                                                {"K12.5", "500", "300", "3", "2", "0", "0", "0", "0", "8"},
                                                {"L7.1", "700", "350", "8", "2", "0", "14", "0", "0", "4"},
                                            }));
    EXPECT_EQ(testsupport::DbfLastUpdate(Path("order12.dbf")), QDate(2026, 12, 17));
    EXPECT_EQ(ReadDbf(Types()), (QList<QStringList>{{"oak 16", "4"}, {"Бук", "7"}, {"White 18", "8"}}));
    // Colours of AutoCAD's green (3) and blue (5) as the platform keeps them, 0x00BBGGRR.
    EXPECT_EQ(ReadDbf(Borders()), (QList<QStringList>{{"abs 2", "255", "2", "9"},
                                                      {"ABS 1", "0", "1", "0"},
                                                      {"PVC", "0", "1", "12"},
                                                      {"ABS 0.4", "65280", "0", "13"},
                                                      {"ABS 1", "16711680", "1", "14"}}));
    EXPECT_EQ(testsupport::DbfLastUpdate(Types()), QDate(2026, 12, 17));
}

TEST_F(TwoDPlaceExport, ArticleExportCountsTheArticleOnce)
{
    SelectArticle("L7");
    Export(Path("l7.2dp"), false);
    EXPECT_EQ(ReadDbf(Path("l7.dbf")), (QList<QStringList>{{"L7.1", "700", "350", "4", "2", "0", "13", "0", "0", "4"}}));
}

TEST_F(TwoDPlaceExport, SecondExportLeavesTheTablesAsTheFirstDid)
{
    Export(Path("first.2dp"));
    const QByteArray types = Bytes(Types()), borders = Bytes(Borders());
    const QList<QStringList> rows = ReadDbf(Path("first.dbf"));
    const qsizetype size = Bytes(Path("first.dbf")).size();
    // A day later, into the same project: a fresh part table, 2D-Place's tables untouched.
    clock.Advance(24 * 3600 * 1000);
    Export(Path("first.2dp"));
    EXPECT_EQ(Bytes(Types()), types);
    EXPECT_EQ(Bytes(Borders()), borders);
    EXPECT_EQ(rows.size(), 3);
    EXPECT_EQ(ReadDbf(Path("first.dbf")), rows);
    EXPECT_EQ(Bytes(Path("first.dbf")).size(), size);
    EXPECT_EQ(testsupport::DbfLastUpdate(Path("first.dbf")), QDate(2026, 12, 18));
    EXPECT_EQ(QDir(dir.path()).entryList({"*.dbf"}, QDir::Files | QDir::Hidden), QStringList{"first.dbf"});
}

TEST_F(TwoDPlaceExport, NamesAreFoundAsTwoDPlaceSearchesThem)
{
    testsupport::MakeDbf(Borders(), testsupport::BordersColumns(),
                         {{"abs 2", "0", "2", "9"}, {"кромка", "0", "1", "12"}, {"ABS 1", "0", "1", "0"}});
    const struct {
        const char *name;
        int pripusk;
        int code; // the border code it gets
        int rows; // rows of the border table afterwards
    } bands[] = {
        {"ABS 2", 2, 9, 3},   // Latin letters match without regard to case
        {"ABS 2", 1, 13, 4},  // another allowance is another band
        {"КРОМКА", 1, 14, 5}, // Cyrillic letters match exactly
        {"кромка", 1, 12, 5},
        {"ABS 1", 1, 15, 6},  // a row of code 0 does not count
        {"abs 2", 1, 13, 6},  // finds the row added above
    };
    TDplaceExport dplace;
    dplace.FBorders.Open(Borders(), true);
    int key = 10;
    for (const auto &b : bands) {
        EXPECT_EQ(dplace.GetBorderCode(key++, QString::fromUtf8(b.name), b.pripusk, 0), b.code) << b.name << " " << b.pripusk;
        EXPECT_EQ(dplace.FBorders.RecordCount(), b.rows) << b.name << " " << b.pripusk;
    }
    EXPECT_EQ(dplace.GetBorderCode(1, "ABS 2", 2, 0), 0); // "No band"
    EXPECT_EQ(dplace.FBorders.RecordCount(), 6);
}

TEST_F(TwoDPlaceExport, AMaterialIsLookedUpOnceAndAddedOnce)
{
    testsupport::MakeDbf(Types(), testsupport::TypesColumns());
    const QString longName = QStringLiteral("Laminated chipboard Sonoma oak 16 mm"); // wider than the column
    for (int run = 0; run < 2; ++run) { // two exports
        TDplaceExport dplace;
        dplace.FTypes.Open(Types(), true);
        EXPECT_EQ(dplace.GetTypeCode(1, "Oak 16"), 1);         // an empty table starts at 1
        EXPECT_EQ(dplace.GetTypeCode(1, "Renamed since"), 1);  // one lookup per material and export
        EXPECT_EQ(dplace.GetTypeCode(2, longName), 2);
        EXPECT_EQ(dplace.GetTypeCode(3, "OAK 16"), 1);
        EXPECT_EQ(dplace.FTypes.RecordCount(), 2);
    }
    EXPECT_EQ(ReadDbf(Types()), (QList<QStringList>{{"Oak 16", "1"}, {longName.left(20).trimmed(), "2"}}));
}

TEST_F(TwoDPlaceExport, SizesRoundHalfUpAndAllowancesHalfToEven)
{
    // Bottom "ABS 2" of 1.5 mm, top "ABS 1" of 2.5 mm, no left band, right "ABS 0.4" of a colour
    // number outside AutoCAD's table.
    Change({"update TFaces set FHight=1.5 where FKey=2", "update TFaces set FHight=2.5 where FKey=4",
            "update TFaces set FCadColor=300 where FKey=3"},
           {"update TDetails set Fx=596.5, Fy=596.4, FPokr0=2, FPokr1=4, FPokr2=1, FPokr3=3 where FNum=3"});
    Export(Path("sizes.2dp"));
    EXPECT_EQ(ReadDbf(Path("sizes.dbf")).value(0),
              (QStringList{"K12.3", "597", "596", "6", "2", "9", "13", "0", "14", "4"}));
    EXPECT_EQ(ReadDbf(Borders()).mid(3), (QList<QStringList>{{"ABS 1", "16711680", "2", "13"}, {"ABS 0.4", "0", "0", "14"}}));
}

TEST_F(TwoDPlaceExport, RefusesWhile2DPlaceIsOpenInEitherLanguage)
{
    const struct {
        bool russian;
        const char *title;
        const char *message;
    } cases[] = {
        {false, "Cutting of sheet material", "Close 2D-Place before export!!!"},
        {true, "Раскрой листовых материалов", "Перед экспортом закройте 2D-Place!!!"},
    };
    for (const auto &c : cases) {
        if (c.russian)
            UseRussian();
        windows.windows = {{1, "Terminal"}, {2, QString::fromUtf8(c.title)}};
        dialogs->shown.clear();
        Export2DPlace2dp(saveDialog, true);
        EXPECT_EQ(dialogs->Texts(), QStringList{QString::fromUtf8(c.message)}) << c.title;
        windows.windows = {{1, QString::fromUtf8(c.title) + " - order12"}};
        dialogs->shown.clear();
        Export(Path("open.2dp"));
        EXPECT_EQ(dialogs->Texts(), QStringList{QString()}) << "another title: " << c.title;
    }
}

TEST_F(TwoDPlaceExport, MissingTablesAreReportedBeforeTheSaveDialog)
{
    const struct {
        const char *table;
        const char *message;
    } cases[] = {
        {"Sheets/Types.DBF", "Failure to find file: %1Sheets\\Types.DBF \nPossible wrong path to the 2D-Place 3.9 program"},
        {"Sheets/Borders.dbf", "Failure to find file: %1Sheets\\Borders.dbf \nPossible wrong path to the 2D-Place 3.9 program"},
    };
    for (const auto &c : cases) {
        const QString table = folder + QLatin1Char('/') + QLatin1String(c.table);
        ASSERT_TRUE(QFile::rename(table, table + ".old"));
        dialogs->shown.clear();
        Export2DPlace2dp(saveDialog, true);
        EXPECT_EQ(dialogs->Texts(), QStringList{QString::fromLatin1(c.message).arg(Settings.Dlp.ExePath)});
        ASSERT_TRUE(QFile::rename(table + ".old", table));
    }
}

TEST_F(TwoDPlaceExport, FailedExportLeavesTheOldTablesAsTheyWere)
{
    const QString pattern = folder + QStringLiteral("/Pattern/Group.DBF");
    const QString old = Path("order12.dbf");
    testsupport::MakeDbf(old, testsupport::PartColumns(), {{"OLD.1", "1", "1", "1", "0", "0", "0", "0", "0", "1"}});
    const QByteArray oldBytes = Bytes(old), types = Bytes(Types()), borders = Bytes(Borders());
    const struct {
        const char *what;
        std::function<void()> prepare;
        const char *error;
    } cases[] = {
        {"no pattern", [&] { QFile::remove(pattern); }, "Cannot copy file"},
        // A length of 600 does not fit a two-digit column: the export stops at the first row.
        {"a value too wide",
         [&] {
             QList<testsupport::DbfColumn> columns = testsupport::PartColumns();
             columns[1].width = 2;
             testsupport::MakeDbf(pattern, columns);
         },
         "600 does not fit the column LENGTH"},
        // The last row fails after its material and bands were added to both of 2D-Place's tables.
        {"a quantity too wide in the last row",
         [&] {
             QList<testsupport::DbfColumn> columns = testsupport::PartColumns();
             columns[3].width = 1;
             testsupport::MakeDbf(pattern, columns);
             Change({}, {"update TDetails set FAmount=10 where FNum=1"});
         },
         "20 does not fit the column MANY"},
    };
    for (const auto &c : cases) {
        c.prepare();
        dialogs->shown.clear();
        vcl::Guarded([&] { Export(Path("order12.2dp")); });
        ASSERT_EQ(dialogs->Texts(vcl::DialogKind::Error).size(), 1) << c.what;
        EXPECT_TRUE(dialogs->Texts(vcl::DialogKind::Error)[0].contains(QLatin1String(c.error)))
            << dialogs->Texts(vcl::DialogKind::Error)[0].toStdString();
        EXPECT_EQ(Bytes(old), oldBytes) << c.what;
        EXPECT_FALSE(QFile::exists(Path("order12.2dp"))) << c.what;
        EXPECT_EQ(QDir(dir.path()).entryList({"*.dbf"}, QDir::Files | QDir::Hidden), QStringList{"order12.dbf"}) << c.what;
    }
    // Codes looked up before the failure never reach 2D-Place's tables.
    EXPECT_EQ(Bytes(Types()), types);
    EXPECT_EQ(Bytes(Borders()), borders);
    EXPECT_EQ(QDir(folder + "/Sheets").entryList(QDir::Files | QDir::Hidden), (QStringList{"Borders.dbf", "Types.DBF"}));
}

// Bytes of a file changed in place: the value at the offset, little-endian, of the given size.
void Patch(const QString &fileName, qint64 offset, quint32 value, int size)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(offset));
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
    ASSERT_EQ(file.write(bytes), size);
}

TEST_F(TwoDPlaceExport, DamagedTablesAreRefusedBeforeAnythingIsWritten)
{
    const QString pattern = folder + QStringLiteral("/Pattern/Group.DBF");
    const QString old = Path("order12.dbf");
    // Types: 2 rows of 26 bytes after a header of 97; Borders: 3 rows of 39 after 161; the pattern:
    // no row of 74 after 353. Each file ends with the end-of-file mark.
    const struct {
        const char *what;
        QString table;
        std::function<void(const QString &)> damage;
        QString reason;
    } cases[] = {
        {"a wrong record length", Types(), [](const QString &f) { Patch(f, 10, 31, 2); },
         FormatMsg(msg::DbfRecordLength, {31, 26})},
        {"a header cut short", Types(), [](const QString &f) { QFile::resize(f, 40); }, LoadStr(msg::DbfHeaderCut)},
        {"less than a header", Types(), [](const QString &f) { QFile::resize(f, 10); }, LoadStr(msg::DbfHeaderCut)},
        {"a memo column", Types(), [](const QString &f) { Patch(f, 32 + 32 + 11, 'M', 1); },
         FormatMsg(msg::DbfColumnType, {"CODE", "M"})},
        {"a column of no type", Types(), [](const QString &f) { Patch(f, 32 + 11, 0, 1); },
         FormatMsg(msg::DbfColumnType, {"MATERIAL", "0x00"})},
        {"a million records", Borders(), [](const QString &f) { Patch(f, 4, 1000000, 4); },
         FormatMsg(msg::DbfTooManyRecords, {1000000, 39, 279})},
        {"0x7FFFFFFF records", Borders(), [](const QString &f) { Patch(f, 4, 0x7FFFFFFF, 4); },
         FormatMsg(msg::DbfTooManyRecords, {2147483647, 39, 279})},
        {"a record longer than its columns", Borders(), [](const QString &f) { Patch(f, 10, 40, 2); },
         FormatMsg(msg::DbfRecordLength, {40, 39})},
        {"no end of the columns", Borders(), [](const QString &f) { Patch(f, 160, ' ', 1); }, LoadStr(msg::DbfNoColumnEnd)},
        {"a header longer than the file", Borders(), [](const QString &f) { Patch(f, 8, 4000, 2); }, LoadStr(msg::DbfHeaderCut)},
        {"a pattern of rows it lacks", pattern, [](const QString &f) { Patch(f, 4, 5, 4); },
         FormatMsg(msg::DbfTooManyRecords, {5, 74, 354})},
        // What an interrupted append leaves: new rows would overwrite "PVC", code 12.
        {"a record past the count", Borders(), [](const QString &f) { Patch(f, 4, 2, 4); },
         FormatMsg(msg::DbfRecordsPastCount, {2, 1})},
        {"a language driver of no known code page", Types(), [](const QString &f) { Patch(f, 29, 0x5A, 1); },
         FormatMsg(msg::DbfLanguageDriver, {"0x5A"})},
        {"a code page the system cannot convert (Kamenicky)", Borders(), [](const QString &f) { Patch(f, 29, 0x68, 1); },
         FormatMsg(msg::DbfCodePageMissing, {895})},
        // No code page named: "Бук" in windows-1251 and "дуб" in UTF-8 in place of "oak 16".
        {"text in two encodings", Types(),
         [](const QString &f) {
             Patch(f, 29, 0, 1);
             QFile file(f);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.seek(98));
             ASSERT_EQ(file.write("\xD0\xB4\xD1\x83\xD0\xB1"), 6);
         },
         LoadStr(msg::DbfMixedText)},
        {"records past the count without the end mark", Borders(),
         [](const QString &f) {
             Patch(f, 4, 1, 4);
             QFile::resize(f, 278);
         },
         FormatMsg(msg::DbfRecordsPastCount, {1, 2})},
    };
    for (const auto &c : cases) {
        Settings.Dlp.ExePath = testsupport::Make2DPlaceFolder(
            folder, {{"oak 16", "4"}, {"Бук", "7"}}, {{"abs 2", "255", "2", "9"}, {"ABS 1", "0", "1", "0"}, {"PVC", "0", "1", "12"}});
        testsupport::MakeDbf(old, testsupport::PartColumns(), {{"OLD.1", "1", "1", "1", "0", "0", "0", "0", "0", "1"}});
        c.damage(c.table);
        const QStringList files{Types(), Borders(), pattern, old};
        QList<QByteArray> before;
        for (const QString &file : files)
            before << Bytes(file);
        dialogs->shown.clear();
        vcl::Guarded([&] { Export(Path("order12.2dp")); });
        EXPECT_EQ(dialogs->Texts(vcl::DialogKind::Error), QStringList{FormatMsg(msg::ErrDbfRefused, {c.table, c.reason})})
            << c.what;
        for (int i = 0; i < files.size(); ++i)
            EXPECT_EQ(Bytes(files[i]), before[i]) << c.what << ": " << files[i].toStdString();
        EXPECT_FALSE(QFile::exists(Path("order12.2dp"))) << c.what;
        EXPECT_EQ(QDir(dir.path()).entryList({"*.dbf"}, QDir::Files | QDir::Hidden), QStringList{"order12.dbf"}) << c.what;
        EXPECT_EQ(QDir(folder + "/Sheets").entryList(QDir::Files | QDir::Hidden), (QStringList{"Borders.dbf", "Types.DBF"}))
            << c.what;
    }
}

TEST_F(TwoDPlaceExport, AReasonIsGivenWhenATableCannotBeOpened)
{
    TDplaceExport dplace;
    const QString missing = Path("missing.dbf");
    try {
        dplace.FTypes.Open(missing, false);
        ADD_FAILURE() << "opened";
    } catch (const win::FileError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Table \"%1\": cannot open the table: No such file or directory").arg(missing));
    }
}

// What python's dbfread, a reader we did not write, finds in a table: its rows, values joined
// by '|', text read strictly in the encoding (Python's name), or where none is given in the one
// dbfread takes from the table's language driver. Empty when python3 or dbfread is missing.
QStringList DbfreadRows(const QString &fileName, const char *encoding = "cp1251")
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {"-c",
                  "import sys, dbfread\n"
                  "for r in dbfread.DBF(sys.argv[1], encoding=sys.argv[2] or None, char_decode_errors='strict'):\n"
                  "    print('|'.join(str(v) for v in r.values()))\n",
                  fileName, QString::fromLatin1(encoding ? encoding : "")});
    if (!python.waitForFinished(120000) || python.exitCode() != 0)
        return {};
    return QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool HasDbfread() { return QProcess::execute(QStringLiteral("/usr/bin/python3"), {"-c", "import dbfread"}) == 0; }

TEST_F(TwoDPlaceExport, TablesWrittenReadBackInDbfread)
{
    if (!HasDbfread())
        GTEST_SKIP() << "python3-dbfread is not installed";
    Export(Path("order12.2dp"));
    EXPECT_EQ(DbfreadRows(Path("order12.dbf")), (QStringList{"K12.3|600|400|6|2|9|9|13|0|4", "K12.5|500|300|3|2|0|0|0|0|8",
                                                              "L7.1|700|350|8|2|0|14|0|0|4"}));
    EXPECT_EQ(DbfreadRows(Types()), (QStringList{"oak 16|4", "Бук|7", "White 18|8"}));
    EXPECT_EQ(DbfreadRows(Borders()), (QStringList{"abs 2|255|2|9", "ABS 1|0|1|0", "PVC|0|1|12", "ABS 0.4|65280|0|13",
                                                    "ABS 1|16711680|1|14"}));
}

// 2D-Place's tables in the code page their header names, in windows-1251 where it names none, and
// as LibreOffice Calc saves them (UTF-8, no code page named; calc/*.dbf, made with "soffice
// --headless --infilter=CSV:59,34,76,1 --convert-to dbf:dBase:76" from CSV files whose headings
// were "MATERIAL,C,20;CODE,N,5,0" and "NAME,C,40;COLOR,N,10,0;PRIPUSK,N,5,0;CODE,N,5,0"). The
// order's material (code 7) and bands (9, 12) are found, what is added is written in the table's
// code page, and a second export finds that too.
TEST_F(TwoDPlaceExport, TablesAreReadAndWrittenInTheirCodePage)
{
    Change({"update TDSP set FName='ДСП Ольха 16' where FKey=1", "update TDSP set FName='Белый глянец 18 мм' where FKey=3",
            "update TFaces set FName='ПВХ 2 Ольха' where FKey=2", "update TFaces set FName='ПВХ 0.4 Ольха' where FKey=3",
            "update TFaces set FName='Кромка ПВХ 1' where FKey=4"},
           {"update TUnits set FName='Шкаф' where FKey=10"});
    const QList<QStringList> types{{"Бук 18", "3"}, {"ДСП Ольха 16", "7"}};
    const QList<QStringList> borders{{"ПВХ 2 Ольха", "255", "2", "9"}, {"ПВХ 0.4 Ольха", "0", "0", "12"}};
    const bool dbfread = HasDbfread();
    const struct {
        const char *what;
        testsupport::DbfText text; // of 2D-Place's tables and pattern
        bool calc;                 // material and border tables saved by Calc, the pattern 2D-Place's
        const char *added;         // the new material as its column of 20 bytes holds it
        const char *encoding;      // Python's name of the code page; none: dbfread's choice by the header
    } cases[] = {
        {"Russian OEM", {0x26, "CP866"}, false, "Белый глянец 18 мм", nullptr},
        {"Russian MS-DOS", {0x65, "CP866"}, false, "Белый глянец 18 мм", nullptr},
        {"Russian Windows", {0xC9, "CP1251"}, false, "Белый глянец 18 мм", nullptr},
        {"no code page named, windows-1251 text", {0x00, "CP1251"}, false, "Белый глянец 18 мм", "cp1251"},
        {"saved by LibreOffice Calc", {0x00, "UTF-8"}, true, "Белый глян", "utf-8"},
    };
    int run = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString tables = Path("2dplace-%1").arg(++run);
        const testsupport::DbfText pattern = c.calc ? testsupport::DbfText{} : c.text;
        if (c.calc) {
            testsupport::Make2DPlaceFolder(tables, {}, {});
            const QString calc = qEnvironmentVariable("KORTELO_SOURCE_DIR") + "/tests/export/calc/";
            for (const auto &[saved, table] : {std::pair{"Types.dbf", "Types.DBF"}, std::pair{"Borders.dbf", "Borders.dbf"}}) {
                const QString target = tables + "/Sheets/" + table;
                QFile::remove(target);
                ASSERT_TRUE(QFile::copy(calc + saved, target));
                QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            }
        } else {
            testsupport::Make2DPlaceFolder(tables, types, borders, c.text);
            testsupport::MakeDbf(tables + "/Pattern/Group.DBF", testsupport::PartColumns(), {}, pattern);
        }
        Settings.Dlp.ExePath = tables + "/";
        const QString part = Path("order-%1.dbf").arg(run), typesTable = tables + "/Sheets/Types.DBF",
                      bordersTable = tables + "/Sheets/Borders.dbf";
        // Articles in the order of their names.
        const QList<QStringList> parts{{"L7.1", "700", "350", "8", "2", "0", "13", "0", "0", "7"},
                                       {"Шкаф.3", "600", "400", "6", "2", "9", "9", "12", "0", "7"},
                                       {"Шкаф.5", "500", "300", "3", "2", "0", "0", "0", "0", "8"}};
        const QList<QStringList> typesAfter = types + QList<QStringList>{{QString::fromUtf8(c.added), "8"}};
        const QList<QStringList> bordersAfter = borders + QList<QStringList>{{"Кромка ПВХ 1", "16711680", "1", "13"}};
        for (int second = 0; second < 2; ++second) {
            SCOPED_TRACE(second ? "second export" : "first export");
            dialogs->shown.clear();
            vcl::Guarded([&] { Export(Path("order-%1.2dp").arg(run)); });
            EXPECT_EQ(dialogs->Texts(), QStringList{QString()}); // the save dialog only
            EXPECT_EQ(ReadDbf(part, pattern.codeset), parts);
            EXPECT_EQ(ReadDbf(typesTable, c.text.codeset), typesAfter);
            EXPECT_EQ(ReadDbf(bordersTable, c.text.codeset), bordersAfter);
            for (const QString &table : {typesTable, bordersTable})
                EXPECT_EQ(quint8(Bytes(table).at(29)), c.text.languageDriver) << table.toStdString();
        }
        if (!dbfread)
            continue;
        const auto joined = [](const QList<QStringList> &rows) {
            QStringList lines;
            for (const QStringList &row : rows)
                lines << row.join(QLatin1Char('|'));
            return lines;
        };
        EXPECT_EQ(DbfreadRows(part, c.calc ? "cp1251" : c.encoding), joined(parts));
        EXPECT_EQ(DbfreadRows(typesTable, c.encoding), joined(typesAfter));
        EXPECT_EQ(DbfreadRows(bordersTable, c.encoding), joined(bordersAfter));
    }
    if (!dbfread)
        GTEST_SKIP() << "python3-dbfread is not installed: the tables were read by shapelib only";
}

// A pattern whose sizes have a decimal (N(8,1)) gets them with a point under a decimal comma too,
// as dBASE readers that read numbers strictly expect.
TEST_F(TwoDPlaceExport, DecimalsTakeAPointUnderADecimalComma)
{
    const testsupport::ScopedUserLocale russian("ru_RU.UTF-8");
    if (!russian.Available())
        GTEST_SKIP() << "The system has no ru_RU.UTF-8 locale";
    QList<testsupport::DbfColumn> columns = testsupport::PartColumns();
    columns[1] = {"LENGTH", FTDouble, 8, 1};
    columns[2] = {"WIDTH", FTDouble, 8, 1};
    testsupport::MakeDbf(folder + "/Pattern/Group.DBF", columns);
    Export(Path("order12.2dp"));
    QList<QStringList> sizes;
    for (const QStringList &row : ReadDbf(Path("order12.dbf")))
        sizes << row.mid(0, 3);
    EXPECT_EQ(sizes, (QList<QStringList>{{"K12.3", "600.0", "400.0"}, {"K12.5", "500.0", "300.0"}, {"L7.1", "700.0", "350.0"}}));
}

// 2D-Place's tables with their files, folders and column names in lower case export as any others,
// also where the C library's case rules are Turkish (a lower-case "i" is no "I" there).
TEST_F(TwoDPlaceExport, NamesInLowerCaseMatchInEveryLocale)
{
    const auto lowerCase = [](const QList<testsupport::DbfColumn> &columns, std::list<QByteArray> &names) {
        QList<testsupport::DbfColumn> lowered = columns;
        for (testsupport::DbfColumn &column : lowered)
            column.name = names.emplace_back(QByteArray(column.name).toLower()).constData();
        return lowered;
    };
    const struct {
        const char *what;
        const char *locale; // none: the suite's
    } cases[] = {{"the suite's locale", nullptr}, {"Turkish", "tr_TR.UTF-8"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<testsupport::ScopedLocales> locales;
        std::optional<testsupport::ScopedUserLocale> user;
        if (c.locale && !(locales.emplace({c.locale}).Available() && user.emplace(c.locale).Available()))
            GTEST_SKIP() << "The locale " << c.locale << " cannot be had here";
        const QString lower = Path(c.locale ? "lower-tr" : "lower");
        ASSERT_TRUE(QDir().mkpath(lower + "/sheets") && QDir().mkpath(lower + "/pattern"));
        std::list<QByteArray> names;
        testsupport::MakeDbf(lower + "/sheets/types.dbf", lowerCase(testsupport::TypesColumns(), names),
                             {{"oak 16", "4"}, {"Бук", "7"}});
        testsupport::MakeDbf(lower + "/sheets/borders.dbf", lowerCase(testsupport::BordersColumns(), names),
                             {{"abs 2", "255", "2", "9"}, {"ABS 1", "0", "1", "0"}, {"PVC", "0", "1", "12"}});
        testsupport::MakeDbf(lower + "/pattern/group.dbf", lowerCase(testsupport::PartColumns(), names));
        Settings.Dlp.ExePath = lower + "/";
        dialogs->shown.clear();
        vcl::Guarded([&] { Export(lower + "/order12.2dp"); });
        EXPECT_EQ(dialogs->Texts(), QStringList{QString()}); // the save dialog only
        EXPECT_EQ(ReadDbf(lower + "/order12.dbf"), (QList<QStringList>{
                                                       {"K12.3", "600", "400", "6", "2", "9", "9", "13", "0", "4"},
                                                       {"K12.5", "500", "300", "3", "2", "0", "0", "0", "0", "8"},
                                                       {"L7.1", "700", "350", "8", "2", "0", "14", "0", "0", "4"},
                                                   }));
        EXPECT_EQ(ReadDbf(lower + "/sheets/types.dbf"), (QList<QStringList>{{"oak 16", "4"}, {"Бук", "7"}, {"White 18", "8"}}));
    }
}

TEST_F(TwoDPlaceExport, AProjectIn2DPlacesFolderNeverReplacesItsTables)
{
    const QByteArray types = Bytes(Types()), borders = Bytes(Borders());
    const QByteArray pattern = Bytes(folder + "/Pattern/Group.DBF");
    for (const char *project : {"/Sheets/types.2dp", "/Sheets/BORDERS.2dp", "/Pattern/Group.2dp"}) {
        const QString chosen = folder + QLatin1String(project);
        dialogs->shown.clear();
        Export(chosen);
        EXPECT_EQ(dialogs->Texts().value(1),
                  FormatMsg(msg::ErrPartTableIs2DPlaceTable, {chosen.left(chosen.size() - 3) + "dbf"}));
        EXPECT_FALSE(QFile::exists(chosen)) << project;
    }
    EXPECT_EQ(Bytes(Types()), types);
    EXPECT_EQ(Bytes(Borders()), borders);
    EXPECT_EQ(Bytes(folder + "/Pattern/Group.DBF"), pattern);
}

// The check of a table's end: less than a record after the rows the header counts, the end-of-file
// mark among it, is no row; a whole record is.
TEST(DbfCheck, OnlyWholeRecordsPastTheCountAreRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("Borders.dbf");
    testsupport::MakeDbf(file, testsupport::BordersColumns(), {{"abs 2", "255", "2", "9"}, {"PVC", "0", "1", "12"}});
    QFile read(file);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    const QByteArray table = read.readAll(); // 161 bytes of header, 2 records of 39, the end mark
    ASSERT_EQ(table.size(), 240);
    ASSERT_EQ(table.back(), '\x1A');
    const QByteArray rows = table.left(239), record = table.mid(161, 39);
    const struct {
        const char *what;
        QByteArray bytes;
        qint64 past; // whole records refused, 0 when the table is taken
    } cases[] = {
        {"the end mark", table, 0},
        {"no end mark", rows, 0},
        {"part of a record", rows + record.left(38), 0},
        {"part of a record and the end mark", rows + record.left(38) + '\x1A', 0},
        {"the end mark and part of a record", table + record.left(37), 0},
        {"a record", rows + record, 1},
        {"a record and the end mark", rows + record + '\x1A', 1},
        {"two records and a part", rows + record + record + record.left(5), 2},
    };
    for (const auto &c : cases) {
        try {
            CheckDbfTable(c.bytes, c.bytes.size(), c.bytes.back(), "Borders.dbf");
            EXPECT_EQ(c.past, 0) << c.what;
        } catch (const win::FileError &error) {
            EXPECT_EQ(error.Message(), FormatMsg(msg::ErrDbfRefused, {"Borders.dbf", FormatMsg(msg::DbfRecordsPastCount, {2, c.past})}))
                << c.what;
        }
    }
}

// A disk that runs full while the tables are written: the system's reason, no record number, and
// every file as it was.
TEST_F(TwoDPlaceExport, AFullDiskIsToldWithItsReasonAndLeavesEveryFileAsItWas)
{
    const testsupport::ScopedCLocale english(LC_MESSAGES, "C"); // the system's reasons read in English
    const QString old = Path("order12.dbf");
    testsupport::MakeDbf(old, testsupport::PartColumns(), {{"OLD.1", "1", "1", "1", "0", "0", "0", "0", "0", "1"}});
    const QByteArray oldBytes = Bytes(old), types = Bytes(Types()), borders = Bytes(Borders());
    QStringList many;
    for (int number = 10; number < 90; ++number)
        many << Detail(10, number, 300 + number, 200, 1, 1, {2, 2, 3, 1}, "");
    const struct {
        const char *what;
        std::function<void()> prepare;
        rlim_t limit;
    } cases[] = {
        // The copy of the pattern (354 bytes) is the first file written.
        {"copying the tables", [] {}, 300},
        {"closing the part table", [] {}, 500},
        // 83 rows of 74 bytes: the stream writes while rows are added.
        {"adding rows", [&] { Change({}, many); }, 2000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        dialogs->shown.clear();
        {
            const testsupport::FileSizeLimit full(c.limit);
            vcl::Guarded([&] { Export(Path("order12.2dp")); });
        }
        EXPECT_EQ(dialogs->Texts(vcl::DialogKind::Error),
                  QStringList{"The table " + old + " cannot be used: cannot write the file: File too large.\nNothing was written."});
        EXPECT_EQ(Bytes(old), oldBytes);
        EXPECT_FALSE(QFile::exists(Path("order12.2dp")));
        EXPECT_EQ(QDir(dir.path()).entryList({"*order12*"}, QDir::Files | QDir::Hidden), QStringList{"order12.dbf"});
        EXPECT_EQ(Bytes(Types()), types);
        EXPECT_EQ(Bytes(Borders()), borders);
        EXPECT_EQ(QDir(folder + "/Sheets").entryList(QDir::Files | QDir::Hidden), (QStringList{"Borders.dbf", "Types.DBF"}));
    }
}

// A clock that kills the process at its nth reading: the export reads the date once the copies
// are open and again for each row it adds to 2D-Place's tables.
class KillingClock : public win::ManualClock {
public:
    explicit KillingClock(int killAt) : killAt_(killAt) {}
    qint64 NowMs() override
    {
        if (++readings_ == killAt_)
            std::raise(SIGKILL);
        return ManualClock::NowMs();
    }

private:
    int killAt_;
    int readings_ = 0;
};

// On a file system without unnamed files and permissions (FAT or NTFS through FUSE, where a
// 2D-Place under Wine may live) a killed export leaves its copies, and the next export, which
// cannot keep the tables' permissions either, removes them.
TEST_F(TwoDPlaceExport, AKilledExportLeavesNoWorkCopies)
{
    const QString old = Path("order12.dbf");
    testsupport::MakeDbf(old, testsupport::PartColumns(), {{"OLD.1", "1", "1", "1", "0", "0", "0", "0", "0", "1"}});
    const QByteArray oldBytes = Bytes(old), types = Bytes(Types()), borders = Bytes(Borders());
    const auto entries = [](const QString &folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    const QStringList exportFolder = entries(dir.path()), sheets = entries(folder + "/Sheets");
    for (const bool fat : {false, true}) {
        const testsupport::ScopedFileSystem fileSystem(!fat, fat ? ENOSYS : 0);
        for (const int killAt : {1, 3}) {
            SCOPED_TRACE(testing::Message() << (fat ? "FAT, " : "") << "killed at " << killAt);
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                KillingClock killing(killAt);
                killing.Advance(clock.NowMs());
                win::SetClock(&killing);
                win::IgnoreFailure<win::AnyFailure>("the child only ends", [&] { Export(Path("order12.2dp")); });
                _exit(0);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the export ended before it was killed";
            const qsizetype left = entries(dir.path()).size() + entries(folder + "/Sheets").size() -
                                   exportFolder.size() - sheets.size();
            EXPECT_EQ(left, fat ? 3 : 0);
            EXPECT_EQ(Bytes(old), oldBytes);
            EXPECT_EQ(Bytes(Types()), types);
            EXPECT_EQ(Bytes(Borders()), borders);
        }
        // The copies left go with the next export into these folders.
        Export(Path("later.2dp"));
        EXPECT_EQ(dialogs->Texts(vcl::DialogKind::Error), QStringList());
        QStringList withLater = exportFolder;
        withLater << "later.2dp" << "later.dbf";
        withLater.sort();
        EXPECT_EQ(entries(dir.path()), withLater);
        EXPECT_EQ(entries(folder + "/Sheets"), sheets);
        EXPECT_EQ(ReadDbf(Path("later.dbf")).size(), 3);
        EXPECT_EQ(Bytes(old), oldBytes);
        // The next pass starts from the same files.
        QFile::remove(Path("later.2dp"));
        QFile::remove(Path("later.dbf"));
        for (const auto &[table, bytes] : {std::pair{Types(), types}, std::pair{Borders(), borders}}) {
            QFile file(table);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        }
    }
}

TEST_F(TwoDPlaceExport, TablesAreFoundWithoutRegardToCaseAndThroughWine)
{
    const QString wine = Path("wine");
    QDir().mkpath(wine + "/drive_c/Program Files");
    QDir().mkpath(wine + "/dosdevices");
    ASSERT_TRUE(QFile::link("../drive_c", wine + "/dosdevices/c:"));
    testsupport::Make2DPlaceFolder(wine + "/drive_c/Program Files/Elecran", {}, {});
    testsupport::ScopedEnv prefix("WINEPREFIX", QFile::encodeName(wine));
    const struct {
        QString setting;
        const char *relative;
        QString expected;
    } cases[] = {
        {folder + "/", "Sheets\\Types.DBF", folder + "/Sheets/Types.DBF"},
        {dir.path() + "\\2DPLACE\\", "SHEETS\\types.dbf", folder + "/Sheets/Types.DBF"},
        {"C:\\PROGRAM FILES\\Elecran\\", "Pattern\\Group.DBF", wine + "/dosdevices/c:/Program Files/Elecran/Pattern/Group.DBF"},
        {"c:\\Program Files\\Elecran\\", "Sheets\\Missing.dbf", wine + "/dosdevices/c:/Program Files/Elecran/Sheets/Missing.dbf"},
    };
    for (const auto &c : cases) {
        Settings.Dlp.ExePath = c.setting;
        EXPECT_EQ(TwoDPlaceFile(QLatin1String(c.relative)), c.expected) << c.setting.toStdString();
    }
}

} // namespace
