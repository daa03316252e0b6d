// Imports of stand-in drawings that ask for each detail, answered through the program's own
// windows: the detail properties dialog, the "No band" form and the band picker.
#include "catalogs/wselectface.h"
#include "data/cadcolors.h"
#include "details/form2.h"
#include "details/importdialogs.h"
#include "details/wnopokr.h"
#include "importfixture.h"
#include "platform/vcl/dbgrid.h"
#include "support/windowscript.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

using namespace acad::fixtures;
using Keys = std::array<qint32, 5>;
using testsupport::WindowScript;

class ImportDialog : public ImportTest {
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        Settings.Napr.Dlg = true;
        SetImportWindows(&ImportDialogs());
        dataBase->ADOConnect.Execute(QStringLiteral("delete from TDetTypes"));
        dataBase->ADOConnect.Execute(QStringLiteral(
            "insert into TDetTypes (FName, FPokr0, FPokr1, FPokr2, FPokr3, FPokr4, FPlane, FNapr) values "
            "('Top', 0, 1, 1, 1, -1, 3, 0), ('Side', 0, -1, 1, 1, -1, 1, 2)"));
    }
    std::unique_ptr<tDan> Import()
    {
        auto list = std::make_unique<tDan>();
        list->FName = QStringLiteral("Kitchen");
        list->ImportFromDrawing();
        return list;
    }
    static void Click(QAbstractButton *button) { QTest::mouseClick(button, Qt::LeftButton); }
    // The user ticks or unticks a box.
    static void Tick(QCheckBox *box, bool on)
    {
        if (box->isChecked() != on)
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        EXPECT_EQ(box->isChecked(), on);
    }
    static std::vector<double> Lengths(const tDan &list)
    {
        std::vector<double> lengths;
        for (int i = 0; i < list.Count(); ++i)
            if (list.Det(i).FAmount > 0)
                lengths.push_back(list.Det(i).Fx);
        return lengths;
    }

    WindowScript script;
};

TEST_F(ImportDialog, NextBackSkipAndInterrupt)
{
    for (double length : {800, 700, 600, 500, 400})
        AddPanel(length, 300, 16, {0, length * 2, 0});
    // The dialog shows the detail it stands at; what the user sees of Back and Skip.
    auto expect = [this](double length, bool backEnabled) {
        return [=](TForm2 &form) {
            EXPECT_EQ(form.ELen[0]->text(), QString::number(length));
            EXPECT_EQ(form.Button2->isEnabled(), backEnabled) << length;
            EXPECT_EQ(form.windowTitle(), "Detail properties");
        };
    };
    script.Then<TForm2>("Form2", [=](TForm2 &f) { expect(800, false)(f); Click(f.Button1); });
    script.Then<TForm2>("Form2", [=](TForm2 &f) { expect(700, true)(f); Click(f.Button1); });
    // Back at the third: the second's placement is taken back and the second is read again.
    script.Then<TForm2>("Form2", [=](TForm2 &f) { expect(600, true)(f); Click(f.Button2); });
    script.Then<TForm2>("Form2", [=](TForm2 &f) {
        expect(700, true)(f);
        Tick(f.CheckBox2, true);
        Click(f.Button1);
    });
    // "Skip a detail" stays ticked for the next detail until the user unticks it.
    script.Then<TForm2>("Form2", [=](TForm2 &f) {
        expect(600, true)(f);
        EXPECT_TRUE(f.CheckBox2->isChecked());
        Tick(f.CheckBox2, false);
        Click(f.Button1);
    });
    // Interrupting with Next still places the detail; the last solid is never read.
    script.Then<TForm2>("Form2", [=](TForm2 &f) {
        expect(500, true)(f);
        Tick(f.CheckBox1, true);
        Click(f.Button1);
    });
    const auto list = Import();
    EXPECT_EQ(Lengths(*list), (std::vector<double>{800, 600, 500}));
    EXPECT_EQ(script.shown.size(), 6);
    EXPECT_TRUE(dialogs->shown.isEmpty());
    list->SaveToDatabase();
    EXPECT_EQ(DetailRows(), 3);
}

TEST_F(ImportDialog, GrainTypeRulesAndLengths)
{
    Settings.Dettypes.Usepokr = true;
    const auto solid = AddPanel(600, 400, 16);
    script.Then<TForm2>("Form2", [](TForm2 &f) {
        EXPECT_EQ(f.RadioButton1->text(), "Along X axis");
        EXPECT_EQ(f.RadioButton2->text(), "Along Y axis");
        // The type's rules: main band 2 and secondary band 3 of the working record.
        QComboBox *types = f.TypeComboBox;
        ASSERT_EQ(types->itemText(0), "Top");
        types->setCurrentIndex(1);
        QTest::keyClick(types, Qt::Key_Up);
        for (int edge = 0; edge < 5; ++edge)
            EXPECT_EQ(BandList->FItems(f.EdgeBandPosition(edge)).FKey, (Keys{2, 3, 3, 3, 1})[std::size_t(edge)]);
        EXPECT_TRUE(f.RadioButton1->isChecked());
        // The grain along the width turns the detail.
        QTest::mouseClick(f.RadioButton2, Qt::LeftButton, {}, QPoint(6, f.RadioButton2->height() / 2));
        f.ELen[0]->setText(QStringLiteral("590.5"));
        Click(f.Button1);
        EXPECT_TRUE(f.isVisible());
        f.ELen[0]->setText(QStringLiteral("590"));
        Click(f.Button1);
    });
    const auto list = Import();
    EXPECT_EQ(dialogs->Texts(), QStringList{"Band length shall be an integer!"});
    ASSERT_EQ(list->Count(), 1);
    const tDet &d = list->Det(0);
    EXPECT_EQ(d.FPovorot, 1);
    EXPECT_EQ(d.Fx, 400);
    EXPECT_EQ(d.Fy, 600);
    EXPECT_EQ(d.FPokr, (Keys{2, 3, 3, 3, 1}));
    EXPECT_EQ(d.FPokrLen, (std::array<double, 5>{590, 600, 400, 400, 0}));
    EXPECT_EQ(d.FType, "Top");
    EXPECT_EQ(XData(*solid, "Qarix", 1000), "2;3;3;3;1;Top;Kitchen;");
}

TEST_F(ImportDialog, UnknownColourShowsTheNoBandFormThenThePicker)
{
    Settings.Pok.Ispokrbycolor = true;
    for (double y : {0, 1000}) {
        const auto solid = AddPanel(600 + y / 10, 400, 16, {0, y, 0});
        PaintSide(*solid, acad::kLowY, 200); // no band has colour 200
    }
    script.Then<TWNoPokr>("WNoPokr", [](TWNoPokr &form) {
        EXPECT_EQ(form.TorPanel0->text(), "200");
        EXPECT_EQ(form.TorPanel0->palette().color(QPalette::Window), CadColor(200));
        Click(form.Button1);
    });
    script.Then<TWSelectFace>("WSelectFace", [](TWSelectFace &picker) {
        // The user picks band 4 among all bands.
        db::Query &faces = FaceData->QFaces;
        int row = -1;
        for (int i = 0; i < faces.RecordCount(); ++i)
            if (faces.FieldByName("FKey").ValueAt(i).toInt() == 4)
                row = i;
        ASSERT_GE(row, 0);
        vcl::DBGrid *grid = picker.DBGrid1;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 1)).center());
        Click(picker.Button1);
    });
    // Both panels show band 4 on edge 0; the colour is asked for once.
    for (int i = 0; i < 2; ++i)
        script.Then<TForm2>("Form2", [](TForm2 &f) {
            EXPECT_EQ(BandList->FItems(f.EdgeBandPosition(0)).FKey, 4);
            Click(f.Button1);
        });
    const auto list = Import();
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->Det(0).FPokr, (Keys{4, 1, 1, 1, 1}));
    EXPECT_EQ(list->Det(1).FPokr, (Keys{4, 1, 1, 1, 1}));
    EXPECT_EQ(script.shown, (QStringList{"WNoPokr", "WSelectFace", "Form2", "Form2"}));
}

} // namespace
