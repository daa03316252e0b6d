// The workbook stand-in: what it writes is what the spreadsheet program reads back.
#include "platform/excel/excel.h"
#include "platform/excel/readback.h"
#include "platform/win/clock.h"
#include "support/environment.h"
#include "support/filesizelimit.h"
#include "support/locales.h"
#include "support/templatepackage.h"
#include "support/xlsxreader.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QUrl>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <algorithm>
#include <gtest/gtest.h>
#include <utility>
#include <vector>
#include <xlsxwriter.h>

#include <memory>
#include <optional>

namespace {

using testsupport::ReadXlsx;

class ExcelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = excel::SetOpener([this](const QString &fileName) {
            opened.push_back(fileName);
            return excel::Answered(true);
        });
    }
    void TearDown() override { excel::SetOpener(previous_); }
    QStringList opened;
    QTemporaryDir dir;
    testsupport::ScopedHome home{dir.path()};

private:
    excel::Opener previous_;
};

TEST_F(ExcelTest, CellsKeepTheirTypesFillsAndBoldType)
{
    excel::Application app;
    excel::Worksheet &sheet = app.AddWorkbook().ActiveSheet();
    sheet.SetValue(1, 1, 42);
    sheet.SetValue(1, 2, 600.25);
    sheet.SetValue(2, 1, QStringLiteral("Дверь \"A\" <1>"));
    sheet.SetValue(2, 28, QStringLiteral("AB"));
    sheet.SetFill(3, 3, 0x0000FF);  // red in the lowest byte
    sheet.SetFill(3, 4, 0xFF8000);  // blue-green-red order
    sheet.SetValue(3, 4, 7);
    sheet.SetFill(3, 5, 0); // black
    sheet.SetBold(1, 1, true);
    sheet.SetBorder(1, 2, true);
    sheet.SetValue(1, 2, 600.5); // a later value overwrites
    sheet.SetColumnWidth(2, 20);
    sheet.SetFormula(4, 1, "=sum(a1:b1)&\"ab\"", 642.5); // stored with its result, names in capitals
    sheet.SetFormula(4, 2, "=A1", 42);
    sheet.SetValue(4, 2, 5); // a value replaces the formula
    const QStringList files = app.Save("Book");
    app.Open({});
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(opened, files);
    EXPECT_TRUE(files[0].endsWith(".xlsx"));

    const auto book = ReadXlsx(files[0]);
    ASSERT_EQ(book.sheets.size(), 1u);
    const auto &read = book.sheets[0];
    EXPECT_EQ(read.name, "Sheet1");
    const struct {
        int row, column;
        QVariant value;
        QString fill;
    } cells[] = {{1, 1, 42.0, ""},
                 {1, 2, 600.5, ""},
                 {2, 1, QStringLiteral("Дверь \"A\" <1>"), ""},
                 {2, 28, QStringLiteral("AB"), ""},
                 {3, 3, QVariant(), "FF0000"},
                 {3, 4, 7.0, "0080FF"},
                 {3, 5, QVariant(), "000000"},
                 {4, 1, 642.5, ""},
                 {4, 2, 5.0, ""}};
    for (const auto &c : cells) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
        ASSERT_NE(read.At(c.row, c.column), nullptr);
        EXPECT_EQ(read.Value(c.row, c.column), c.value);
        EXPECT_EQ(read.At(c.row, c.column)->fill, c.fill);
    }
    EXPECT_TRUE(read.At(1, 1)->bold);
    EXPECT_FALSE(read.At(1, 2)->bold);
    EXPECT_EQ(read.At(4, 1)->formula, "SUM(A1:B1)&\"ab\"");
    EXPECT_EQ(read.At(4, 2)->formula, "");
    EXPECT_EQ(read.cells.size(), 9u);
}

TEST_F(ExcelTest, TemplateGivesItsSheetsAndShowWritesEachWorkbookOnce)
{
    const QString templateFile = dir.path() + "/form.xltx";
    excel::Workbook({"Title", "Data"}).SaveAs(templateFile);
    excel::Application app;
    app.AddWorkbook().ActiveSheet().SetValue(1, 1, 1);
    ASSERT_EQ(app.Save("Book").size(), 1);
    app.Open({});
    excel::Workbook &book = app.AddWorkbook(templateFile);
    book.Activate(2);
    book.ActiveSheet().SetValue(2, 3, QStringLiteral("x"));
    const QStringList files = app.Save("Book");
    app.Open({});
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(opened.size(), 2);
    const auto read = ReadXlsx(files[0]);
    ASSERT_EQ(read.sheets.size(), 2u);
    EXPECT_EQ(read.sheets[0].name, "Title");
    EXPECT_EQ(read.sheets[1].name, "Data");
    EXPECT_EQ(read.activeSheet, 2);
    EXPECT_EQ(read.sheets[1].Value(2, 3), QVariant(QStringLiteral("x")));
    EXPECT_TRUE(read.sheets[0].cells.empty());
}

// The first `element` of an XML part with its attributes in order of name and its children: the
// same text for the same content, however a writer orders attributes.
QString Canonical(const QByteArray &xml, const char *element)
{
    QXmlStreamReader reader(xml);
    QString text;
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && (depth > 0 || reader.name() == QLatin1String(element))) {
            QStringList attributes;
            for (const auto &a : reader.attributes())
                attributes << a.name().toString() + "=" + a.value().toString();
            attributes.sort();
            text += "<" + reader.name().toString() + " " + attributes.join(' ') + ">";
            ++depth;
        } else if (reader.isEndElement() && depth > 0) {
            text += "</>";
            if (--depth == 0)
                break;
        } else if (reader.isCharacters() && depth > 0) {
            text += reader.text().toString();
        }
    }
    return text;
}

// A workbook made from a template keeps the template's styles, widths, fills, page setup, headers
// and other cells and formulas; the cells written into it keep their types and the template's
// style of their place.
TEST_F(ExcelTest, TemplateKeepsWhatTheWritingDoesNotTouch)
{
    const QString templateFile = dir.path() + "/tollek.xlt"; // the current format under the old name
    lxw_workbook *made = workbook_new(QFile::encodeName(templateFile).constData());
    lxw_format *filled = workbook_add_format(made);
    format_set_pattern(filled, LXW_PATTERN_SOLID);
    format_set_bg_color(filled, 0xFFFF00);
    format_set_bold(filled);
    lxw_worksheet *title = workbook_add_worksheet(made, "Title");
    worksheet_write_string(title, 0, 0, "Cutting list", filled);
    lxw_worksheet *details = workbook_add_worksheet(made, "Details");
    worksheet_set_column(details, 2, 2, 14.5, nullptr);
    worksheet_set_landscape(details);
    worksheet_set_header(details, "&CCutting list");
    worksheet_write_blank(details, 0, 2, filled);                         // C1: written over
    worksheet_write_formula_num(details, 0, 6, "=C1*2", nullptr, 0);      // G1
    worksheet_write_string(details, 1, 1, "keep", nullptr);                // B2, among written cells
    worksheet_write_number(details, 29, 0, 7, nullptr);                   // A30, after them
    ASSERT_EQ(workbook_close(made), LXW_NO_ERROR);

    excel::Application app;
    excel::Workbook &book = app.AddWorkbook(templateFile);
    ASSERT_EQ(book.Count(), 2);
    book.Activate(2);
    excel::Worksheet &sheet = book.ActiveSheet();
    sheet.SetValue(1, 3, 400.5);
    sheet.SetValue(1, 1, QStringLiteral("*"));
    sheet.SetValue(2, 3, 12);
    sheet.SetValue(2, 8, QStringLiteral(" Oak <16> & \"A\""));
    sheet.SetFormula(5, 4, "=sum(c1:c2)", 412.5);
    sheet.SetValue(22, 2, QStringLiteral("Client 1"));
    const QStringList files = app.Save("Order");
    ASSERT_EQ(files.size(), 1);

    const auto original = ReadXlsx(templateFile);
    const auto read = ReadXlsx(files[0]);
    ASSERT_EQ(read.sheets.size(), 2u);
    EXPECT_EQ(read.activeSheet, 2);
    EXPECT_EQ(read.parts.at("xl/styles.xml"), original.parts.at("xl/styles.xml"));
    const QString sheetPart = read.sheets[1].part;
    for (const char *element : {"cols", "pageSetup", "headerFooter"}) {
        EXPECT_FALSE(Canonical(original.parts.at(sheetPart), element).isEmpty()) << element;
        EXPECT_EQ(Canonical(read.parts.at(sheetPart), element), Canonical(original.parts.at(sheetPart), element));
    }
    EXPECT_TRUE(Canonical(read.parts.at(sheetPart), "pageSetup").contains("orientation=landscape"));
    EXPECT_TRUE(read.parts.at("[Content_Types].xml").contains("spreadsheetml.sheet.main+xml"));

    const auto &first = read.sheets[0];
    EXPECT_EQ(first.Value(1, 1), QVariant("Cutting list"));
    EXPECT_EQ(first.At(1, 1)->fill, "FFFF00");
    const auto &written = read.sheets[1];
    const struct {
        int row, column;
        QVariant value;
        const char *formula, *fill;
    } cells[] = {{1, 3, 400.5, "", "FFFF00"},  {1, 1, "*", "", ""},
                 {2, 3, 12.0, "", ""},         {2, 8, " Oak <16> & \"A\"", "", ""},
                 {5, 4, 412.5, "SUM(C1:C2)", ""}, {22, 2, "Client 1", "", ""},
                 {1, 7, QVariant(), "C1*2", ""}, {2, 2, "keep", "", ""}, // a formula without its old result
                 {30, 1, 7.0, "", ""}};
    for (const auto &c : cells) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
        ASSERT_NE(written.At(c.row, c.column), nullptr);
        EXPECT_EQ(written.Value(c.row, c.column), c.value);
        EXPECT_EQ(written.At(c.row, c.column)->formula, c.formula);
        EXPECT_EQ(written.At(c.row, c.column)->fill, c.fill);
    }
    EXPECT_TRUE(written.At(1, 3)->bold);
    EXPECT_EQ(written.cells.size(), 9u);
}

// The old binary format is known by its content, whatever the file's name.
TEST_F(ExcelTest, OldBinaryTemplateIsRefused)
{
    const QString templateFile = dir.path() + "/form.xltx";
    QFile file(templateFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(504, '\0'));
    file.close();
    excel::Application app;
    try {
        app.AddWorkbook(templateFile);
        ADD_FAILURE() << "not refused";
    } catch (const excel::OldFormatError &error) {
        EXPECT_EQ(error.FileName(), templateFile);
    }
    EXPECT_EQ(app.Count(), 0);
}

TEST_F(ExcelTest, ShownWorkbooksGoIntoTheDocumentsFolderUnderNamesOfTheirOwn)
{
    EXPECT_EQ(excel::WorkbookFolder(), home.WorkbookFolder());
    ASSERT_FALSE(QDir(home.WorkbookFolder()).exists());
    excel::Application app;
    app.AddWorkbook().ActiveSheet().SetValue(1, 1, 1);
    app.AddWorkbook().ActiveSheet().SetValue(1, 1, 2);
    QStringList files = app.Save("Order 7/2: \"A\"");
    app.AddWorkbook().ActiveSheet().SetValue(1, 1, 3);
    files << app.Save("Order 7/2: \"A\"");
    app.AddWorkbook().ActiveSheet().SetValue(1, 1, 4);
    files << app.Save("../secret");
    app.Open({});
    ASSERT_EQ(files.size(), 4);
    EXPECT_EQ(opened, files);
    const QRegularExpression named("^" + QRegularExpression::escape(home.WorkbookFolder()) +
                                   R"((Order 7_2_ _A_|_secret) \d{4}-\d\d-\d\d \d\d-\d\d-\d\d( \(\d\))?\.xlsx$)");
    for (int i = 0; i < files.size(); ++i) {
        EXPECT_TRUE(named.match(files[i]).hasMatch()) << files[i].toStdString();
        EXPECT_EQ(files.indexOf(files[i]), i) << "written twice: " << files[i].toStdString();
        EXPECT_EQ(testsupport::ReadXlsx(files[i]).sheets.at(0).Value(1, 1), QVariant(double(i + 1)));
    }
    EXPECT_TRUE(files[3].startsWith(home.WorkbookFolder() + "_secret "));
}

TEST_F(ExcelTest, FailuresThrow)
{
    excel::Application app;
    excel::Workbook &book = app.AddWorkbook();
    excel::Worksheet &sheet = book.ActiveSheet();
    EXPECT_THROW(sheet.SetValue(0, 1, 1), excel::ExcelError);
    EXPECT_THROW(sheet.SetValue(1, 16385, 1), excel::ExcelError);
    EXPECT_THROW(sheet.SetValue(1, 1, QVariant::fromValue(QStringList{"a"})), excel::ExcelError);
    EXPECT_THROW(sheet.SetFormula(1, 1, "sum(A2:A3)", 0), excel::ExcelError);
    EXPECT_THROW(book.Activate(2), excel::ExcelError);
    EXPECT_THROW(app.Workbooks(2), excel::ExcelError);
    EXPECT_THROW(app.AddWorkbook(dir.path() + "/missing.xltx"), excel::ExcelError);
    EXPECT_THROW(book.SaveAs(dir.path() + "/no/such/folder/a.xlsx"), excel::WriteError);
}

// A workbook folder that cannot be made names the first workbook and the system's reason.
TEST_F(ExcelTest, AWorkbookFolderThatCannotBeMadeIsNamedWithTheReason)
{
    const testsupport::ScopedCLocale english(LC_MESSAGES, "C"); // the system's reasons read in English
    QDir().mkpath(home.WorkbookFolder().chopped(8)); // the documents folder
    QFile blocking(home.WorkbookFolder().chopped(1));
    ASSERT_TRUE(blocking.open(QIODevice::WriteOnly)); // a file where the folder would be
    blocking.close();
    excel::Application app;
    app.AddWorkbook();
    try {
        app.Save("Order");
        ADD_FAILURE() << "saved";
    } catch (const excel::WriteError &error) {
        EXPECT_TRUE(error.FileName().startsWith(home.WorkbookFolder() + "Order ")) << error.FileName().toStdString();
        EXPECT_EQ(error.Reason(), "File exists");
    }
}

// The writer puts each part of a workbook of its own into a temporary file first and does not
// check those writes: a disk that runs full there cuts the part short inside a package that is
// otherwise whole. Such a workbook is told with its file, the part and where the temporary files
// were, and is neither kept nor opened.
TEST_F(ExcelTest, AWorkbookCutShortInTheWritersTemporaryFilesIsToldAndNeitherKeptNorOpened)
{
    const auto fill = [](excel::Application &app) {
        excel::Worksheet &sheet = app.AddWorkbook().ActiveSheet();
        for (int row = 1; row <= 3000; ++row)
            for (int column = 1; column <= 10; ++column)
                sheet.SetValue(row, column, row);
    };
    const rlim_t limit = 128 * 1024;
    {
        excel::Application whole;
        fill(whole);
        const QString file = whole.Save("Whole").value(0);
        ASSERT_LT(QFileInfo(file).size(), qint64(limit)) << "the workbook itself is cut";
        ASSERT_GT(ReadXlsx(file).parts.at("xl/worksheets/sheet1.xml").size(), qint64(limit)) << "nothing is cut";
        ASSERT_TRUE(QFile::remove(file));
    }
    excel::Application app;
    fill(app);
    try {
        const testsupport::FileSizeLimit full(limit);
        app.Save("Order");
        ADD_FAILURE() << "saved";
    } catch (const excel::WriteError &error) {
        EXPECT_TRUE(error.FileName().startsWith(home.WorkbookFolder() + "Order ")) << error.FileName().toStdString();
        EXPECT_EQ(error.Reason(), "the workbook as written is damaged: its part xl/worksheets/sheet1.xml is cut short "
                                  "(the writer's temporary files in " + QDir::tempPath() + " were not written whole)");
    }
    app.Open({});
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(QDir(home.WorkbookFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList());
}

// Reading a workbook back names its first part that is not whole: cut short, not well-formed, or
// not unpacking to the bytes it was stored with.
TEST_F(ExcelTest, ReadingBackNamesThePartThatIsNotWhole)
{
    const QByteArray sheet = "xl/worksheets/sheet2.xml";
    // Places by the part's name in the package: in its local header (1), which no extra field
    // follows, and in the directory (2).
    const int packedData = int(sheet.size()) + 4, localCheckSum = -16, listedCheckSum = -30;
    const struct {
        const char *name;
        QByteArray part; // the worksheet part; empty: a whole one
        std::vector<std::pair<int, int>> changed; // bytes changed: the name's occurrence and the offset from it
        QString damage;  // up to a ": "
    } cases[] = {
        {"whole", "", {}, ""},
        {"cut short", R"(<?xml version="1.0"?><worksheet><sheetData><row r="1"><c r="A1"><v>1)", {},
         "its part xl/worksheets/sheet2.xml is cut short"},
        {"blanks only", "  ", {}, "its part xl/worksheets/sheet2.xml is cut short"},
        {"not well-formed", "<worksheet><sheetData></worksheet>", {}, "its part xl/worksheets/sheet2.xml is not well-formed XML"},
        {"packed data changed", "", {{1, packedData}}, "its part xl/worksheets/sheet2.xml does not unpack whole"},
        {"check sum changed", "", {{1, localCheckSum}, {2, listedCheckSum}}, "its part xl/worksheets/sheet2.xml does not unpack whole"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath("book.xlsx");
        testsupport::WriteTemplate(file, testsupport::TemplateXml{.detailsPart = c.part});
        QFile package(file);
        ASSERT_TRUE(package.open(QIODevice::ReadWrite));
        QByteArray bytes = package.readAll();
        for (const auto &[occurrence, offset] : c.changed) {
            qsizetype at = -1;
            for (int n = 0; n < occurrence; ++n)
                at = bytes.indexOf(sheet, at + 1);
            ASSERT_GE(at, 0);
            bytes[at + offset] = char(bytes[at + offset] ^ 0x55);
        }
        ASSERT_TRUE(package.seek(0));
        ASSERT_EQ(package.write(bytes), bytes.size());
        package.close();
        EXPECT_EQ(excel::DamageOf(file).section(": ", 0, 0), c.damage);
    }
}

// Every workbook is written before any is opened, and they are opened one after another without
// waiting: the desktop's answers are followed from the event loop, by the clock. The first that is
// a refusal, or does not come within the bound, ends the opening, and the user hears once of it
// and of the rest, which stay where they were written and are not tried; an opener that has not
// answered is never asked again.
TEST_F(ExcelTest, SavedWorkbooksAreOpenedOneAfterAnotherWithoutWaiting)
{
    win::ManualClock clock;
    win::SetClock(&clock);
    struct RestoreClock {
        ~RestoreClock() { win::SetClock(nullptr); }
    } restore; // also when a case fails
    struct Plan {
        std::optional<bool> answer; // nothing: never answers
        int afterMs;                // by the clock, from its start
    };
    using excel::NotOpened;
    const struct {
        const char *name;
        std::vector<Plan> plans;
        int advanceMs; // once the opening runs on its own
        int asked;
        std::optional<NotOpened> told; // of the second workbook and the third
    } cases[] = {
        {"all opened at once", {{true, 0}, {true, 0}, {true, 0}}, 0, 3, std::nullopt},
        {"refused at once", {{true, 0}, {false, 0}, {true, 0}}, 0, 2, NotOpened::Refused},
        {"opened late but in time", {{true, 0}, {true, excel::OpenWaitMs - 1}, {true, 0}}, excel::OpenWaitMs - 1, 3, std::nullopt},
        {"refused late but in time", {{true, 0}, {false, 2500}, {true, 0}}, 2500, 2, NotOpened::Refused},
        {"refused after the bound", {{true, 0}, {false, 5000}, {true, 0}}, excel::OpenWaitMs, 2, NotOpened::NoAnswer},
        {"never answers", {{true, 0}, {std::nullopt, 0}, {true, 0}}, excel::OpenWaitMs, 2, NotOpened::NoAnswer},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QDir folder(home.WorkbookFolder());
        const qsizetype before = folder.exists() ? folder.entryList(QDir::Files).size() : 0;
        int asked = 0, answered = 0;
        std::weak_ptr<int> pending; // the answer of the second workbook, while someone may ask it
        excel::SetOpener([&](const QString &fileName) -> excel::OpenAnswer {
            EXPECT_EQ(QDir(home.WorkbookFolder()).entryList(QDir::Files).size(), before + 3) << "opened before all were written";
            EXPECT_TRUE(QFile::exists(fileName));
            const Plan plan = c.plans.at(std::size_t(asked++));
            const auto token = std::make_shared<int>(asked);
            if (asked == 2)
                pending = token;
            return [&, plan, token, started = clock.NowMs()]() -> std::optional<bool> {
                if (!plan.answer || clock.NowMs() - started < plan.afterMs)
                    return std::nullopt;
                ++answered;
                return plan.answer;
            };
        });
        excel::Application app;
        for (int page = 1; page <= 3; ++page)
            app.AddWorkbook().ActiveSheet().SetValue(1, 1, page);
        const QStringList files = app.Save("Order");
        ASSERT_EQ(files.size(), 3);
        std::vector<std::pair<NotOpened, QStringList>> told;
        app.Open([&](NotOpened why, const QStringList &notOpened) { told.emplace_back(why, notOpened); });
        if (c.advanceMs > 0) {
            // The window thread goes on while the second workbook's answer is awaited.
            EXPECT_EQ(asked, 2);
            EXPECT_TRUE(told.empty());
            clock.Advance(c.advanceMs);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !told.empty() || answered == 3; }, 60000));
        EXPECT_EQ(asked, c.asked);
        if (c.told) {
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0].first, *c.told);
            EXPECT_EQ(told[0].second, files.mid(1));
        } else {
            EXPECT_TRUE(told.empty());
        }
        EXPECT_TRUE(pending.expired()) << "an opener is still asked";
        for (int page = 1; page <= 3; ++page)
            EXPECT_EQ(ReadXlsx(files[page - 1]).sheets.at(0).Value(1, 1), QVariant(double(page)));
        EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden).size(), before + 3);
    }
}

// A template whose formulas were saved with results, for manual calculation: the "Details" sheet
// computes an area per row (C x D x E / 1,000,000) in column G, the "Total" sheet sums them.
testsupport::TemplateXml FormulaTemplate()
{
    testsupport::TemplateXml xml;
    xml.workbookTail = R"(<calcPr calcId="191029" calcMode="manual"/>)";
    xml.total = R"(<sheetData><row r="1"><c r="A1"><f>SUM(Details!G1:G20)</f><v>0</v></c></row></sheetData>)";
    xml.details = R"(<sheetData><row r="1"><c r="G1"><f>C1*D1*E1/1000000</f><v>0</v></c></row>)"
                  R"(<row r="2"><c r="G2" t="str"><f>C2*D2*E2/1000000</f><v>0</v></c></row></sheetData>)";
    return xml;
}

// A page made from that template with two detail rows, 400 x 600 x 6 and 300 x 1450 x 6: areas
// 1.44 and 2.61, total 4.05.
QString FormulaPage(const QString &folder)
{
    const QString templateFile = folder + "/formulas.xltx";
    testsupport::WriteTemplate(templateFile, FormulaTemplate());
    excel::Application app;
    excel::Workbook &book = app.AddWorkbook(templateFile);
    book.Activate(2);
    const int rows[2][3] = {{400, 600, 6}, {300, 1450, 6}};
    for (int row = 1; row <= 2; ++row)
        for (int column = 3; column <= 5; ++column)
            book.ActiveSheet().SetValue(row, column, rows[row - 1][column - 3]);
    book.Activate(1);
    return app.Save("Order").value(0);
}

TEST_F(ExcelTest, TemplateFormulasAreWrittenWithoutTheirOldResults)
{
    const auto page = ReadXlsx(FormulaPage(dir.path()));
    ASSERT_EQ(page.sheets.size(), 2u);
    const struct {
        int sheet, row, column;
        const char *formula;
    } cells[] = {{0, 1, 1, "SUM(Details!G1:G20)"}, {1, 1, 7, "C1*D1*E1/1000000"}, {1, 2, 7, "C2*D2*E2/1000000"}};
    for (const auto &c : cells) {
        SCOPED_TRACE(c.formula);
        const auto *cell = page.sheets[c.sheet].At(c.row, c.column);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->formula, c.formula);
        EXPECT_FALSE(cell->value.isValid()) << "an old result is kept";
    }
    EXPECT_EQ(page.sheets[1].Value(2, 4), QVariant(1450.0));
    EXPECT_FALSE(page.parts.at(page.sheets[1].part).contains("t=\"str\""));
    const QByteArray workbook = page.parts.at("xl/workbook.xml");
    EXPECT_TRUE(workbook.contains("fullCalcOnLoad=\"1\""));
    EXPECT_FALSE(workbook.contains("calcMode")) << workbook.toStdString();
    EXPECT_EQ(page.parts.count("xl/calcChain.xml"), 0u);
}

// The workbooks as LibreOffice, a reader we did not write, reads, computes and saves them again
// (into `out`, under their names, in the format given: "csv" keeps the first sheet as it shows),
// run in the environment given.
void ConvertWithLibreOffice(const QString &soffice, const QStringList &workbooks, const QString &out,
                            const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                            const QString &format = "xlsx")
{
    QProcess convert;
    convert.setProcessEnvironment(environment);
    convert.start(soffice, QStringList{"--headless", "--norestore",
                                       "-env:UserInstallation=" + QUrl::fromLocalFile(out + "/profile").toString(),
                                       "--convert-to", format, "--outdir", out} +
                               workbooks);
    ASSERT_TRUE(convert.waitForFinished(10 * 60 * 1000)) << "LibreOffice did not finish";
    ASSERT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().toStdString();
}

// A reader we did not write computes the page's formulas from the cells written into it.
TEST_F(ExcelTest, LibreOfficeComputesTheFormulasOfATemplatePage)
{
    const QString soffice = QStandardPaths::findExecutable("soffice");
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: the computed results are not checked";
    const QString page = FormulaPage(dir.path());
    const QString out = dir.path() + "/converted";
    ASSERT_NO_FATAL_FAILURE(ConvertWithLibreOffice(soffice, {page}, out));
    const auto computed = ReadXlsx(out + "/" + QFileInfo(page).fileName());
    ASSERT_EQ(computed.sheets.size(), 2u);
    EXPECT_NEAR(computed.sheets[1].Value(1, 7).toDouble(), 1.44, 1e-9);
    EXPECT_NEAR(computed.sheets[1].Value(2, 7).toDouble(), 2.61, 1e-9);
    EXPECT_NEAR(computed.sheets[0].Value(1, 1).toDouble(), 4.05, 1e-9);
}

// A page of a template whose second sheet is named with "&", as LibreOffice shows its cover
// sheet, whose formulas name that sheet: the client, the order number and a sum of the cells
// written, in an English and in a Russian environment.
TEST_F(ExcelTest, LibreOfficeFollowsTheCoverFormulasIntoASheetNamedWithAnAmpersand)
{
    const QString soffice = QStandardPaths::findExecutable("soffice");
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: what it shows is not checked";
    testsupport::TemplateXml xml;
    xml.detailsName = "Cut &amp; Edge";
    xml.total = R"(<sheetData><row r="1"><c r="A1" t="str"><f>'Cut &amp; Edge'!B22</f><v>0</v></c></row>)"
                R"(<row r="2"><c r="A2" t="str"><f>'Cut &amp; Edge'!B24</f><v>0</v></c></row>)"
                R"(<row r="3"><c r="A3"><f>SUM('Cut &amp; Edge'!C1:C2)</f><v>0</v></c></row></sheetData>)";
    const QString templateFile = dir.path() + "/cover.xltx";
    testsupport::WriteTemplate(templateFile, xml);
    excel::Application app;
    excel::Workbook &book = app.AddWorkbook(templateFile);
    book.Activate(2);
    book.ActiveSheet().SetValue(1, 3, 400);
    book.ActiveSheet().SetValue(2, 3, 300);
    book.ActiveSheet().SetValue(22, 2, QStringLiteral("Client 1"));
    book.ActiveSheet().SetValue(24, 2, QStringLiteral("2024-17"));
    book.Activate(1);
    const QString page = app.Save("Order").value(0);
    for (const char *locale : {"C.UTF-8", "ru_RU.UTF-8"}) {
        SCOPED_TRACE(locale);
        QProcessEnvironment user = QProcessEnvironment::systemEnvironment();
        user.insert("LC_ALL", locale);
        user.insert("LANG", locale);
        const QString out = dir.path() + "/" + locale;
        ASSERT_NO_FATAL_FAILURE(ConvertWithLibreOffice(soffice, {page}, out, user, "csv"));
        QFile shown(out + "/" + QFileInfo(page).completeBaseName() + ".csv");
        ASSERT_TRUE(shown.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(shown.readAll()).split(QRegularExpression("\\r?\\n"), Qt::SkipEmptyParts).join('|').toStdString(),
                  "Client 1|2024-17|700");
    }
}

// The worksheet passes through as a stream: the cells written take their places among the
// template's rows and cells, numbered or not, under the prefix the file uses, with the style a new
// cell takes there (the row's, else its column's); a cell written over keeps its style; a kept
// formula loses its saved result, also behind a comment; the dimension grows to hold the cells,
// and the sheet shown first gets a view that says so.
TEST_F(ExcelTest, WrittenCellsTakeTheirPlacesAmongTheTemplates)
{
    testsupport::TemplateXml xml;
    xml.detailsPart = R"(<?xml version="1.0"?><x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                      R"(<x:dimension ref="B2:D3"/><x:cols><x:col min="1" max="2" style="3"/><x:col min="2" max="9" style="4"/></x:cols>)"
                      R"(<x:sheetData><x:row r="2" customFormat="1" s="5" spans="2:3"><x:c r="B2"><x:v>1</x:v></x:c>)"
                      R"(<x:c s="6" t="s"><x:v>0</x:v></x:c></x:row>)"
                      R"(<x:row><x:c r="D3" t="n"> <!-- total --><x:f>B2+C2</x:f><x:v>3</x:v></x:c><x:extLst/></x:row>)"
                      R"(</x:sheetData></x:worksheet>)";
    const QString templateFile = dir.path() + "/prefixed.xltx";
    testsupport::WriteTemplate(templateFile, xml);
    excel::Application app;
    excel::Workbook &book = app.AddWorkbook(templateFile);
    book.Activate(2);
    excel::Worksheet &sheet = book.ActiveSheet();
    sheet.SetValue(1, 1, 10);    // a new row before the first
    sheet.SetValue(2, 3, "c");   // over the unnumbered C2
    sheet.SetValue(2, 5, 5);     // after it, in the row's style
    sheet.SetValue(3, 1, 7.5);   // before D3 in the unnumbered row 3, in column A's style
    sheet.SetValue(3, 5, 8);     // before the row's extLst, in column E's style
    sheet.SetValue(4, 2, 9);     // a new last row, in column B's first style
    const auto written = ReadXlsx(app.Save("Order").value(0));
    const QByteArray part = written.parts.at("xl/worksheets/sheet2.xml");
    EXPECT_EQ(Canonical(part, "sheetData"),
              "<sheetData ><row r=1><c r=A1 s=3><v >10</></></>"
              "<row customFormat=1 r=2 s=5><c r=B2><v >1</></><c r=C2 s=6 t=inlineStr><is ><t space=preserve>c</></></>"
              "<c r=E2 s=5><v >5</></></>"
              "<row r=3><c r=A3 s=3><v >7.5</></><c r=D3> <f >B2+C2</></><c r=E3 s=4><v >8</></><extLst ></></>"
              "<row r=4><c r=B4 s=3><v >9</></></></>");
    EXPECT_TRUE(part.contains(R"(<x:c r="D3"> <!-- total --><x:f>B2+C2</x:f></x:c>)")) << part.toStdString();
    EXPECT_EQ(Canonical(part, "dimension"), "<dimension ref=A1:E4></>");
    EXPECT_EQ(Canonical(part, "sheetViews"), "<sheetViews ><sheetView tabSelected=1 workbookViewId=0></></>");
    EXPECT_TRUE(part.indexOf("<x:sheetViews>") < part.indexOf("<x:cols>"));
    EXPECT_EQ(written.sheets.at(1).Value(2, 3), QVariant("c"));
    EXPECT_EQ(written.sheets.at(1).Value(3, 1), QVariant(7.5));
}

// What a page keeps of a worksheet is written as XML reads it, in UTF-8: markup characters escaped
// (in a value also the blanks a reader would keep), an element without content closed as empty,
// comments, instructions and CDATA sections as they are, also a text or a CDATA section longer
// than the pieces the part is read in.
TEST_F(ExcelTest, KeptContentIsWrittenAsItReads)
{
    const QByteArray longText = QByteArray("x&amp;").repeated(100000);
    const QByteArray longCData = "<![CDATA[" + QByteArray(200000, 'y') + "]]>";
    const struct {
        const char *name;
        QByteArray row, written;
    } cases[] = {
        {"markup",
         R"(<row r='5'><c r="A5" t='inlineStr'><is><t>a&amp;b&lt;c&gt;d&quot;e&apos;f&#65;&#x42;</t></is></c></row>)",
         R"(<row r="5"><c r="A5" t="inlineStr"><is><t>a&amp;b&lt;c&gt;d&quot;e'fAB</t></is></c></row>)"},
        {"blanks",
         "<row r=\"5\" a=\"1&#9;2&#10;3&#13;4\" b=\"1\t2\n3\r\n4\"><c r=\"A5\"><is><t>1\t2\r\n3&#13;</t></is></c></row>",
         "<row r=\"5\" a=\"1&#9;2&#10;3&#13;4\" b=\"1 2 3 4\"><c r=\"A5\"><is><t>1\t2\n3&#13;</t></is></c></row>"},
        {"empty", R"(<row r="5" ></row><row r="6"><c r="A6"><v></v></c></row>)",
         R"(<row r="5"/><row r="6"><c r="A6"><v/></c></row>)"},
        {"comments", "<row r=\"5\"/><!-- a -->\n<?p?><?q d ?>", "<row r=\"5\"/><!-- a -->\n<?p?><?q d ?>"},
        {"cdata", "<row r=\"5\"><c r=\"A5\"><is><t><![CDATA[<b> & ]]]]><![CDATA[>]]></t></is></c></row>",
         "<row r=\"5\"><c r=\"A5\"><is><t><![CDATA[<b> & ]]]]><![CDATA[>]]></t></is></c></row>"},
        {"other scripts", "<row r=\"5\"><c r=\"A5\"><is><t>\xD0\x96 \xF0\x9F\x98\x80</t></is></c></row>",
         "<row r=\"5\"><c r=\"A5\"><is><t>\xD0\x96 \xF0\x9F\x98\x80</t></is></c></row>"},
        {"long text", "<row r=\"5\"><c r=\"A5\"><is><t>" + longText + "</t></is></c></row>",
         "<row r=\"5\"><c r=\"A5\"><is><t>" + longText + "</t></is></c></row>"},
        {"long cdata", "<row r=\"5\"><c r=\"A5\"><is><t>" + longCData + "</t></is></c></row>",
         "<row r=\"5\"><c r=\"A5\"><is><t>" + longCData + "</t></is></c></row>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TemplateXml xml;
        xml.details = "<sheetData>" + c.row + "</sheetData>";
        const QString templateFile = dir.path() + "/" + c.name + ".xltx";
        testsupport::WriteTemplate(templateFile, xml);
        excel::Application app;
        app.AddWorkbook(templateFile).Worksheets(2).SetValue(1, 3, 400);
        const QByteArray part = ReadXlsx(app.Save("Order").value(0)).parts.at("xl/worksheets/sheet2.xml");
        EXPECT_TRUE(part.startsWith(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><worksheet )"));
        EXPECT_TRUE(part.contains(c.written + "</sheetData>")) << part.left(2000).toStdString();
    }
}

// What a reader we did not write reads of an XML part: each attribute value, text, comment and
// instruction, one line each, with the local names of the elements it is in ("worksheet/sheetData/
// row/c/is/t #text=..."). Texts outside the root element are left out.
QStringList ReadEntries(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    QStringList entries, path;
    QString text; // a text the reader may give in pieces
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::Characters) {
            text += reader.text();
            continue;
        }
        if (!text.isEmpty() && !path.isEmpty())
            entries << path.join('/') + " #text=" + text;
        text.clear();
        switch (token) {
        case QXmlStreamReader::StartElement:
            path << reader.name().toString();
            for (const auto &a : reader.attributes())
                entries << path.join('/') + " @" + a.qualifiedName().toString() + "=" + a.value().toString();
            break;
        case QXmlStreamReader::EndElement:
            path.removeLast();
            break;
        case QXmlStreamReader::Comment:
            entries << path.join('/') + " #comment=" + reader.text().toString();
            break;
        case QXmlStreamReader::ProcessingInstruction:
            entries << path.join('/') + " #pi=" + reader.processingInstructionTarget().toString() + " " +
                           reader.processingInstructionData().toString();
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        entries << "error: " + reader.errorString();
    entries.sort();
    return entries;
}

// The lines of `a` that `b` lacks, each as often as it is missing.
QStringList Missing(QStringList a, const QStringList &b)
{
    for (const QString &line : b)
        a.removeOne(line);
    return a;
}

// Every attribute value, text, comment and instruction of every part the page reads and writes
// again (content types, relationships, the workbook, its worksheets) reads in the page as in the
// template, whatever entity or character reference the template writes it with, in UTF-8 or in
// UTF-16; the page differs only where the copy changes it. Every other part is the template's
// bytes.
TEST_F(ExcelTest, EveryCharacterOfTheTemplateReadsTheSameInItsPages)
{
    // Every predefined entity and character references, decimal and hexadecimal, of markup
    // characters, blanks, a Cyrillic letter and a character beyond the Basic Multilingual Plane.
    const QByteArray refs = "&amp;|&lt;|&gt;|&quot;|&apos;|&#38;|&#x26;|&#60;|&#x3e;|&#34;|&#39;|&#1046;|&#x416;|"
                            "&#128512;|&#x1F600;|&#9;|&#10;|&#13;|&#x0D;&#x0A;|";
    const QByteArray value = refs + "'>\xD0\x96\xF0\x9F\x98\x80";  // in double quotes
    const QByteArray text = refs + "\"'>\xD0\x96\xF0\x9F\x98\x80"; // between tags
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    const QByteArray main = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
    const QByteArray officeDocument = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const QByteArray relationships = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    const QByteArray sheetType = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
    const std::vector<std::pair<QString, QByteArray>> parts{
        {"[Content_Types].xml",
         head + R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><!-- )" + text + " -->" +
             R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)" +
             R"(<Default Extension="xml" ContentType="application/xml"/><Default Extension="bin" ContentType="a/)" +
             value + R"("/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-)" +
             R"(officedocument.spreadsheetml.template.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" )" +
             "ContentType=\"" + sheetType + R"("/><Override PartName="/xl/worksheets/sheet2.xml" ContentType=")" +
             sheetType + "\"/></Types>"},
        {"_rels/.rels", head + relationships + R"(<Relationship Id="rId1" Type=")" + officeDocument +
                            R"(/officeDocument" Target="xl/workbook.xml"/><Relationship Id="rId2" Type="x/)" + value +
                            R"(" Target="http://example.com/?a=1&amp;b=)" + value +
                            R"(" TargetMode="External"/></Relationships>)"},
        {"xl/workbook.xml",
         head + "<workbook " + main + R"( xmlns:r=")" + officeDocument +
             R"(" xmlns:x15ac="http://schemas.microsoft.com/office/spreadsheetml/2010/11/ac">)" +
             R"(<x15ac:absPath url="C:\Orders &amp; Cuts\)" + value + R"("/><sheets><sheet name="Cover )" + value +
             R"(" sheetId="1" r:id="rId1"/><sheet name="Cut &amp; Edge" sheetId="2" r:id="rId2"/></sheets>)" +
             R"(<definedNames><definedName name="Marks">)" + text + "</definedName></definedNames></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         head + relationships + R"(<Relationship Id="rId1" Type=")" + officeDocument +
             R"(/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type=")" + officeDocument +
             R"(/worksheet" Target="worksheets/sheet2.xml"/><Relationship Id="rId3" Type=")" + officeDocument +
             R"(/hyperlink" Target="http://example.com/?q=)" + value + R"(" TargetMode="External"/></Relationships>)"},
        {"xl/worksheets/sheet1.xml",
         head + "<worksheet " + main + R"(><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>)" + text +
             R"(</t></is></c><c r="B1"><f>"a&amp;b"&amp;'Cut &amp; Edge'!A5</f></c></row></sheetData>)" +
             R"(<dataValidations count="1"><dataValidation type="list" sqref="A1" prompt=")" + value +
             R"("><formula1>"a&amp;b,&lt;c&gt;"</formula1></dataValidation></dataValidations>)" +
             R"(<hyperlinks><hyperlink ref="B1" location="'Cut &amp; Edge'!A5" display=")" + value +
             R"("/></hyperlinks></worksheet>)"},
        {"xl/worksheets/sheet2.xml",
         head + "<worksheet " + main + R"(><sheetData><row r="5"><c r="A5" t="inlineStr"><is><t xml:space="preserve">)" +
             text + R"(</t></is></c></row></sheetData><autoFilter ref="A5:A6"><filterColumn colId="0"><filters>)" +
             R"(<filter val=")" + value + R"("/></filters></filterColumn></autoFilter><?kortelo )" + text +
             "?></worksheet>"},
        {"docProps/custom.xml", head + "<Properties><p>" + text + "</p></Properties>"}};
    const QString workbookType = "[Content_Types].xml Types/Override @ContentType=application/vnd.openxmlformats-"
                                 "officedocument.spreadsheetml.";
    // What the copy changes: the workbook's type, the views and calculation it makes, the cell written.
    const QStringList added{workbookType + "sheet.main+xml",
                            "xl/workbook.xml workbook/bookViews/workbookView @activeTab=0",
                            "xl/workbook.xml workbook/calcPr @fullCalcOnLoad=1",
                            "xl/worksheets/sheet1.xml worksheet/sheetViews/sheetView @tabSelected=1",
                            "xl/worksheets/sheet1.xml worksheet/sheetViews/sheetView @workbookViewId=0",
                            "xl/worksheets/sheet2.xml worksheet/sheetData/row/c @r=C5",
                            "xl/worksheets/sheet2.xml worksheet/sheetData/row/c/v #text=400"};
    const QStringList removed{workbookType + "template.main+xml"};
    for (const bool utf16 : {false, true}) {
        SCOPED_TRACE(utf16 ? "UTF-16" : "UTF-8");
        auto written = parts;
        if (utf16)
            for (auto &[name, xml] : written)
                xml = QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom)(
                    QString::fromUtf8(xml).replace("encoding=\"UTF-8\"", "encoding=\"UTF-16\""));
        const QString templateFile = dir.path() + (utf16 ? "/utf16.xltx" : "/utf8.xltx");
        testsupport::WritePackage(templateFile, written);
        excel::Application app;
        excel::Workbook &book = app.AddWorkbook(templateFile);
        EXPECT_EQ(book.Worksheets(2).Name().toStdString(), "Cut & Edge");
        book.Worksheets(2).SetValue(5, 3, 400);
        const auto page = ReadXlsx(app.Save("Order").value(0));
        const auto original = ReadXlsx(templateFile);
        ASSERT_EQ(page.parts.size(), original.parts.size());
        for (const auto &[name, bytes] : original.parts) {
            SCOPED_TRACE(name.toStdString());
            ASSERT_EQ(page.parts.count(name), 1u);
            if (name == "docProps/custom.xml") {
                EXPECT_EQ(page.parts.at(name), bytes);
                continue;
            }
            QStringList before = ReadEntries(bytes), after = ReadEntries(page.parts.at(name));
            for (QStringList *entries : {&before, &after})
                for (QString &entry : *entries)
                    entry.prepend(name + " ");
            QStringList gone = Missing(before, after), made = Missing(after, before);
            EXPECT_EQ(Missing(gone, removed).join('\n').toStdString(), "") << "not so in the page";
            EXPECT_EQ(Missing(made, added).join('\n').toStdString(), "") << "only in the page";
        }
    }
}

// Templates made to harm or damaged: a part that unpacks to more than the limit, parts that do
// together (both refused by their sizes, before they are read), elements nested 30,000 deep, a
// list of more sheets than the limit, a worksheet without cells, a formula other cells share
// written over, two sheets in one part, a worksheet that is not XML; what would cost the reader
// more than the part's size (an entity declared and used 1,000 times: in a part read, or behind
// an encoding the part declares, where it could not be seen before the reader; a tag of more
// attributes than the limit; a text or a sheet name longer than the limit), more parts or
// relationships than the limits, part names too long or given twice. Each is refused naming the
// template (and the part to blame), and no workbook file, whole or partial, is left behind; each
// case has a home of its own, so that one not refused tells of itself only.
TEST_F(ExcelTest, HostileTemplatesAreRefusedAndLeaveNoWorkbook)
{
    const QByteArray deep = QByteArray("<ext>").repeated(30000) + QByteArray("</ext>").repeated(30000);
    testsupport::TemplateXml bomb, together, deepSheet, deepWorkbook, manySheets, noCells, shared, onePart, notXml;
    testsupport::TemplateXml entity, declared, attributes, text, sheetName, parts, relationships,
        longName, namesAlike, twice;
    const QByteArray main = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
    const QByteArray laughs = R"(<!DOCTYPE worksheet [<!ENTITY e ")" + QByteArray(4000, 'x') + R"(">]>)";
    const QByteArray inCell = R"(<sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>)";
    const QByteArray laughing = laughs + "<worksheet " + main + ">" + inCell + QByteArray("&e;").repeated(1000) +
                                "</t></is></c></row></sheetData></worksheet>";
    entity.detailsPart = "<?xml version=\"1.0\"?>" + laughing;
    QStringEncoder ebcdic("IBM037");
    declared.detailsPart = R"(<?xml version="1.0" encoding="IBM037"?>)" + ebcdic(QString::fromUtf8(laughing));
    QByteArray many = R"(<row r="2")";
    for (int n = 0; n <= excel::MaxTemplateAttributes; ++n)
        many += " a" + QByteArray::number(n) + "='>='"; // (a value ends no tag)
    attributes.details = "<sheetData>" + many + "/></sheetData>";
    text.details = inCell + QByteArray(excel::MaxTemplateToken + 1, 'x') + "</t></is></c></row></sheetData>";
    sheetName.moreSheets = R"(<sheet name=")" + QByteArray(excel::MaxTemplateToken, 'x') + R"("/>)";
    for (int n = 7; n <= excel::MaxTemplateParts; ++n)
        parts.moreParts.emplace_back("xl/media/image" + QByteArray::number(n) + ".png", "");
    relationships.moreRelationships = QByteArray(R"(<Relationship Id="rId9" Type="image" Target="media/a.png"/>)")
                                          .repeated(excel::MaxTemplateRelationships - 2);
    const QByteArray longPart = "xl/media/" + QByteArray(excel::MaxTemplatePartName, 'n');
    longName.moreParts = {{longPart, ""}};
    namesAlike.moreParts = {{longPart + "1", "1"}, {longPart + "2", "2"}};
    twice.moreParts = {{"xl/media/image1.png", "1"}, {"xl/media/image1.png", "2"}};
    bomb.detailsBlanks = excel::MaxTemplatePartSize + 1;
    together.fillers = 3;
    together.fillerBlanks = excel::MaxTemplateSize / 3 + 1;
    deepSheet.details = "<sheetData/><extLst>" + deep + "</extLst>";
    deepWorkbook.workbookTail = "<extLst>" + deep + "</extLst>";
    manySheets.moreSheets = QByteArray("<sheet/>").repeated(excel::MaxTemplateSheets - 1);
    noCells.details = "";
    shared.details = R"(<sheetData><row r="1"><c r="C1"><f t="shared" ref="C1:C3" si="0">A1</f></c></row></sheetData>)";
    onePart.detailsTarget = "worksheets/sheet1.xml";
    notXml.details = R"(<sheetData><row r="1"></sheetData>)";
    using Kind = excel::TemplateError::Kind;
    const struct {
        const char *name;
        const testsupport::TemplateXml &xml;
        Kind kind;
        QString part;
        const char *reason;
    } cases[] = {{"bomb", bomb, Kind::TooLarge, "xl/worksheets/sheet2.xml", "unpacks to more than 64 MiB"},
                 {"together", together, Kind::TooLarge, "", "its parts unpack to more than 128 MiB together"},
                 {"deep sheet", deepSheet, Kind::TooDeep, "xl/worksheets/sheet2.xml", "more than 256 levels"},
                 {"deep workbook", deepWorkbook, Kind::TooDeep, "xl/workbook.xml", "more than 256 levels"},
                 {"many sheets", manySheets, Kind::Unusable, "", "it lists more than 4096 sheets"},
                 {"no cells", noCells, Kind::Unusable, "xl/worksheets/sheet2.xml", "has no cells part"},
                 {"shared formula", shared, Kind::Unusable, "", "its cell C1 holds a formula that other cells share"},
                 {"one part", onePart, Kind::Unusable, "", "its sheets \"Total\" and \"Details\" share one part"},
                 {"not XML", notXml, Kind::Unusable, "xl/worksheets/sheet2.xml",
                  "the part xl/worksheets/sheet2.xml is not readable XML"},
                 {"entity", entity, Kind::Unusable, "xl/worksheets/sheet2.xml", "declares a document type"},
                 {"declared", declared, Kind::Unusable, "xl/worksheets/sheet2.xml", "declares the encoding IBM037"},
                 {"attributes", attributes, Kind::Unusable, "xl/worksheets/sheet2.xml",
                  "has a tag of more than 256 attributes"},
                 {"text", text, Kind::Unusable, "xl/worksheets/sheet2.xml",
                  "holds a text or tag of more than 1048576 characters"},
                 {"sheet name", sheetName, Kind::Unusable, "xl/workbook.xml",
                  "holds a text or tag of more than 1048576 characters"},
                 {"parts", parts, Kind::Unusable, "", "it has more than 20480 parts"},
                 {"relationships", relationships, Kind::Unusable, "xl/_rels/workbook.xml.rels",
                  "holds more than 20480 relationships"},
                 {"long name", longName, Kind::Unusable, "", "is longer than 1023 bytes"},
                 {"names alike", namesAlike, Kind::Unusable, "", "is longer than 1023 bytes"},
                 {"twice", twice, Kind::Unusable, "xl/media/image1.png",
                  "it holds more than one part named xl/media/image1.png"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = dir.filePath(c.name);
        ASSERT_TRUE(QDir().mkpath(folder));
        const testsupport::ScopedHome caseHome(folder);
        const QString templateFile = folder + "/template.xltx";
        testsupport::WriteTemplate(templateFile, c.xml);
        excel::Application app;
        try {
            app.AddWorkbook(templateFile).Worksheets(2).SetValue(1, 3, 400);
            app.Save("Order");
            ADD_FAILURE() << "not refused";
        } catch (const excel::TemplateError &error) {
            EXPECT_EQ(error.WhatKind(), c.kind);
            EXPECT_EQ(error.Part(), c.part);
            EXPECT_TRUE(error.Reason().contains(c.reason)) << error.Reason().toStdString();
            EXPECT_EQ(error.FileName(), templateFile);
            EXPECT_TRUE(QString(error.what()).contains(templateFile)) << error.what();
        }
        EXPECT_EQ(QDir(caseHome.WorkbookFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
    }
}

// The parts a page takes as they are, which the XML reader is not given, are not looked at: they
// are copied byte for byte whatever they hold, a document type (as an SVG picture has one) and
// entities, an encoding of their own, or more attributes or a longer text than a part read may.
TEST_F(ExcelTest, PartsTakenAsTheyAreAreCopiedWhateverTheyHold)
{
    QByteArray shape = R"(<xml xmlns:v="urn:schemas-microsoft-com:vml"><v:shape)";
    for (int n = 0; n <= excel::MaxTemplateAttributes; ++n)
        shape += " a" + QByteArray::number(n) + "=\"\"";
    const QByteArray svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
                           "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                           "width=\"10\" height=\"10\"><rect width=\"10\" height=\"10\"/></svg>\n";
    const QByteArray laughs = R"(<!DOCTYPE x [<!ENTITY e ")" + QByteArray(4000, 'x') + R"(">]>)";
    testsupport::TemplateXml xml;
    xml.moreParts = {{"xl/media/blanks.bin", QByteArray(excel::MaxTemplateToken + 1, ' ')},
                     {"xl/drawings/vmlDrawing1.vml", "\r\n" + shape + "><br></v:shape></xml>"},
                     {"xl/printerSettings/printerSettings1.bin", QByteArray("\0\1<!DOCTYPE\xff", 12)},
                     {"xl/media/image1.svg", svg},
                     {"customXml/item1.xml", "<?xml version=\"1.0\"?>\n<!-- <x> -->" + laughs + "<x>&e;</x>"},
                     {"customXml/item2.xml", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><x>\xD0\xAB</x>"}};
    const QString templateFile = dir.path() + "/form.xltx";
    testsupport::WriteTemplate(templateFile, xml);
    excel::Application app;
    app.AddWorkbook(templateFile).Worksheets(2).SetValue(1, 3, 400);
    const auto page = ReadXlsx(app.Save("Order").value(0));
    for (const auto &[name, bytes] : xml.moreParts)
        EXPECT_EQ(page.parts.at(name), bytes) << name.toStdString();
}

// An export reads and checks its template once, however many workbooks it makes of it: a template
// changed after its first workbook is not read again for the next (its first check stands), and
// writing them refuses it, since what was found of it may no longer hold; the next export reads
// it anew.
TEST_F(ExcelTest, AnExportChecksItsTemplateOnce)
{
    const QString templateFile = dir.path() + "/form.xltx";
    testsupport::WriteTemplate(templateFile, {});
    excel::Application app;
    app.AddWorkbook(templateFile).Worksheets(2).SetValue(1, 3, 400);
    testsupport::TemplateXml damaged;
    damaged.detailsTarget = "worksheets/missing.xml";
    testsupport::WriteTemplate(templateFile, damaged);
    app.AddWorkbook(templateFile).Worksheets(2).SetValue(1, 3, 500);
    try {
        app.Save("Order");
        ADD_FAILURE() << "not refused";
    } catch (const excel::TemplateError &error) {
        EXPECT_EQ(error.Reason(), "it has changed while it was in use");
        EXPECT_EQ(error.FileName(), templateFile);
    }
    EXPECT_EQ(QDir(home.WorkbookFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_THROW(excel::Application().AddWorkbook(templateFile), excel::TemplateError);
}

// ---- templates as a current spreadsheet program saves them ----

// The parts of a template as a current spreadsheet program saves it (savedtemplate/), with
// elements and attributes of its later namespaces among those of the schema: xr:revisionPtr and
// an mc:AlternateContent before the workbook's views, one before the first sheet's views, x14ac
// and xr attributes, extension lists.
std::vector<std::pair<QString, QByteArray>> SavedTemplateParts()
{
    std::vector<std::pair<QString, QByteArray>> parts;
    const QDir folder(KORTELO_SAVED_TEMPLATE_DIR);
    QDirIterator files(folder.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            parts.emplace_back(folder.relativeFilePath(file.fileName()), file.readAll());
    }
    std::sort(parts.begin(), parts.end()); // "[Content_Types].xml" first
    return parts;
}

// The children of the root of a workbook or worksheet part that are in the schema's namespace,
// when they are not each once in the schema's order (the worksheet's conditional formats may
// repeat); empty when they are.
QString OutOfSchemaOrder(const QByteArray &xml)
{
    static const QStringList workbook{
        "fileVersion", "fileSharing", "workbookPr", "workbookProtection", "bookViews", "sheets", "functionGroups",
        "externalReferences", "definedNames", "calcPr", "oleSize", "customWorkbookViews", "pivotCaches",
        "smartTagPr", "smartTagTypes", "webPublishing", "fileRecoveryPr", "webPublishObjects", "extLst"};
    static const QStringList worksheet{
        "sheetPr", "dimension", "sheetViews", "sheetFormatPr", "cols", "sheetData", "sheetCalcPr",
        "sheetProtection", "protectedRanges", "scenarios", "autoFilter", "sortState", "dataConsolidate",
        "customSheetViews", "mergeCells", "phoneticPr", "conditionalFormatting", "dataValidations", "hyperlinks",
        "printOptions", "pageMargins", "pageSetup", "headerFooter", "rowBreaks", "colBreaks", "customProperties",
        "cellWatches", "ignoredErrors", "smartTags", "drawing", "legacyDrawing", "legacyDrawingHF", "picture",
        "oleObjects", "controls", "webPublishItems", "tableParts", "extLst"};
    QXmlStreamReader reader(xml);
    const QStringList *order = nullptr;
    QStringList children;
    bool inOrder = true;
    int depth = 0, last = -1;
    while (!reader.atEnd() && reader.readNext() != QXmlStreamReader::Invalid) {
        if (reader.isEndElement())
            --depth;
        if (!reader.isStartElement() || ++depth > 2)
            continue;
        if (depth == 1)
            order = reader.name() == QLatin1String("workbook") ? &workbook : &worksheet;
        else if (reader.namespaceUri() == QLatin1String("http://schemas.openxmlformats.org/spreadsheetml/2006/main")) {
            const int place = int(order->indexOf(reader.name().toString()));
            inOrder = inOrder && place >= 0 &&
                      (place > last || (place == last && reader.name() == QLatin1String("conditionalFormatting")));
            last = place;
            children << reader.name().toString();
        }
    }
    if (reader.hasError())
        return reader.errorString();
    return inOrder ? QString() : children.join(", ");
}

struct SavedTemplatePage {
    const char *name;
    QString file;
    int active;
};

// Pages written from the saved template into sheet "Details" (C1, H2), with the first sheet or
// the details shown, as saved and without the views and calculation properties a page then makes,
// and with the details sheet in UTF-16.
std::vector<SavedTemplatePage> SavedTemplatePages(const QString &folder)
{
    static const QRegularExpression views(R"(<(bookViews|sheetViews)>.*</\1>|<calcPr [^>]*/>)");
    const struct {
        const char *name;
        bool views, utf16;
        int active;
    } cases[] = {{"as saved, first sheet shown", true, false, 1},
                 {"as saved, details shown", true, false, 2},
                 {"without views, first sheet shown", false, false, 1},
                 {"without views, details shown", false, false, 2},
                 {"details in UTF-16", true, true, 2}};
    std::vector<SavedTemplatePage> pages;
    for (const auto &c : cases) {
        auto parts = SavedTemplateParts();
        for (auto &[name, xml] : parts) {
            QString text = QString::fromUtf8(xml);
            if (!c.views)
                text.remove(views);
            if (c.utf16 && name == "xl/worksheets/sheet2.xml")
                xml = QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom)(
                    text.replace("encoding=\"UTF-8\"", "encoding=\"UTF-16\""));
            else
                xml = text.toUtf8();
        }
        const QString templateFile = folder + "/" + c.name + ".xltx";
        testsupport::WritePackage(templateFile, parts);
        excel::Application app;
        excel::Workbook &book = app.AddWorkbook(templateFile);
        book.Worksheets(2).SetValue(1, 3, 400.5);
        book.Worksheets(2).SetValue(2, 8, QStringLiteral("Oak 16"));
        book.Activate(c.active);
        pages.push_back({c.name, app.Save("Order").value(0), c.active});
    }
    return pages;
}

// What the spreadsheet program reports as damage: two views, two calculation properties, or any
// of the schema's elements out of its place, also where a page makes those the template lacks.
TEST_F(ExcelTest, PagesOfASavedTemplateKeepTheSchemasOrder)
{
    for (const SavedTemplatePage &page : SavedTemplatePages(dir.path())) {
        SCOPED_TRACE(page.name);
        const auto read = ReadXlsx(page.file);
        for (const auto &[part, xml] : read.parts)
            if (part == "xl/workbook.xml" || part.startsWith("xl/worksheets/"))
                EXPECT_EQ(OutOfSchemaOrder(xml).toStdString(), "") << part.toStdString() << ": " << xml.toStdString();
        const QByteArray workbook = read.parts.at("xl/workbook.xml");
        for (const char *kept : {"<mc:AlternateContent", "<x15ac:absPath", "<xr:revisionPtr", "<extLst>"})
            EXPECT_EQ(workbook.count(kept), 1) << kept;
        EXPECT_EQ(workbook.count("<bookViews>"), 1);
        EXPECT_EQ(workbook.count("<calcPr "), 1);
        EXPECT_EQ(read.parts.at("xl/worksheets/sheet1.xml").count("<mc:AlternateContent"), 1);
        const QByteArray details = read.parts.at("xl/worksheets/sheet2.xml");
        for (const char *kept : {"x14ac:dyDescent=", "xr:uid=", "<x14:dataValidation "})
            EXPECT_TRUE(details.contains(kept)) << kept;
        EXPECT_EQ(read.activeSheet, page.active);
        ASSERT_EQ(read.sheets.size(), 2u);
        EXPECT_EQ(read.sheets[1].Value(1, 3), QVariant(400.5));
        EXPECT_EQ(read.sheets[1].Value(2, 8), QVariant("Oak 16"));
        EXPECT_EQ(read.sheets[1].At(1, 7)->formula, "C1*D1*E1/1000000");
    }
}

// What openpyxl, a reader we did not write, reads of each workbook: "<sheets>|<shown>|<Details
// C1>|<Details H2>"; no lines when no python3 here has openpyxl.
QStringList ReadWithOpenpyxl(const QStringList &workbooks)
{
    const char *script = "import sys, openpyxl\n"
                         "for name in sys.argv[1:]:\n"
                         "    book = openpyxl.load_workbook(name)\n"
                         "    details = book.worksheets[1]\n"
                         "    print('|'.join([','.join(book.sheetnames), book.active.title, repr(details['C1'].value),\n"
                         "                    str(details['H2'].value)]))\n";
    for (const QString &python : {QStandardPaths::findExecutable("python3"), QString("/usr/bin/python3")}) {
        QProcess run;
        run.start(python, QStringList{"-c", script} + workbooks);
        if (!run.waitForFinished(5 * 60 * 1000) || run.exitStatus() != QProcess::NormalExit)
            continue;
        if (run.exitCode() == 0)
            return QString::fromUtf8(run.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        EXPECT_TRUE(run.readAllStandardError().contains("No module named 'openpyxl'"))
            << "openpyxl cannot read the workbooks";
    }
    return {};
}

// LibreOffice and openpyxl read the pages of the saved template (each reader that is installed).
TEST_F(ExcelTest, ReadersWeDidNotWriteReadPagesOfASavedTemplate)
{
    const std::vector<SavedTemplatePage> pages = SavedTemplatePages(dir.path());
    QStringList files;
    for (const SavedTemplatePage &page : pages)
        files << page.file;
    const QStringList openpyxl = ReadWithOpenpyxl(files);
    if (!openpyxl.isEmpty()) {
        ASSERT_EQ(openpyxl.size(), files.size());
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const QString shown = pages[i].active == 1 ? "Total" : "Details";
            EXPECT_EQ(openpyxl[qsizetype(i)].toStdString(), ("Total,Details|" + shown + "|400.5|Oak 16").toStdString())
                << pages[i].name;
        }
    }
    const QString soffice = QStandardPaths::findExecutable("soffice");
    if (!soffice.isEmpty()) {
        const QString out = dir.path() + "/converted";
        ASSERT_NO_FATAL_FAILURE(ConvertWithLibreOffice(soffice, files, out));
        for (const SavedTemplatePage &page : pages) {
            SCOPED_TRACE(page.name);
            const auto read = ReadXlsx(out + "/" + QFileInfo(page.file).fileName());
            ASSERT_EQ(read.sheets.size(), 2u);
            EXPECT_EQ(read.sheets[0].Value(1, 1), QVariant("Cutting list"));
            EXPECT_EQ(read.sheets[1].Value(1, 3), QVariant(400.5));
            EXPECT_EQ(read.sheets[1].Value(2, 8), QVariant("Oak 16"));
            EXPECT_EQ(read.activeSheet, page.active);
        }
    }
    if (openpyxl.isEmpty() && soffice.isEmpty())
        GTEST_SKIP() << "Neither LibreOffice (soffice) nor openpyxl is installed";
}

// A workbook of our own with fractions and a stored formula result, shown as the statistics do.
QString FractionsBook()
{
    excel::Application app;
    excel::Worksheet &sheet = app.AddWorkbook().ActiveSheet();
    sheet.SetValue(1, 1, 500.25);
    sheet.SetValue(2, 1, 1.44);
    sheet.SetValue(3, 1, 2602.81);
    sheet.SetFormula(4, 1, "=sum(A1:A3)", 3104.5);
    return app.Save("Fractions").value(0);
}

// A user whose desktop writes a decimal comma gets the numbers written, in workbooks of our own
// and in pages of a template: as the file holds them and as LibreOffice, run in that locale too,
// reads and computes them.
TEST_F(ExcelTest, NumbersKeepTheirPointUnderADecimalComma)
{
    const testsupport::ScopedUserLocale russian("ru_RU.UTF-8");
    if (!russian.Available())
        GTEST_SKIP() << "The system has no ru_RU.UTF-8 locale";
    const QString book = FractionsBook();
    const auto read = ReadXlsx(book);
    ASSERT_EQ(read.sheets.size(), 1u);
    const QByteArray xml = read.parts.at(read.sheets[0].part);
    for (const char *value : {"<v>500.25</v>", "<v>1.44</v>", "<v>2602.81</v>", "<v>3104.5</v>"})
        EXPECT_TRUE(xml.contains(value)) << value << " in " << xml.toStdString();
    EXPECT_EQ(read.sheets[0].Rows(1), (std::vector<QVariantList>{{500.25}, {1.44}, {2602.81}, {"=SUM(A1:A3) -> 3104.5"}}));

    const QString soffice = QStandardPaths::findExecutable("soffice");
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: what it reads is not checked";
    const QString page = FormulaPage(dir.path());
    QProcessEnvironment russianUser = QProcessEnvironment::systemEnvironment();
    russianUser.insert("LC_ALL", "ru_RU.UTF-8");
    russianUser.insert("LANG", "ru_RU.UTF-8");
    const QString out = dir.path() + "/converted";
    ASSERT_NO_FATAL_FAILURE(ConvertWithLibreOffice(soffice, {book, page}, out, russianUser));
    const auto computedBook = ReadXlsx(out + "/" + QFileInfo(book).fileName());
    ASSERT_EQ(computedBook.sheets.size(), 1u);
    const struct {
        int row;
        double value;
    } cells[] = {{1, 500.25}, {2, 1.44}, {3, 2602.81}, {4, 3104.5}};
    for (const auto &c : cells)
        EXPECT_NEAR(computedBook.sheets[0].Value(c.row, 1).toDouble(), c.value, 1e-9) << "row " << c.row;
    const auto computedPage = ReadXlsx(out + "/" + QFileInfo(page).fileName());
    ASSERT_EQ(computedPage.sheets.size(), 2u);
    EXPECT_NEAR(computedPage.sheets[0].Value(1, 1).toDouble(), 4.05, 1e-9);
}

} // namespace
