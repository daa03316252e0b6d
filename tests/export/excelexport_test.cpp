// The Excel exports of the sample order (see exportfixture.h), read back from the workbooks shown.
#include "export/excelexport.h"
#include "exportfixture.h"
#include "platform/excel/excel.h"
#include "platform/win/clock.h"
#include "platform/win/paths.h"
#include "settings/languagefile.h"
#include "settings/messages.h"
#include "support/environment.h"
#include "support/filesizelimit.h"
#include "support/locales.h"
#include "support/templatepackage.h"
#include "support/xlsxreader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>
#include <algorithm>
#include <csignal>
#include <optional>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testsupport::ReadXlsx;
using testsupport::XlsxBook;

class ExcelExports : public ExportFixture {
protected:
    void SetUp() override
    {
        ExportFixture::SetUp();
        // Bands: "No band" black, "ABS 2" red 2 mm, "ABS 0.4" green 0.4 mm, "ABS 1" colour 30, 1 mm.
        Run(FaceData->FaceConnect, {"update TFaces set FCadColor=0, FHight=0 where FKey=1",
                                    "update TFaces set FCadColor=1, FHight=2 where FKey=2",
                                    "update TFaces set FCadColor=3, FHight=0.4 where FKey=3",
                                    "update TFaces set FCadColor=30, FHight=1 where FKey=4"});
        DataBase->TDetails.RefreshLookupLists();
        for (int n = 0; n < TXlsSettings::Count; ++n)
            Settings.Xls[n] = n <= 7 ? n + 1 : n + 2;
        Settings.Xls.IsCaption = 1;
        home_.emplace(dir.path());
        previous_ = excel::SetOpener([this](const QString &fileName) {
            opened << fileName;
            return excel::Answered(true);
        });
    }
    void TearDown() override
    {
        excel::SetOpener(previous_);
        home_.reset();
        ExportFixture::TearDown();
    }
    void Refresh()
    {
        DataBase->TDetails.Refresh();
    }
    XlsxBook Book(int index) const { return ReadXlsx(opened.at(index)); }
    static QVariantList Row(const testsupport::XlsxSheet &sheet, int row, int columns)
    {
        QVariantList values;
        for (int column = 1; column <= columns; ++column)
            values << sheet.Value(row, column);
        return values;
    }

    QStringList opened;
    std::optional<testsupport::ScopedHome> home_;
    excel::Opener previous_; // the desktop's
};

const QVariant none;

TEST_F(ExcelExports, PlainOrderExportWritesEveryArticleUnderOneHeading)
{
    DataBase->ADOConnect.Execute("update TDetails set FLayer='L1', FGroupName='G', FPokrLen0=600 where FNum=3");
    Refresh();
    ExportExcel(true);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(dialogs->shown.isEmpty());
    const auto sheet = Book(0).sheets.at(0);
    EXPECT_EQ(Row(sheet, 1, 21),
              (QVariantList{"No.", "Name", "Length", "Width", "Q-ty", "Thickness", "Layer", "Material", none,
                            "Length1", "Band1", "Length2", "Band2", "Length3", "Band3", "Length4", "Band4",
                            "Cammed shape", "Cammed shape", "Type", "Group"}));
    EXPECT_EQ(Row(sheet, 2, 21),
              (QVariantList{3.0, "K12.3", 600.0, 400.0, 6.0, 16.0, "L1", "Oak 16", none, 600.0, "ABS 2", 0.0,
                            "ABS 2", 0.0, "ABS 0.4", 0.0, "No band", 0.0, "No band", "Door", "G"}));
    EXPECT_EQ(Row(sheet, 3, 5), (QVariantList{5.0, "K12.5", 500.25, 300.0, 3.0}));
    EXPECT_EQ(Row(sheet, 4, 5), (QVariantList{1.0, "L7.1", 700.0, 350.0, 8.0}));
    EXPECT_EQ(sheet.LastRow(), 4);
    EXPECT_EQ(sheet.At(2, 10)->fill, "");
    EXPECT_EQ(DataBase->TUnits.FieldByName("FName").AsString(), "K12"); // back on the article it started on
}

TEST_F(ExcelExports, PlainArticleExportFollowsTheColumnSettings)
{
    SelectArticle("K12");
    Settings.Xls.IsCaption = 0;
    Settings.Xls.IsXlsPokrColor = 1;
    Settings.Xls.Columns.fill(0);
    Settings.Xls[0] = 1;
    Settings.Xls[1] = 1; // the later item wins the shared column
    Settings.Xls[4] = 2;
    Settings.Xls[8] = 3;
    Settings.Xls[9] = 4;
    Settings.Xls[15] = 5;
    ExportExcel(false);
    ASSERT_EQ(opened.size(), 1);
    const auto sheet = Book(0).sheets.at(0);
    EXPECT_EQ(Row(sheet, 1, 6), (QVariantList{"K12.3", 2.0, 0.0, "ABS 2", "No band", none}));
    EXPECT_EQ(Row(sheet, 2, 5), (QVariantList{"K12.5", 1.0, 0.0, "No band", "No band"}));
    EXPECT_EQ(sheet.LastRow(), 2);
    const struct {
        int row, column;
        const char *fill;
    } fills[] = {{1, 1, ""}, {1, 2, ""}, {1, 3, "FF0000"}, {1, 4, "FF0000"}, {1, 5, "000000"}, {2, 3, "000000"}};
    for (const auto &f : fills)
        EXPECT_EQ(sheet.At(f.row, f.column)->fill, f.fill) << f.row << "," << f.column;
}

TEST_F(ExcelExports, DetailedLayoutTurnsTheEdgesOfATurnedDetail)
{
    DataBase->ADOConnect.Execute("update TDetails set Ftip=3, FPovorot=1, FPokrLen4=150 where FNum=3");
    DataBase->ADOConnect.Execute("update TDetails set Ftip=3, FPovorot=2 where FNum<>3");
    Refresh();
    ExportExcelDetailed(true);
    ASSERT_EQ(opened.size(), 1);
    const auto sheet = Book(0).sheets.at(0);
    EXPECT_EQ(Row(sheet, 1, 11), (QVariantList{"No.", "Layer", "Dimension1", "Dimension2", "Edge1", "Edge2", "Edge3",
                                              "Edge4", "Quantity", "Cammed shape", "Thickness"}));
    // K12.3 turned: edges 3, 2, 0, 1.
    EXPECT_EQ(Row(sheet, 2, 11), (QVariantList{"K12.3", none, 600.0, 400.0, 0.0, 3.0, 1.0, 1.0, 6.0, 0.0, 16.0}));
    EXPECT_EQ(Row(sheet, 4, 11), (QVariantList{"L7.1", none, 700.0, 350.0, 0.0, 30.0, 0.0, 0.0, 8.0, 1.0, 16.0}));

    opened.clear();
    SelectArticle("L7");
    Settings.Xls.IsCaption = 0;
    ExportExcelDetailed(false);
    ASSERT_EQ(opened.size(), 1);
    const auto article = Book(0).sheets.at(0);
    EXPECT_EQ(Row(article, 1, 11), (QVariantList{1.0, none, 700.0, 350.0, 0.0, 30.0, 0.0, 0.0, 4.0, 1.0, 16.0}));
    EXPECT_EQ(article.LastRow(), 1);
}

// Each export keeps its workbook in the documents folder under the order's or the article's name.
TEST_F(ExcelExports, EveryExportKeepsAWorkbookOfItsOwnInTheDocumentsFolder)
{
    const QString folder = home_->WorkbookFolder();
    ExportExcel(true);
    ExportExcel(true);
    SelectArticle("K12");
    ExportExcelDetailed(false);
    ASSERT_EQ(opened.size(), 3);
    EXPECT_NE(opened[0], opened[1]);
    const char *names[] = {"Order 2024-17 ", "Order 2024-17 ", "Article K12 "};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(opened[i].startsWith(folder + names[i])) << opened[i].toStdString();
        EXPECT_TRUE(opened[i].endsWith(".xlsx"));
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3);
    EXPECT_EQ(Book(1).sheets.at(0).Value(2, 2), QVariant("K12.3"));
}

// A database failure during the walk is shown with the database's own text; the rows written
// before it are still shown.
TEST_F(ExcelExports, ADatabaseFailureShowsTheDatabasesOwnText)
{
    DataBase->ADOConnect.Execute("alter table TDetails rename to TDetailsGone");
    ExportExcel(true);
    DataBase->ADOConnect.Execute("alter table TDetailsGone rename to TDetails");
    const QStringList errors = dialogs->Texts(vcl::DialogKind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("TDetails")) << errors[0].toStdString();
    EXPECT_EQ(dialogs->Texts().size(), 1);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(Book(0).sheets.at(0).LastRow(), 3); // the heading and the first article's two details
}

TEST(TollekBandText, PairsOfOppositeEdges)
{
    const testsupport::ScopedLocale point(QLocale::c());
    const struct {
        double a, b;
        const char *text;
    } cases[] = {{2, 2, "2V2"}, {2, 0.4, "V2  V0.4"}, {0.4, 0, "V0.4"}, {0, 1, "V1"}, {0, 0, ""}, {-1, 0, ""}};
    for (const auto &c : cases)
        EXPECT_EQ(TollekBandText(c.a, c.b), c.text) << c.a << " " << c.b;
}

// Band texts show the user's decimal separator.
TEST(TollekBandText, WithTheUsersDecimalSeparator)
{
    QLocale::setDefault(QLocale(QLocale::Russian));
    const struct {
        double a, b;
        const char *text;
    } cases[] = {{2, 0.4, "V2  V0,4"}, {0.4, 0.4, "2V0,4"}, {0, 0.4, "V0,4"}, {2, 2, "2V2"}};
    for (const auto &c : cases)
        EXPECT_EQ(TollekBandText(c.a, c.b), c.text) << c.a << " " << c.b;
    QLocale::setDefault(QLocale::c());
}

// When the desktop cannot open the workbooks, every page is still written and kept, and the user
// is told once where they are, with the first ten names, so that the box fits on the screen; the
// export has not failed.
TEST_F(ExcelExports, WorkbooksTheDesktopCannotOpenAreKeptAndShownWhereTheyAre)
{
    int tries = 0;
    excel::SetOpener([&](const QString &) {
        ++tries;
        return excel::Answered(false);
    });
    RunExcelExport("Order 2024-17", msg::ErrExcelRun, [](excel::Application &excel) {
        for (int page = 1; page <= 12; ++page)
            excel.AddWorkbook().ActiveSheet().SetValue(1, 1, page);
    });
    const QDir folder(home_->WorkbookFolder());
    // In the order written: "<name>.xlsx", "<name> (2).xlsx", "<name> (3).xlsx", ...
    QStringList files = folder.entryList(QDir::Files);
    std::sort(files.begin(), files.end(), [](const QString &a, const QString &b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    ASSERT_EQ(files.size(), 12);
    EXPECT_EQ(tries, 1);
    const QStringList texts = dialogs->Texts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0], FormatMsg(msg::InfoWorkbooksNotOpened,
                                  {QDir::toNativeSeparators(folder.absolutePath()),
                                   files.mid(0, 10).join('\n') + '\n' + FormatMsg(msg::InfoMoreWorkbooks, {2})}));
    for (int page = 1; page <= 12; ++page)
        EXPECT_EQ(ReadXlsx(folder.filePath(files[page - 1])).sheets.at(0).Value(1, 1), QVariant(double(page)));
}

QByteArray ReadAll(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The desktop's own opener (xdg-open) as a script: one that says at once it cannot open the file
// (as on the desktop scripts/setup.sh makes, with no program for workbooks), one that says so
// only after five seconds, and one that never ends (it runs a program itself). The export returns
// at once; the user is told where the workbooks are once the answer comes or the bound has
// passed, by the clock, and only once; one xdg-open is started for the three pages, and none is
// left running.
TEST_F(ExcelExports, TheUserIsToldWhereTheWorkbooksAreWhateverTheOpenerDoes)
{
    win::ManualClock clock;
    win::SetClock(&clock);
    struct RestoreClock {
        ~RestoreClock() { win::SetClock(nullptr); }
    } restore; // also when a case fails
    excel::SetOpener(previous_); // the desktop's
    const QString log = dir.filePath("xdg-open.log"), release = dir.filePath("release");
    const QByteArray record = "echo $$ >> '" + log.toUtf8() + "'\n";
    // Until the test lets it go: "never" for the program.
    const QByteArray held = "while [ ! -e '" + release.toUtf8() + "' ]; do /bin/sleep 0.05; done\n";
    const struct {
        const char *name;
        QByteArray body;
        int laterMs; // when it answers, by the clock; -1: never
        msg::Id told;
    } cases[] = {
        {"cannot open", record + "exit 3", 0, msg::InfoWorkbooksNotOpened},
        {"cannot open, after five seconds", record + held + "exit 3", 5000, msg::InfoWorkbooksNoAnswer},
        {"never ends", record + held + "exit 0", -1, msg::InfoWorkbooksNoAnswer},
    };
    // However a case ends, its openers end.
    struct EndOpeners {
        const QString &release;
        ~EndOpeners() { QFile(release).open(QIODevice::WriteOnly); }
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs->shown.clear();
        QFile::remove(log);
        QFile::remove(release);
        QDir(home_->WorkbookFolder()).removeRecursively();
        const testsupport::ScopedXdgOpen opener(c.body);
        const EndOpeners ending{release};
        RunExcelExport("Order 2024-17", msg::ErrExcelRun, [](excel::Application &excel) {
            for (int page = 1; page <= 3; ++page)
                excel.AddWorkbook().ActiveSheet().SetValue(1, 1, page);
        });
        if (c.laterMs != 0) {
            EXPECT_TRUE(dialogs->shown.isEmpty()) << "told before the answer or the bound";
            clock.Advance(c.laterMs > 0 ? c.laterMs : 24 * 3600 * 1000);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs->shown.isEmpty(); }, 120000));
        // The late answer comes, or the program ends; then every xdg-open has ended and been
        // collected.
        ASSERT_TRUE(QFile(release).open(QIODevice::WriteOnly));
        const QList<QByteArray> started = ReadAll(log).split('\n').mid(0, 1);
        ASSERT_EQ(started.size(), 1);
        const pid_t pid = started[0].toInt();
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return kill(pid, 0) != 0; }, 120000)) << "xdg-open left running";
        QCoreApplication::processEvents();

        EXPECT_EQ(ReadAll(log).trimmed(), started[0].trimmed()) << "more than one xdg-open";
        const QDir folder(home_->WorkbookFolder());
        QStringList files = folder.entryList(QDir::Files);
        std::sort(files.begin(), files.end(), [](const QString &a, const QString &b) {
            return a.size() != b.size() ? a.size() < b.size() : a < b;
        });
        ASSERT_EQ(files.size(), 3);
        EXPECT_EQ(dialogs->Texts(), QStringList{FormatMsg(c.told, {QDir::toNativeSeparators(folder.absolutePath()),
                                                                 files.join('\n')})});
    }
}

// The workbook files in the order written: "<name>.xlsx", "<name> (2).xlsx", ...
QStringList WrittenInOrder(const QDir &folder)
{
    QStringList files = folder.entryList(QDir::Files | QDir::Hidden);
    std::sort(files.begin(), files.end(), [](const QString &a, const QString &b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return files;
}

// A disk that runs full while the pages are written: the page that cannot be written is named
// with the system's reason, and so is the number of pages after it; the pages written before it
// are kept and opened, and nothing of the others is left. Workbooks of our own pass through the
// writer's own temporary files, which the limit cuts as well: the disk is full from the first page,
// or, where a page's part fills its temporary file but packs small, only there, unknown to the
// writer.
TEST_F(ExcelExports, AFullDiskNamesThePageNotWrittenWithTheSystemsReason)
{
    const testsupport::ScopedCLocale english(LC_MESSAGES, "C"); // the system's reasons read in English
    const QString templateFile = dir.filePath("form.xltx");
    testsupport::WriteTemplate(templateFile, testsupport::TemplateXml{});
    // Text that does not compress well: its page is larger than the disk takes.
    QString large;
    for (int i = 0; i < 20000; ++i)
        large += QString::number(QRandomGenerator::global()->generate(), 36);
    const QString fileTooLarge = "File too large";
    const struct {
        const char *name;
        QString templateFile; // empty: workbooks of our own
        rlim_t limit;
        int failingPage;
        QString failingText; // in the failing page, when not the first
        QString reason;
    } cases[] = {{"own workbooks", "", 2000, 1, "", fileTooLarge},
                 {"own workbooks, a temporary part", "", 16 * 1024, 2, QString(32767, 'x'),
                  "the workbook as written is damaged: its part xl/sharedStrings.xml is cut short (the writer's "
                  "temporary files in " + QDir::tempPath() + " were not written whole)"},
                 {"template pages, the last page", templateFile, 64 * 1024, 3, large, fileTooLarge},
                 {"template pages, the second page", templateFile, 64 * 1024, 2, large, fileTooLarge}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs->shown.clear();
        opened.clear();
        QDir(home_->WorkbookFolder()).removeRecursively();
        {
            const testsupport::FileSizeLimit full(c.limit);
            RunExcelExport("Order 2024-17", msg::ErrExcelRun, [&](excel::Application &excel) {
                for (int page = 1; page <= 3; ++page) {
                    excel::Workbook &book = c.templateFile.isEmpty() ? excel.AddWorkbook() : excel.AddWorkbook(c.templateFile);
                    book.ActiveSheet().SetValue(1, 1, page == c.failingPage && page > 1 ? QVariant(c.failingText) : QVariant(page));
                }
            });
        }
        const QDir folder(home_->WorkbookFolder());
        const QStringList files = WrittenInOrder(folder);
        ASSERT_EQ(files.size(), c.failingPage - 1);
        EXPECT_EQ(opened, QStringList(files).replaceInStrings(QRegularExpression("^"), folder.path() + "/"));
        const QString name = folder.filePath("Order 2024-17 ");
        const QStringList errors = dialogs->Texts(vcl::DialogKind::Error);
        ASSERT_EQ(errors.size(), 1);
        const QString after = c.failingPage < 3 ? '\n' + FormatMsg(msg::ErrWorkbooksAfterNotWritten, {3 - c.failingPage}) : "";
        const QString page = c.failingPage == 1 ? "" : QString(" (%1)").arg(c.failingPage);
        // The page's name holds the time of the export.
        const QString expected = FormatMsg(msg::ErrWorkbookWrite, {name + "TIME" + page + ".xlsx", c.reason}) + after;
        const QRegularExpression told(
            "^" + QRegularExpression::escape(expected).replace("TIME", R"(\d{4}-\d\d-\d\d \d\d-\d\d-\d\d)") + "$");
        EXPECT_TRUE(told.match(errors[0]).hasMatch()) << errors[0].toStdString();
        EXPECT_EQ(dialogs->Texts().size(), 1);
        if (!files.isEmpty())
            EXPECT_EQ(ReadXlsx(folder.filePath(files[0])).sheets.at(0).Value(1, 1), QVariant(1.0));
    }
}

// An export killed while it writes (here by the system, at a file larger than it allows) leaves
// nothing in the workbook folder.
TEST_F(ExcelExports, AKilledExportLeavesNothingHalfWritten)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 2000;
        setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_DFL);
        win::IgnoreFailure<win::AnyFailure>("the child only ends", [] { ExportExcel(true); });
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the export ended before it was killed";
    EXPECT_EQ(QDir(home_->WorkbookFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList());
}

// A template made to harm, or not a workbook at all, is named in the message with the reason, and
// no workbook is left.
TEST_F(ExcelExports, ATemplateThatCannotBeUsedIsNamedWithTheReason)
{
    testsupport::TemplateXml bomb, together, deep;
    bomb.detailsBlanks = excel::MaxTemplatePartSize + 1;
    together.fillers = 3;
    together.fillerBlanks = excel::MaxTemplateSize / 3 + 1;
    deep.details = "<sheetData/>" + QByteArray("<x>").repeated(30000) + QByteArray("</x>").repeated(30000);
    const QString sheet = "xl/worksheets/sheet2.xml";
    const QString bombFile = dir.filePath("bomb.xltx"), togetherFile = dir.filePath("together.xltx"),
                  deepFile = dir.filePath("deep.xltx"), textFile = dir.filePath("text.xltx");
    testsupport::WriteTemplate(bombFile, bomb);
    testsupport::WriteTemplate(togetherFile, together);
    testsupport::WriteTemplate(deepFile, deep);
    QFile text(textFile);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a workbook");
    text.close();
    const struct {
        QString file, message;
    } cases[] = {{bombFile, FormatMsg(msg::ErrTemplateTooLarge, {bombFile, sheet, 64})},
                 {togetherFile, FormatMsg(msg::ErrTemplateTotalTooLarge, {togetherFile, 128})},
                 {deepFile, FormatMsg(msg::ErrTemplateTooDeep, {deepFile, sheet, excel::MaxTemplateDepth})},
                 {textFile, FormatMsg(msg::ErrTemplateUnusable, {textFile, "it is not a workbook file"})}};
    for (const auto &c : cases) {
        dialogs->shown.clear();
        RunExcelExport("Order 2024-17", msg::ErrExcelRun, [&](excel::Application &excel) {
            excel::Workbook &book = excel.AddWorkbook(c.file);
            book.Activate(2);
            book.ActiveSheet().SetValue(1, 3, 400.0);
        });
        EXPECT_EQ(dialogs->Texts(), QStringList{c.message});
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_EQ(QDir(home_->WorkbookFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
}

// The template's file with bytes of the headers of `part` changed, each at an offset from the
// start of the part's name: in its local header (occurrence 1) and in the package's directory (2).
void ChangeHeaders(const QString &file, const QByteArray &part, const std::vector<std::pair<int, int>> &offsets,
                   char mask)
{
    QFile package(file);
    ASSERT_TRUE(package.open(QIODevice::ReadWrite));
    QByteArray bytes = package.readAll();
    for (const auto &[occurrence, offset] : offsets) {
        qsizetype at = -1;
        for (int n = 0; n < occurrence; ++n)
            at = bytes.indexOf(part, at + 1);
        ASSERT_GE(at, 0);
        bytes[at + offset] = char(bytes[at + offset] ^ mask);
    }
    ASSERT_TRUE(package.seek(0));
    ASSERT_EQ(package.write(bytes), bytes.size());
}

// What a template holds that its pages could not keep as the spreadsheet program reads it: a part
// read in an encoding other than the Unicode ones (whose bytes may also read as UTF-8, which
// would change "Р«1" into "Ы1"), parts whose names the package format takes for one or does not
// allow, a part damaged (its check sum, its size, or encrypted). Each is refused naming the part,
// and no workbook is left; each case has a home of its own, so that one not refused tells of
// itself only.
TEST_F(ExcelExports, WhatATemplateMayHoldIsDecidedForEveryPartAlike)
{
    const QByteArray main = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
    const auto declaring = [&](const QByteArray &encoding, const QByteArray &text) {
        testsupport::TemplateXml xml;
        xml.detailsPart = "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?><worksheet " + main +
                          R"(><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>)" + text +
                          "</t></is></c></row></sheetData></worksheet>";
        return xml;
    };
    const auto holding = [](std::vector<std::pair<QByteArray, QByteArray>> parts) {
        testsupport::TemplateXml xml;
        xml.moreParts = std::move(parts);
        return xml;
    };
    const QByteArray picture = "xl/media/image1.png";
    // Offsets from the part's name: in the local header and in the directory.
    const std::vector<std::pair<int, int>> checkSum{{1, -16}, {2, -30}}, size{{1, -8}, {2, -22}}, flags{{1, -24}, {2, -38}};
    const QString sheet = "xl/worksheets/sheet2.xml";
    const struct {
        const char *name;
        testsupport::TemplateXml xml;
        std::vector<std::pair<int, int>> changed; // in the headers of `picture`
        char mask;
        QString reason;
    } cases[] = {
        {"windows-1251", declaring("windows-1251", "\xD0\xAB" "1"), {}, 0,
         "its part " + sheet + " declares the encoding windows-1251, but workbook parts are in UTF-8, UTF-16 or UTF-32"},
        {"ISO-8859-1", declaring("ISO-8859-1", "caf\xC3\xA9"), {}, 0,
         "its part " + sheet + " declares the encoding ISO-8859-1, but workbook parts are in UTF-8, UTF-16 or UTF-32"},
        {"names in two cases", holding({{"xl/media/Image1.png", "1"}, {picture, "2"}}), {}, 0,
         "the names of its parts xl/media/Image1.png and xl/media/image1.png differ only in case"},
        {"backslash", holding({{"xl\\media\\image1.png", "1"}}), {}, 0,
         "the name of its part xl\\media\\image1.png holds a \"\\\""},
        {"dot", holding({{"xl/./media/image1.png", "1"}}), {}, 0,
         "the name of its part xl/./media/image1.png has a segment \".\""},
        {"dot dot", holding({{"xl/media/../image1.png", "1"}}), {}, 0,
         "the name of its part xl/media/../image1.png has a segment \"..\""},
        {"check sum", holding({{picture, QByteArray(100, 'A')}}), checkSum, 0x55,
         "its part xl/media/image1.png does not unpack whole"},
        {"size larger", holding({{picture, QByteArray(100, 'A')}}), size, 0x01, // 101 bytes
         "its part xl/media/image1.png does not unpack whole"},
        {"size smaller", holding({{picture, QByteArray(100, 'A')}}), size, 0x04, // 96 bytes
         "its part xl/media/image1.png does not unpack whole"},
        {"encrypted", holding({{picture, QByteArray(100, 'A')}}), flags, 0x01,
         "its part xl/media/image1.png is encrypted"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = dir.filePath(c.name);
        ASSERT_TRUE(QDir().mkpath(folder));
        home_.reset();
        home_.emplace(folder);
        opened.clear();
        const QString file = folder + "/template.xltx";
        testsupport::WriteTemplate(file, c.xml);
        if (!c.changed.empty())
            ASSERT_NO_FATAL_FAILURE(ChangeHeaders(file, picture, c.changed, c.mask));
        dialogs->shown.clear();
        RunExcelExport("Order 2024-17", msg::ErrExcelRun, [&](excel::Application &excel) {
            excel.AddWorkbook(file).Worksheets(2).SetValue(1, 3, 400.0);
        });
        EXPECT_EQ(dialogs->Texts(), QStringList{FormatMsg(msg::ErrTemplateUnusable, {file, c.reason})});
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_EQ(QDir(home_->WorkbookFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
}

// A part the pages take as they are is not looked at: an SVG picture with its document type, as
// illustration programs write it, goes into every page byte for byte.
TEST_F(ExcelExports, APictureWithADocumentTypeGoesIntoThePagesAsItIs)
{
    const QByteArray svg = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
                           "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n"
                           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\"><text x=\"0\" y=\"15\">Logo</text></svg>\n";
    testsupport::TemplateXml xml;
    xml.moreParts = {{"xl/media/image1.svg", svg}};
    const QString file = dir.filePath("logo.xltx");
    testsupport::WriteTemplate(file, xml);
    RunExcelExport("Order 2024-17", msg::ErrExcelRun, [&](excel::Application &excel) {
        for (int page = 1; page <= 2; ++page)
            excel.AddWorkbook(file).Worksheets(2).SetValue(1, 3, 400.0 + page);
    });
    EXPECT_EQ(dialogs->Texts(), QStringList());
    ASSERT_EQ(opened.size(), 2);
    for (int page = 0; page < 2; ++page) {
        const auto book = Book(page);
        EXPECT_EQ(book.parts.at("xl/media/image1.svg"), svg);
        EXPECT_EQ(book.sheets.at(1).Value(1, 3), QVariant(401.0 + page));
    }
}

// A template replaced between its pages by a file of the same size and modification time, to the
// nanosecond, is not the one checked: written over in place (the same inode) or put in its place
// under its name (another inode), the pages refuse it rather than copy what was never checked.
TEST_F(ExcelExports, ATemplateReplacedBetweenPagesIsRefused)
{
    testsupport::TemplateXml checked, other;
    checked.moreParts = {{"xl/media/image1.png", QByteArray(100, 'A')}};
    other.moreParts = {{"xl/media/image1.png", QByteArray(100, 'B')}}; // the same size packed
    for (const bool inPlace : {true, false}) {
        SCOPED_TRACE(inPlace ? "written over" : "put in its place");
        const QString folder = dir.filePath(inPlace ? "written over" : "put in its place");
        ASSERT_TRUE(QDir().mkpath(folder));
        home_.reset();
        home_.emplace(folder);
        opened.clear();
        const QString file = folder + "/form.xltx", otherFile = folder + "/other.xltx";
        testsupport::WriteTemplate(file, checked);
        testsupport::WriteTemplate(otherFile, other);
        struct stat before {};
        ASSERT_EQ(stat(QFile::encodeName(file).constData(), &before), 0);
        dialogs->shown.clear();
        RunExcelExport("Order 2024-17", msg::ErrExcelRun, [&](excel::Application &excel) {
            excel.AddWorkbook(file).Worksheets(2).SetValue(1, 3, 400.0);
            QFile replacement(otherFile);
            ASSERT_TRUE(replacement.open(QIODevice::ReadOnly));
            const QByteArray bytes = replacement.readAll();
            ASSERT_EQ(bytes.size(), qint64(before.st_size));
            if (inPlace) {
                QFile same(file);
                ASSERT_TRUE(same.open(QIODevice::WriteOnly | QIODevice::Truncate));
                ASSERT_EQ(same.write(bytes), bytes.size());
            } else {
                ASSERT_EQ(std::rename(QFile::encodeName(otherFile).constData(), QFile::encodeName(file).constData()), 0);
            }
            const timespec times[2] = {before.st_atim, before.st_mtim};
            ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
            excel.AddWorkbook(file).Worksheets(2).SetValue(1, 3, 500.0);
        });
        EXPECT_EQ(dialogs->Texts(), QStringList{FormatMsg(msg::ErrTemplateUnusable, {file, "it has changed while it was in use"})});
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_EQ(QDir(home_->WorkbookFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
}

// The template lies beside the program: one test, so that no other test process races for it.
TEST_F(ExcelExports, TollekTwentyDetailsPerWorkbookFromTheTemplate)
{
    const testsupport::ScopedLocale point(QLocale::c()); // band texts with a decimal point
    const QString templateFile = win::ProgramFolder() + "tollek.xlt";
    QFile::remove(templateFile);
    ExportTollek();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(dialogs->Texts(), QStringList{"Failure to run Excel!!!"});

    // A template of the old binary format is refused with its own message, and nothing else.
    QFile binary(templateFile);
    ASSERT_TRUE(binary.open(QIODevice::WriteOnly));
    binary.write(QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(504, '\0'));
    binary.close();
    dialogs->shown.clear();
    ExportTollek();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(dialogs->Texts(), QStringList{FormatMsg(msg::ErrTemplateOldFormat, {templateFile})});
    EXPECT_TRUE(dialogs->Texts().at(0).contains("tollek.xltx"));
    dialogs->shown.clear();

    // A template of one worksheet is refused: the pages go into its second. No copy of it is kept.
    QFile::remove(templateFile);
    excel::Workbook({"Only"}).SaveAs(templateFile);
    ExportTollek();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(dialogs->Texts(), QStringList{FormatMsg(msg::ErrTemplateUnusable, {templateFile, LoadStr(msg::TemplateNoSecondSheet)})});
    EXPECT_EQ(QDir(home_->WorkbookFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    dialogs->shown.clear();

    // A chart sheet is no worksheet: with one second, the pages go into the third sheet, the
    // second worksheet; with one worksheet besides, the template is refused as above.
    const QByteArray officeDocument = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    testsupport::TemplateXml chartSecond;
    chartSecond.detailsName = "Chart1";
    chartSecond.detailsType = "chartsheet";
    chartSecond.detailsPart = R"(<?xml version="1.0"?><chartsheet xmlns="http://schemas.openxmlformats.org/)"
                              R"(spreadsheetml/2006/main"><sheetViews><sheetView workbookViewId="0"/></sheetViews></chartsheet>)";
    testsupport::TemplateXml chartOnly = chartSecond;
    chartSecond.moreSheets = R"(<sheet name="Details" sheetId="3" r:id="rId9"/>)";
    chartSecond.moreRelationships =
        R"(<Relationship Id="rId9" Type=")" + officeDocument + R"(/worksheet" Target="worksheets/sheet3.xml"/>)";
    chartSecond.moreParts = {{"xl/worksheets/sheet3.xml", R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.)"
                                                          R"(openxmlformats.org/spreadsheetml/2006/main"><sheetData/></worksheet>)"}};
    testsupport::WriteTemplate(templateFile, chartSecond);
    ExportTollek();
    EXPECT_EQ(dialogs->Texts(), QStringList());
    ASSERT_EQ(opened.size(), 1);
    const auto charted = Book(0);
    ASSERT_EQ(charted.sheets.size(), 3u);
    EXPECT_EQ(charted.sheets[2].name, "Details");
    EXPECT_EQ(Row(charted.sheets[2], 22, 2), (QVariantList{"Client", "Client 1"}));
    EXPECT_TRUE(charted.sheets[1].cells.empty());
    opened.clear();
    testsupport::WriteTemplate(templateFile, chartOnly);
    ExportTollek();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(dialogs->Texts(), QStringList{FormatMsg(msg::ErrTemplateUnusable, {templateFile, LoadStr(msg::TemplateNoSecondSheet)})});
    dialogs->shown.clear();

    // The template shipped beside the program.
    QFile::remove(templateFile);
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("KORTELO_BUILD_DIR") + "/src/app/tollek.xlt", templateFile));
    QStringList rows;
    for (int n = 10; n < 52; ++n) // 45 details in all
        rows << Detail(11, n, 100 + n, 50, 1, 1, {1, 1, 1, 1}, "");
    Run(DataBase->ADOConnect, rows);
    DataBase->ADOConnect.Execute(
        "update TDetails set Ftip=3, FPovorot=2, FPokr2=3, FPokr3=1, FPokrLen4=21 where FNum=3");
    DataBase->ADOConnect.Execute("update TDetails set FPokrLen4=20 where FNum=5");
    Refresh();
    ExportTollek();
    QFile::remove(templateFile);
    EXPECT_EQ(dialogs->Texts(), QStringList());
    ASSERT_EQ(opened.size(), 3);
    const int lastRows[] = {20, 20, 5};
    for (int page = 0; page < 3; ++page) {
        const auto book = Book(page);
        ASSERT_EQ(book.sheets.size(), 2u);
        EXPECT_EQ(book.activeSheet, 1);
        EXPECT_EQ(book.sheets[0].Value(1, 1), QVariant("Cutting list"));
        const auto &sheet = book.sheets[1];
        EXPECT_NE(sheet.Value(lastRows[page], 3), none);
        EXPECT_EQ(sheet.Value(lastRows[page] + 1, 3), none);
        EXPECT_TRUE(book.parts.at(sheet.part).contains("orientation=\"landscape\""));
        EXPECT_EQ(Row(sheet, 22, 2), (QVariantList{"Client", "Client 1"}));
        EXPECT_EQ(Row(sheet, 23, 2), (QVariantList{"Page", double(page + 1)}));
        EXPECT_EQ(Row(sheet, 24, 2), (QVariantList{"Order No", "2024-17"}));
    }
    const auto first = Book(0).sheets[1];
    EXPECT_EQ(Row(first, 1, 11),
              (QVariantList{"*", none, 400.0, 600.0, 6.0, 16.0, none, "Oak 16", "ABS 2", "2V2", "V0.4"}));
    EXPECT_EQ(Row(first, 2, 11),
              (QVariantList{none, none, 300.0, 500.25, 3.0, 16.0, none, "White 18", none, none, none}));
    EXPECT_EQ(Row(first, 3, 5), (QVariantList{none, none, 350.0, 700.0, 8.0}));
}

// The shipped template shows the labels of the page footer whole in either language, on screen
// and on paper: their column (the values fill the next) holds the longest in the template's own
// font, measured against its widest digit, the unit of column widths, less the cell's padding.
TEST(TollekTemplate, FooterLabelsFitTheirColumn)
{
    const XlsxBook book = ReadXlsx(qEnvironmentVariable("KORTELO_BUILD_DIR") + "/src/app/tollek.xlt");
    ASSERT_GE(book.sheets.size(), 2u);
    double width = 0;
    QXmlStreamReader sheet(book.parts.at(book.sheets[1].part));
    while (!sheet.atEnd())
        if (sheet.readNext() == QXmlStreamReader::StartElement && sheet.name() == u"col" && sheet.attributes().value("min") == u"1")
            width = sheet.attributes().value("width").toDouble();
    QFont font;
    QXmlStreamReader styles(book.parts.at("xl/styles.xml"));
    while (!styles.atEnd() && !(styles.isEndElement() && styles.name() == u"font")) { // the first: the default
        styles.readNext();
        if (styles.isStartElement() && styles.name() == u"name")
            font.setFamily(styles.attributes().value("val").toString());
        if (styles.isStartElement() && styles.name() == u"sz")
            font.setPointSizeF(styles.attributes().value("val").toDouble());
    }
    const QFontMetricsF metrics(font);
    double digit = 0;
    for (char c = '0'; c <= '9'; ++c)
        digit = std::max(digit, metrics.horizontalAdvance(QLatin1Char(c)));
    const double room = width * digit - 5;

    const auto russian = TLanguageFile::Read(qEnvironmentVariable("KORTELO_SOURCE_DIR") + "/resources/lang/kortelo.RUS");
    ASSERT_TRUE(russian);
    for (const msg::Id id : {msg::XlsClient, msg::XlsPage, msg::XlsOrderNo}) {
        const QString key = msg::Key(id);
        for (const QString &label : {LoadStr(id), russian->messages.value(key)}) {
            ASSERT_FALSE(label.isEmpty()) << key.toStdString();
            EXPECT_LE(metrics.horizontalAdvance(label), room) << label.toStdString() << " in a column " << width << " wide";
        }
    }
}

} // namespace
