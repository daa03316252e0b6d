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

#include <QDateTime>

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
    // The copy failed before anything was looked up; the second run's lookups of its first row stay.
    EXPECT_EQ(Bytes(Types()), types);
    EXPECT_EQ(ReadDbf(Borders()).size(), 4);
    EXPECT_NE(Bytes(Borders()), borders);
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
