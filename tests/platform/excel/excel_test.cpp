// The workbook stand-in: what it writes is what the spreadsheet program reads back.
#include "platform/excel/excel.h"
#include "support/xlsxreader.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using testsupport::ReadXlsx;

class ExcelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = excel::SetOpener([this](const QString &fileName) {
            opened.push_back(fileName);
            return openSucceeds;
        });
    }
    void TearDown() override
    {
        for (const QString &file : opened)
            QFile::remove(file);
        excel::SetOpener(previous_);
    }
    QStringList opened;
    bool openSucceeds = true;
    QTemporaryDir dir;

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
    const QStringList files = app.Show();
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
    ASSERT_EQ(app.Show().size(), 1);
    excel::Workbook &book = app.AddWorkbook(templateFile);
    book.Activate(2);
    book.ActiveSheet().SetValue(2, 3, QStringLiteral("x"));
    const QStringList files = app.Show();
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
    EXPECT_THROW(book.SaveAs(dir.path() + "/no/such/folder/a.xlsx"), excel::ExcelError);
    openSucceeds = false;
    EXPECT_THROW(app.Show(), excel::ExcelError);
}

} // namespace
