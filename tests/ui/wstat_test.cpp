// The statistics window's totals: computed afresh each time it is shown, back on the first row.
#include "ui/wstat.h"
#include "uifixture.h"

#include <QLabel>
#include <QTest>

namespace {

TEST(StatWindowTotals, SumOfSumsWithoutAnOpenDataSetIsZero)
{
    db::DataSource none;
    EXPECT_EQ(SumOfSums(none), 0);
}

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
        dataBase->SKromka.SetDataSet(nullptr);
        dataBase->SDsp.SetDataSet(nullptr);
        UiTest::TearDown();
    }
    void OpenWithBandPrice(double price)
    {
        faceData->FaceConnect.Execute(QStringLiteral("update TFaces set FPrice = %1 where FKey = 2").arg(price));
        const int unit = dataBase->TUnits.FieldByName(QStringLiteral("FKey")).AsInteger();
        for (db::Query *query : {&dataBase->VUKromka, &dataBase->VUDSP}) {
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
    for (const auto &[price, total] : {std::pair{5.0, "Total sum: 5.00"}, std::pair{7.25, "Total sum: 7.25"}}) {
        OpenWithBandPrice(price);
        dataBase->VUKromka.Last();
        RunModal(*form, [&] {
            EXPECT_EQ(form->LSKromka->text(), QString::fromLatin1(total));
            EXPECT_EQ(dataBase->VUKromka.RecNo(), 1); // back on the first row
            QTest::keyClick(form.get(), Qt::Key_Escape);
        });
    }
}

} // namespace
