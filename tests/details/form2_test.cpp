// The detail properties dialog driven through its own controls: what it shows of a detail, the
// edge buttons and colour panels, the detail types' band rules and grain, the close check, its
// results and steps, and a detail equal to the one before.
#include "data/cadcolors.h"
#include "details/form2.h"
#include "details/wnopokr.h"
#include "platform/vcl/dblookupcombo.h"
#include "importfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

[[maybe_unused]] static void PrintTo(const QPoint &point, std::ostream *os) { *os << point.x() << "," << point.y(); }

namespace {

using Keys = std::array<int, 5>;

class Form2Test : public ImportTest {
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        // Types in name order Door, Shelf, Side, Top. Rules: 0 main band, 1 secondary, -1 none.
        db::Connection &c = dataBase->ADOConnect;
        c.Execute(QStringLiteral("delete from TDetTypes"));
        c.Execute(QStringLiteral("insert into TDetTypes (FName, FPokr0, FPokr1, FPokr2, FPokr3, FPokr4, FPlane, FNapr) values "
                                 "('Top', 0, 1, 1, 1, -1, 3, 0), ('Side', 0, -1, 1, 1, -1, 1, 2), "
                                 "('Shelf', 0, -1, -1, -1, -1, 3, 1), ('Door', 0, 0, 0, 0, 0, 2, 2)"));
        BandList = std::make_unique<TPokrList>();
        FaceData->ReadFaceList(*BandList);
        ASSERT_EQ(BandList->FCount(), 5);
        form = std::make_unique<TForm2>();
        form->FillBandCombos(*BandList);
    }
    void TearDown() override
    {
        form.reset();
        ImportTest::TearDown();
    }

    int Position(int key) const { return BandList->IndexOfId(key); }
    Keys EdgeKeys() const
    {
        Keys keys{};
        for (int edge = 0; edge < 5; ++edge)
            keys[std::size_t(edge)] = BandList->FItems(form->EdgeBandPosition(edge)).FKey;
        return keys;
    }
    void SetEdgeKeys(const Keys &keys)
    {
        for (int edge = 0; edge < 5; ++edge)
            form->CBLenEdge[std::size_t(edge)]->setCurrentIndex(Position(keys[std::size_t(edge)]));
    }
    QStringList TypeItems() const
    {
        QStringList items;
        for (int i = 0; i < form->TypeComboBox->count(); ++i)
            items << form->TypeComboBox->itemText(i);
        return items;
    }
    // The user picks a type from the list with the keyboard.
    void ChooseType(const QString &name)
    {
        QComboBox *combo = form->TypeComboBox;
        const int target = combo->findText(name);
        ASSERT_GE(target, 0) << name.toStdString();
        combo->setCurrentIndex(target == 0 ? 1 : target - 1);
        QTest::keyClick(combo, target == 0 ? Qt::Key_Up : Qt::Key_Down);
        ASSERT_EQ(combo->currentIndex(), target);
    }
    // Shows the dialog modally; `user` works in it and must close it.
    int Run(const std::function<void()> &user)
    {
        bool ran = false;
        QTimer::singleShot(0, form.get(), [&] {
            ran = true;
            user();
            if (form->isVisible()) {
                ADD_FAILURE() << "the dialog stayed open";
                form->done(0);
            }
        });
        const int result = form->ShowModal();
        EXPECT_TRUE(ran);
        return result;
    }
    static tDet Detail(int ftip, double fx, double fy, Keys keys = {1, 1, 1, 1, 1},
                       std::array<double, 5> lengths = {600, 600, 400, 400, 0})
    {
        tDet d;
        d.Ftip = ftip;
        d.Fx = fx;
        d.Fy = fy;
        d.FPokr = keys;
        d.FPokrLen = lengths;
        return d;
    }

    std::unique_ptr<TForm2> form;
};

TEST_F(Form2Test, ShowsTheDetail)
{
    struct Case {
        int ftip;
        Keys keys;
        std::array<double, 5> lengths;
        QString type;
        QString layer;
        QString grain1, grain2;
        std::array<QString, 5> texts;
        QStringList types;
        int typeIndex;
    };
    const Case cases[] = {
        {1, {2, 3, 4, 5, 1}, {600.5, 601.5, 400, 400.4, 0}, "", "Walls", "Along Z axis", "Along Y axis",
         {"600", "602", "400", "400", "0"}, {"Side", "Door", "Shelf", "Top"}, -1},
        {2, {5, 1, 2, 1, 4}, {720, 720, 560, 560, 31.4}, "Top", "0", "Along Z axis", "Along X axis",
         {"720", "720", "560", "560", "31"}, {"Door", "Shelf", "Side", "Top"}, 3},
        {3, {1, 1, 1, 1, 1}, {580, 600, 380, 400, 2.5}, "Custom", "Doors", "Along X axis", "Along Y axis",
         {"580", "600", "380", "400", "2"}, {"Shelf", "Top", "Door", "Side"}, -1},
    };
    for (const Case &c : cases) {
        tDet d = Detail(c.ftip, 1000 + c.ftip, 500, c.keys, c.lengths);
        d.FType = c.type;
        d.FLayer = c.layer;
        form->SetCurrentDetail(&d);
        form->show();
        EXPECT_EQ(form->RadioButton1->text(), c.grain1);
        EXPECT_EQ(form->RadioButton2->text(), c.grain2);
        EXPECT_EQ(EdgeKeys(), c.keys);
        for (int edge = 0; edge < 5; ++edge)
            EXPECT_EQ(form->ELen[std::size_t(edge)]->text(), c.texts[std::size_t(edge)]) << edge;
        EXPECT_EQ(TypeItems(), c.types);
        EXPECT_EQ(form->TypeComboBox->currentIndex(), c.typeIndex);
        EXPECT_EQ(form->TypeText(), c.type);
        EXPECT_EQ(form->LayerLabel->text(), c.layer);
        EXPECT_EQ(form->CBLen->currentIndex(), Position(1));
        EXPECT_FALSE(form->Button2->isEnabled());
        form->hide();
    }

    // A band the list does not have shows what the list's lookup gives for a missing key.
    tDet unknown = Detail(3, 800, 300, {99, 2, 2, 2, 2});
    form->SetCurrentDetail(&unknown);
    form->show();
    EXPECT_EQ(form->EdgeBandPosition(0), BandList->IndexOfId(99));
    EXPECT_EQ(form->EdgeBandPosition(1), Position(2));
}

TEST_F(Form2Test, TheCurrentBandStartsAsNoBandWhereverItSortsInTheList)
{
    FaceData->FaceConnect.Execute(
        QStringLiteral("insert into TFaces (FName, FLineType, FCadColor, FHight, FPrice) values ('ABS 1mm', 1, 3, 1, 9)"));
    BandList = std::make_unique<TPokrList>();
    FaceData->ReadFaceList(*BandList);
    ASSERT_NE(Position(1), 0); // "ABS 1mm" comes before "No band"
    form = std::make_unique<TForm2>();
    form->FillBandCombos(*BandList);
    tDet d = Detail(3, 600, 400);
    form->SetCurrentDetail(&d);
    form->show();
    EXPECT_EQ(form->CBLen->currentIndex(), Position(1));
}

TEST_F(Form2Test, EdgeButtonsAndColourPanels)
{
    const int current = 2;
    const int last = BandList->FItems(BandList->FCount() - 1).FKey;
    struct Case {
        const char *what;
        Keys before;
        std::vector<const char *> clicks; // buttons, or panels by their names
        Keys after;
    };
    const Case cases[] = {
        {"red once", {1, 1, 1, 1, 1}, {"TbRed"}, {current, 1, 1, 1, 1}},
        {"red twice", {1, 1, 1, 1, 1}, {"TbRed", "TbRed"}, {1, 1, 1, 1, 1}},
        {"blue, green, fuchsia", {1, 1, 1, 1, 1}, {"TbBlue", "TbGreen", "TbFuchs"}, {1, current, current, current, 1}},
        {"pair toggles each edge", {current, 1, 1, 1, 1}, {"ToolButton6"}, {1, 1, 1, current, 1}},
        {"pairs", {1, 1, 1, 1, 1}, {"ToolButton7", "ToolButton8", "ToolButton10"}, {current, 1, 1, current, 1}},
        {"all five", {current, 4, 1, 1, 1}, {"ToolButton1"}, {1, current, current, current, current}},
        {"triples", {1, 1, 1, 1, 1}, {"ToolButton11", "ToolButton12"}, {1, current, current, 1, 1}},
        {"triples again", {1, 1, 1, 1, 1}, {"ToolButton13", "ToolButton14"}, {current, 1, 1, current, 1}},
        {"opposite pairs", {1, 1, 1, 1, 1}, {"ToolButton16", "ToolButton17"}, {current, current, current, current, 1}},
        {"four sides", {current, 1, 1, 1, 3}, {"ToolButton18"}, {1, current, current, current, 3}},
        {"cammed edge", {1, 1, 1, 1, 1}, {"TbLobzik"}, {1, 1, 1, 1, current}},
        {"clear all", {2, 3, 4, 5, 2}, {"ToolButton21"}, {1, 1, 1, 1, 1}},
        {"red panel once", {1, 1, 1, 1, 1}, {"TorPanel0"}, {current, 1, 1, 1, 1}},
        {"red panel twice: the last band", {1, 1, 1, 1, 1}, {"TorPanel0", "TorPanel0"}, {last, 1, 1, 1, 1}},
        {"panels of edges 1 to 4", {1, 1, 1, current, 1}, {"TorPanel1", "TorPanel2", "TorPanel4", "TorPanel5"},
         {1, current, current, last, current}},
    };
    tDet d = Detail(3, 600, 400);
    form->SetCurrentDetail(&d);
    form->show();
    form->CBLen->setCurrentIndex(Position(current));
    for (const Case &c : cases) {
        SetEdgeKeys(c.before);
        for (const char *name : c.clicks) {
            if (auto *button = form->findChild<QToolButton *>(QLatin1String(name)))
                QTest::mouseClick(button, Qt::LeftButton);
            else if (auto *panel = form->findChild<QFrame *>(QLatin1String(name)))
                QTest::mouseClick(panel, Qt::LeftButton);
            else
                FAIL() << name;
        }
        EXPECT_EQ(EdgeKeys(), c.after) << c.what;
    }
}

TEST_F(Form2Test, TypeRulesAndGrain)
{
    Settings.Dettypes.Usepokr = true;
    struct Case {
        int ftip;
        const char *type;
        bool secondGrain;
        Keys keys; // main band 2 and secondary band 3 of the working record
    };
    const Case cases[] = {
        {3, "Top", false, {2, 3, 3, 3, 1}},
        {3, "Shelf", true, {2, 1, 1, 1, 1}},
        {3, "Door", false, {2, 2, 2, 2, 2}}, // grain along Z is not offered for a flat panel
        {1, "Side", false, {2, 1, 3, 3, 1}},
        {1, "Shelf", true, {2, 1, 1, 1, 1}},
        {1, "Top", false, {2, 3, 3, 3, 1}},
        {2, "Door", false, {2, 2, 2, 2, 2}},
        {2, "Top", true, {2, 3, 3, 3, 1}},
        {2, "Shelf", false, {2, 1, 1, 1, 1}},
    };
    for (const Case &c : cases) {
        tDet d = Detail(c.ftip, 700 + c.ftip, 300, {5, 5, 5, 5, 5});
        form->SetCurrentDetail(&d);
        form->show();
        (c.secondGrain ? form->RadioButton1 : form->RadioButton2)->setChecked(true);
        ChooseType(QString::fromLatin1(c.type));
        EXPECT_EQ(EdgeKeys(), c.keys) << c.ftip << " " << c.type;
        EXPECT_EQ(form->RadioButton2->isChecked(), c.secondGrain) << c.ftip << " " << c.type;
        form->hide();
    }

    // An empty band in the working record is "No band", never key 0.
    dataBase->TmpDSP.Edit();
    dataBase->TmpDSP.FieldByName(QStringLiteral("FPokr1")).Clear();
    dataBase->TmpDSP.Post();
    tDet d = Detail(3, 900, 300, {5, 5, 5, 5, 5});
    form->SetCurrentDetail(&d);
    form->show();
    ChooseType(QStringLiteral("Top"));
    EXPECT_EQ(EdgeKeys(), (Keys{1, 3, 3, 3, 1}));
    form->hide();

    // Without band substitution by type, choosing a type changes nothing else.
    Settings.Dettypes.Usepokr = false;
    tDet plain = Detail(3, 950, 300, {5, 4, 5, 4, 5});
    form->SetCurrentDetail(&plain);
    form->show();
    form->RadioButton2->setChecked(true);
    ChooseType(QStringLiteral("Top"));
    EXPECT_EQ(EdgeKeys(), (Keys{5, 4, 5, 4, 5}));
    EXPECT_TRUE(form->RadioButton2->isChecked());
    EXPECT_EQ(form->TypeText(), "Top");
}

TEST_F(Form2Test, CloseCheck)
{
    tDet d = Detail(3, 600, 400);
    form->SetCurrentDetail(&d);

    // A length that is no whole number keeps the dialog open, with the focus on it.
    int result = Run([&] {
        form->ELen[0]->setText(QStringLiteral("12.5"));
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->focusWidget(), form->ELen[0]);
        form->ELen[0]->setText(QStringLiteral("12"));
        QTest::mouseClick(form->Button1, Qt::LeftButton);
    });
    EXPECT_EQ(result, TDetailDialog::GrainAlongLength);
    EXPECT_EQ(dialogs->Texts(), QStringList{"Band length shall be an integer!"});
    EXPECT_EQ(form->EdgeLengthText(0), "12");

    // One message per wrong field; Escape does not close it either.
    dialogs->shown.clear();
    result = Run([&] {
        form->ELen[1]->setText(QStringLiteral("x"));
        form->ELen[3]->clear();
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QTest::keyClick(form.get(), Qt::Key_Escape);
        EXPECT_TRUE(form->isVisible());
        // Skipping the detail closes it whatever the fields hold.
        form->CheckBox2->setChecked(true);
        QTest::mouseClick(form->Button1, Qt::LeftButton);
    });
    EXPECT_EQ(dialogs->Texts(), (QStringList{"Band length shall be an integer!", "Band length shall be an integer!"}));
    EXPECT_TRUE(form->SkipDetail());
    EXPECT_EQ(result, TDetailDialog::GrainAlongLength);

    // A detail type is required: interrupting alone does not close the dialog.
    dialogs->shown.clear();
    Settings.Dettype.Empty = true;
    form->CheckBox2->setChecked(false);
    form->ELen[1]->setText(QStringLiteral("600"));
    form->ELen[3]->setText(QStringLiteral("400"));
    tDet typed = Detail(3, 650, 400);
    form->SetCurrentDetail(&typed);
    result = Run([&] {
        form->TypeComboBox->setEditText(QString());
        form->CheckBox1->setChecked(true);
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(form->focusWidget() == form->TypeComboBox || form->focusWidget() == form->TypeComboBox->lineEdit());
        QTest::keyClicks(form->TypeComboBox->lineEdit(), QStringLiteral("Plinth"));
        QTest::mouseClick(form->Button1, Qt::LeftButton);
    });
    EXPECT_EQ(dialogs->Texts(), QStringList{"Select detail type!"});
    EXPECT_EQ(result, TDetailDialog::Interrupt);
    EXPECT_EQ(form->TypeText(), "Plinth");
}

// Every detail opens the dialog where the one before left it, also where the user moved it, so
// that "Next>>" stays under the mouse; details of other planes change its texts, not its place.
// (Placed anew, it went 40 pixels lower from the second on under a window manager, and back
// to the middle after the user had dragged it.)
TEST_F(Form2Test, OpensWhereItWas)
{
    tDet flat = Detail(3, 600, 400), upright = Detail(1, 716, 560), across = Detail(2, 568, 300);
    std::vector<QPoint> shown;
    const auto next = [&](tDet &detail, QPoint moveBy) {
        form->SetCurrentDetail(&detail);
        Run([&] {
            QTest::qWaitFor([&] { return form->frameGeometry() != form->geometry(); }, 1000); // in its frame
            shown.push_back(form->geometry().topLeft()); // where its buttons are
            // As a window manager moves it when the user drags its title bar.
            const QPoint dragged = form->windowHandle()->framePosition() + moveBy;
            form->windowHandle()->setFramePosition(dragged);
            QTest::qWaitFor([&] { return form->pos() == dragged; }, 1000);
            QTest::mouseClick(form->Button1, Qt::LeftButton);
        });
    };
    next(flat, {});
    next(upright, {37, -53});
    next(across, {});
    next(flat, {});
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[1], shown[0]);
    EXPECT_EQ(shown[2], shown[0] + QPoint(37, -53));
    EXPECT_EQ(shown[3], shown[2]);
}

TEST_F(Form2Test, ResultsStepsAndTheDetailBefore)
{
    tDet first = Detail(3, 600, 400, {2, 2, 1, 1, 1});
    form->SetCurrentDetail(&first);
    int result = Run([&] {
        EXPECT_FALSE(form->Button2->isEnabled());
        // The user's choices, kept for an equal detail that follows.
        form->CBLen->setCurrentIndex(Position(4));
        QTest::mouseClick(form->findChild<QToolButton *>(QStringLiteral("TbBlue")), Qt::LeftButton);
        form->ELen[3]->setText(QStringLiteral("390"));
        QTest::mouseClick(form->Button1, Qt::LeftButton);
    });
    EXPECT_EQ(result, TDetailDialog::GrainAlongLength);
    EXPECT_EQ(form->Step(), 1);
    EXPECT_EQ(form->DetailIndex(), 1);

    // Same sizes and lengths, other bands from the drawing: the dialog shows what it showed.
    tDet equal = Detail(3, 600, 400, {5, 5, 5, 5, 5});
    form->SetCurrentDetail(&equal);
    result = Run([&] {
        EXPECT_TRUE(form->Button2->isEnabled());
        EXPECT_EQ(EdgeKeys(), (Keys{2, 2, 1, 4, 1}));
        EXPECT_EQ(form->ELen[3]->text(), "390");
        QTest::mouseClick(form->RadioButton2, Qt::LeftButton, {}, QPoint(6, form->RadioButton2->height() / 2));
        QTest::mouseClick(form->Button1, Qt::LeftButton);
    });
    EXPECT_EQ(result, TDetailDialog::GrainAlongWidth);
    EXPECT_EQ(form->DetailIndex(), 2);

    // A type name from the drawing: filled from its own data.
    tDet typed = Detail(3, 600, 400, {5, 5, 5, 5, 5});
    typed.FType = QStringLiteral("Shelf");
    form->SetCurrentDetail(&typed);
    result = Run([&] {
        EXPECT_EQ(EdgeKeys(), (Keys{5, 5, 5, 5, 5}));
        EXPECT_EQ(form->ELen[3]->text(), "400");
        EXPECT_EQ(form->TypeText(), "Shelf");
        EXPECT_TRUE(form->RadioButton2->isChecked()); // the grain stays as the user left it
        QTest::mouseClick(form->Button2, Qt::LeftButton);
    });
    EXPECT_EQ(result, TDetailDialog::GrainAlongWidth);
    EXPECT_EQ(form->Step(), -1);
    EXPECT_EQ(form->DetailIndex(), 1);

    // Bands taken from face colours first: never counted as the detail before.
    Settings.Pok.Ispokrbycolor = true;
    Settings.Pkr.Priority = 1;
    tDet coloured = Detail(3, 600, 400, {3, 3, 3, 3, 3});
    form->SetCurrentDetail(&coloured);
    result = Run([&] {
        EXPECT_EQ(EdgeKeys(), (Keys{3, 3, 3, 3, 3}));
        form->CheckBox1->setChecked(true);
        QTest::mouseClick(form->Button2, Qt::LeftButton);
    });
    EXPECT_EQ(result, TDetailDialog::Interrupt);
    EXPECT_EQ(form->DetailIndex(), 0);

    // The material chosen is posted to the working record, for the import and the next run.
    tDet next = Detail(3, 500, 400);
    form->SetCurrentDetail(&next);
    Run([&] {
        form->CheckBox1->setChecked(false);
        EXPECT_TRUE(form->DBLookupComboBox1->SelectKey(2));
        QTest::mouseClick(form->Button1, Qt::LeftButton);
    });
    EXPECT_EQ(dataBase->TmpDSP.State(), db::DataSetState::Browse);
    EXPECT_EQ(dataBase->TmpDSP.FieldByName(QStringLiteral("FDSP")).AsInteger(), 2);
}

} // namespace

namespace {

TEST(NoBandForm, ShowsTheColourAndItsNumber)
{
    struct Case {
        int index;
        QColor colour;
    };
    // The colour table's screen colours, and for 250..255, which it leaves out, greys.
    const Case cases[] = {{1, CadColor(1)}, {200, CadColor(200)}, {249, CadColor(249)},
                          {250, QColor(51, 51, 51)}, {255, QColor(255, 255, 255)}};
    TWNoPokr form;
    for (const Case &c : cases) {
        form.ColorIndex = c.index;
        form.show();
        EXPECT_EQ(form.TorPanel0->palette().color(QPalette::Window), c.colour) << c.index;
        EXPECT_EQ(form.TorPanel0->text(), QString::number(c.index));
        form.hide();
    }
    EXPECT_EQ(form.windowTitle(), "No band");
}

} // namespace
