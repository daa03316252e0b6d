// The statistics window's totals: computed afresh each time it is shown, back on the first row.
#include "platform/excel/excel.h"
#include "support/environment.h"
#include "support/locales.h"
#include "support/xlsxreader.h"
#include "ui/wstat.h"
#include "uifixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// A data source with no data set attached must give zero rather than fail.
TEST(StatWindowTotals, SumOfSumsWithoutAnOpenDataSetIsZero)
{
    db::DataSource none;
    EXPECT_EQ(SumOfSums(none), 0);
}

// Prepares one detail with a single banded edge and keeps one window for the whole test, so that
// repeated shows act on the same object. OpenWithBandPrice() must run before the window is shown,
// since it fills the two queries and attaches them to the data sources.
class StatWindow : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // The fixture's detail: 1000 mm of band 2 on edge 0, nothing on the other bands.
        db::Table &details = dataBase->TDetails;
        details.Edit();
        details.FieldByName(QStringLiteral("FPokrLen0")).SetAsInteger(1000);
        for (int edge = 1; edge < 5; ++edge)
            details.FieldByName(QStringLiteral("FPokrLen%1").arg(edge)).SetAsInteger(0);
        details.Post();
        form = std::make_unique<TWStat>();
    }
    void TearDown() override
    {
        form.reset();
        // The sources let go of their data sets while the data modules still exist; the base class
        // drops those next.
        dataBase->SKromka.SetDataSet(nullptr);
        dataBase->SDsp.SetDataSet(nullptr);
        UiTest::TearDown();
    }
    void OpenWithBandPrice(double price)
    {
        // QString::arg writes the number with a point whatever the locale, so 7.25 stays valid
        // SQL.
        faceData->FaceConnect.Execute(QStringLiteral("update TFaces set FPrice = %1 where FKey = 2").arg(price));
        const int unit = dataBase->TUnits.FieldByName(QStringLiteral("FKey")).AsInteger();
        for (db::Query *query : {&dataBase->VUKromka, &dataBase->VUDSP}) {
            // The queries are closed and opened again so that their rows reflect the price just
            // written and the current unit.
            query->Close();
            query->SetParam(QStringLiteral("punit"), unit);
            query->Open();
        }
        dataBase->SKromka.SetDataSet(&dataBase->VUKromka);
        dataBase->SDsp.SetDataSet(&dataBase->VUDSP);
    }
    std::unique_ptr<TWStat> form;
};

TEST_F(StatWindow, TotalsAreRecomputedOnEveryShow)
{
    const testsupport::ScopedUserLocale c("C.UTF-8"); // money in C's format
    // The edge is 1000 mm, one running metre, so the total equals the price. The second pass shows
    // the same window again and fails if the first total was kept.
    for (const auto &[price, total] : {std::pair{5.0, "Total sum: 5.00"}, std::pair{7.25, "Total sum: 7.25"}}) {
        OpenWithBandPrice(price);
        // Moves off the first row where there are more, so that the check for row 1 tests the
        // window and not the freshly opened query.
        dataBase->VUKromka.Last();
        RunModal(*form, [&] {
            EXPECT_EQ(form->LSKromka->text(), QString::fromLatin1(total));
            EXPECT_EQ(dataBase->VUKromka.RecNo(), 1); // back on the first row
            QTest::keyClick(form.get(), Qt::Key_Escape);
        });
    }
}

} // namespace

namespace {

// The export writes what the window shows: a section only for a grid with rows, the grand total
// only under both; prices and sums rounded to cents with halves to even.
TEST_F(StatWindow, ExcelExportWritesTheSectionsShown)
{
    faceData->FaceConnect.Execute(QStringLiteral("update TFaces set FName = 'Edge' where FKey = 2"));
    faceData->FaceConnect.Execute(QStringLiteral("update TDSP set FName = 'Alder' where FKey = 1"));
    db::Table &details = dataBase->TDetails;
    details.Edit();
    // Edges 1 to 3 join edge 4 on number 1, which leaves "Edge" as the one line expected in the
    // band section.
    for (int edge = 1; edge < 4; ++edge)
        details.FieldByName(QStringLiteral("FPokr%1").arg(edge)).SetAsInteger(1);
    details.Post();
    // 0.125 is exact in binary, so this is a true tie: halves to even give 0.12, where rounding up
    // would give 0.13.
    OpenWithBandPrice(0.125); // 1 running metre: 0.125 rounds to 0.12

    const testsupport::ScopedHome home(dir.path());
    QStringList opened;
    // Records the file name instead of starting a program, and hands back the previous opener for
    // the end of the test.
    const excel::Opener previous = excel::SetOpener([&](const QString &file) {
        opened << file;
        return excel::Answered(true);
    });
    const QVariant e;
    const std::vector<QVariantList> bands{{e, e, "Band", e},
                                          {"Name", "Q-ty(r/m)", "Price 1r/m", "Sum"},
                                          {"Edge", 1.0, 0.12, 0.12},
                                          {e, e, "Total:", "=SUM(D3:D3) -> 0.12"}};
    // 600 x 400 mm of a 2750 x 1830 mm sheet costing 4529.25: 900 a square metre.
    const auto materials = [&](int first) {
        // The area is 0.6 x 0.4 = 0.24, and 0.24 x 900 = 216. The parameter is the sheet row of
        // the "Alder" line, which the sum formula has to name.
        return std::vector<QVariantList>{{e, e, "Material", e},
                                         {"Name", "Area(sq.m)", "Price 1sq.m", "Sum"},
                                         {"Alder", 0.24, 900.0, 216.0},
                                         {e, e, "Total:", QStringLiteral("=SUM(D%1:D%1) -> 216").arg(first)}};
    };
    // The bands take rows 1 to 4 and row 5 is blank, so the material line lands on row 8 and its
    // total on row 9. The grand total adds D4 and D9: 0.12 + 216 = 216.12.
    std::vector<QVariantList> both = bands;
    both.push_back({e, e, e, e});
    for (const QVariantList &row : materials(8))
        both.push_back(row);
    both.push_back({e, e, e, e});
    both.push_back({e, e, "Total:", "=D4+D9 -> 216.12"});
    // Without bands the blank row still comes first, which puts the material line on row 4.
    std::vector<QVariantList> materialsOnly{{e, e, e, e}};
    for (const QVariantList &row : materials(4))
        materialsOnly.push_back(row);

    db::DataSet *bandRows = dataBase->SKromka.GetDataSet();
    db::DataSet *materialRows = dataBase->SDsp.GetDataSet();
    // A null pointer marks a grid without rows; the loop replaces it with a query that is never
    // opened.
    const struct {
        db::DataSet *bands, *materials;
        std::vector<QVariantList> expected;
    } cases[] = {{bandRows, materialRows, both},
                 {bandRows, nullptr, bands},
                 {nullptr, materialRows, materialsOnly},
                 {nullptr, nullptr, {}}};
    db::Query nothing(dataBase->ADOConnect, QStringLiteral("nothing"));
    for (const auto &c : cases) {
        dataBase->SKromka.SetDataSet(c.bands ? c.bands : &nothing);
        dataBase->SDsp.SetDataSet(c.materials ? c.materials : &nothing);
        opened.clear();
        RunModal(*form, [&] {
            // Together the two clicks must export exactly once and close the window.
            form->Button2->click();
            form->Button1->click();
        });
        ASSERT_EQ(opened.size(), 1);
        const auto book = testsupport::ReadXlsx(opened[0]);
        EXPECT_EQ(book.sheets.at(0).Rows(4), c.expected);
    }
    // The unopened query is local to this test and is destroyed before TearDown runs, so the
    // sources must drop it here.
    dataBase->SKromka.SetDataSet(nullptr);
    dataBase->SDsp.SetDataSet(nullptr);
    EXPECT_EQ(dialogs->Texts(), QStringList());
    excel::SetOpener(previous);
}

} // namespace
