// "Import from AutoCAD" and "Import more" from the main window's menus, on a stand-in drawing of
// a small cabinet, with the program's own dialogs answered as a user would.
#include "details/form2.h"
#include "platform/acad/application.h"
#include "platform/acad/commandline.h"
#include "platform/acad/document.h"
#include "platform/acad/fixtures.h"
#include "platform/acad/scriptedinteraction.h"
#include "platform/vcl/dbgrid.h"
#include "platform/vcl/dblookupcombo.h"
#include "platform/win/clock.h"
#include "programfixture.h"
#include "support/gridcheck.h"
#include "support/windowscript.h"
#include "ui/wsettypepokr.h"

#include <QPushButton>
#include <QTest>

// GoogleTest finds PrintTo through the namespace of the argument's type, and QString lives in the
// global one, so this stands outside the unnamed namespace. With it a failed comparison shows
// readable text.
static void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

namespace {

using namespace acad::fixtures;
using testsupport::WindowScript;

// The program is started on an order with one article, so that a test just draws panels, sets the
// import options and runs a menu command. The results are read from the details grid, and dialogs
// are answered by handlers queued in `script` beforehand.
class ImportCommands : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        // Installed before the program starts, so that waiting for the drawing program advances
        // this clock and takes no real time.
        win::SetClock(&clock);
        acad::InstallCommandLine(*running.app);
        acad::InstallScriptedUser(*running.app);
        const QString support = dir.path() + QStringLiteral("/support");
        QDir().mkpath(support);
        running->SetSupportPath(support);
        Install();
        Prepare({"insert into TUnits (FKey, FZakaz, FName, FAmount, UID) values (1, 2, 'Cabinet', 1, 0)"});
        Start();
        // Imports go into the current article, so the set-up stops here if the new one is not the
        // current row.
        ASSERT_EQ(DataBase->TUnits.FieldByName("FName").AsString(), "Cabinet");
        // The panels are drawn without band strings, so their bands have to come from the colours
        // of their faces.
        Settings.Pok.Ispokrbycolor = true;
    }
    void TearDown() override
    {
        // The program is taken down while the clock is still installed. Afterwards the global
        // pointer is cleared, because the clock is a member and dies with the fixture.
        ProgramFixture::TearDown();
        win::SetClock(nullptr);
    }

    acad::Block &Model() const { return running->ActiveDocument()->ModelSpace(); }
    void Add(const acad::Shape &shape, const ax::Point3 &corner) { Model().AddSolid(MovedTo(shape, corner)); }

    // 800 wide, 720 high and 560 deep: two sides, top and bottom, a shelf, a thin back and a
    // door with one rounded corner and painted edges.
    void DrawCabinet()
    {
        // The measures fit together: the second side starts at 800 - 16 = 784, the parts between
        // the sides are 800 - 2 * 16 = 768 long, and the top lies at 720 - 16 = 704. Equal parts
        // are meant to fall into one row with quantity 2.
        Add(Upright(Box(720, 560, 16), Axis::X), {0, 0, 0});
        Add(Upright(Box(720, 560, 16), Axis::X), {784, 0, 0});
        Add(Box(768, 560, 16), {16, 0, 0});
        Add(Box(768, 560, 16), {16, 0, 704});
        Add(Box(768, 540, 16), {16, 20, 300});
        Add(Upright(Box(720, 800, 6), Axis::Y), {0, 560, 0});
        // 18 thick from y = -20, the door ends at y = -2 and so clears the sides by 2.
        auto door = Model().AddSolid(MovedTo(Upright(RoundedPanel(716, 396, 18, 20, kLowXLowY), Axis::Y), {2, -20, 2}));
        PaintSide(*door, acad::kLowX, 1);  // band 2
        PaintSide(*door, acad::kHighX, 3); // band 3
        PaintSide(*door, acad::kLowZ, 5);  // band 4
        PaintSide(*door, acad::kHighZ, 5);
    }

    // The details grid as the user sees it: number, length, width, quantity, thickness, the band
    // names of edges 0..4 and the band lengths.
    static QStringList GridRows()
    {
        // Columns are joined by a space, and band names contain spaces too. Splitting a row with
        // section(' ', n) is therefore reliable just for the five numbers before the first band
        // name.
        return testsupport::RowTexts(*Form1->DBGrid3,
                                     {"FNum", "Fx", "Fy", "FAmount", "Fh", "Pokr0Name", "Pokr1Name", "Pokr2Name",
                                      "Pokr3Name", "Pokr4Name", "FPokrLen0", "FPokrLen1", "FPokrLen2", "FPokrLen3",
                                      "FPokrLen4"},
                                     u' ');
    }

    win::ManualClock clock;
    acad::RunningApplication running;
    WindowScript script;
};

// Seven solids give five rows, as the sides and the top and bottom pair up. In the door's row the
// corner of radius 20 shortens two edges, 716 - 20 = 696 and 396 - 20 = 376, and is itself edge 4
// with a quarter circle of 3.14 * 20 / 2, about 31. It is not painted, hence "No band".
const QStringList cabinetRows{
    "1 768 560 2 16 No band No band No band No band No band 768 768 560 560 0",
    "2 768 540 1 16 No band No band No band No band No band 768 768 540 540 0",
    "3 720 560 2 16 No band No band No band No band No band 720 720 560 560 0",
    "4 716 396 1 18 PVC 2mm PVC PVC 1mm PVC 1mm No band 696 716 376 396 31",
    "5 720 800 1 6 No band No band No band No band No band 720 720 800 800 0",
};

// Importing twice shows the difference between the two commands: the first fills the empty
// article, the second appends.
TEST_F(ImportCommands, CabinetIntoANewArticleThenImportMore)
{
    DrawCabinet();
    Settings.Napr.Dlg = false;
    RunCommand(&TForm1::N3Click, TPlace::DataMenu);
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->Texts().join('|').toStdString();
    EXPECT_EQ(GridRows(), cabinetRows);
    const QString path = QDir(qEnvironmentVariable("KORTELO_BUILD_DIR")).filePath("import_mainwindow.png");
    EXPECT_TRUE(Form1->grab().save(path)) << path.toStdString();

    // "Import more" keeps the stored rows and their numbers and adds the drawing again after them.
    RunCommand(&TForm1::N17Click);
    const QStringList rows = GridRows();
    ASSERT_EQ(rows.size(), 10);
    EXPECT_EQ(rows.mid(0, 5), cabinetRows);
    // section(' ', 1) cuts off the row number, so "6 768 560 ..." is compared with "1 768 560 ..."
    // from the first column after it.
    for (int i = 5; i < 10; ++i)
        EXPECT_EQ(rows[i].section(' ', 1), cabinetRows[i - 5].section(' ', 1)) << i;
    EXPECT_EQ(rows[9].section(' ', 0, 0), "10");
}

// Band substitution by detail type: the type says for each edge which of two bands it takes, and
// the user picks those two bands once per import.
TEST_F(ImportCommands, AskingPerDetailWithSubstitutedBands)
{
    Add(Box(768, 560, 16), {16, 0, 0});
    Add(Box(768, 540, 16), {16, 20, 300});
    Settings.Napr.Dlg = true;
    Settings.Dettypes.Usepokr = true;
    // In the edge columns 0 stands for the band of the first box, 1 for that of the second and -1
    // for none. With keys 4 and 5 picked below, 0, 1, 1, 1, -1 gives PVC 1mm, three times PVC
    // Alder and No band.
    Prepare({"insert into TDetTypes (FName, FPokr0, FPokr1, FPokr2, FPokr3, FPokr4, FPlane, FNapr) "
             "values ('Carcass', 0, 1, 1, 1, -1, 3, 0)"});

    // The band substitution dialog comes first, while the main window is still there.
    script.Then<TWSetTypePokr>("WSetTypePokr", [](TWSetTypePokr &form) {
        EXPECT_TRUE(Form1->isVisible());
        EXPECT_TRUE(form.DBLookupComboBox1->SelectKey(4));
        EXPECT_TRUE(form.DBLookupComboBox2->SelectKey(5));
        QTest::mouseClick(form.Button1, Qt::LeftButton);
    });
    script.Then<TForm2>("Form2", [](TForm2 &form) {
        EXPECT_FALSE(Form1->isVisible());
        QComboBox *types = form.TypeComboBox;
        const int carcass = types->findText("Carcass");
        // The entry before the type is selected first and then left with the Down key, so the
        // change reaches the window as user input. This needs an entry in front of it, hence an
        // index above 0.
        ASSERT_GT(carcass, 0);
        types->setCurrentIndex(carcass - 1);
        QTest::keyClick(types, Qt::Key_Down);
        EXPECT_EQ(form.TypeText(), "Carcass");
        const QString path = QDir(qEnvironmentVariable("KORTELO_BUILD_DIR")).filePath("import_form2.png");
        EXPECT_TRUE(form.grab().save(path)) << path.toStdString();
        QTest::mouseClick(form.Button1, Qt::LeftButton);
    });
    // The second detail is accepted without choosing a type, so it gets no substituted bands.
    script.Then<TForm2>("Form2", [](TForm2 &form) { QTest::mouseClick(form.Button1, Qt::LeftButton); });
    RunCommand(&TForm1::N3Click, TPlace::DataMenu);
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_EQ(GridRows(), (QStringList{"1 768 560 1 16 PVC 1mm PVC Alder PVC Alder PVC Alder No band 768 768 560 560 0",
                                       "2 768 540 1 16 No band No band No band No band No band 768 768 540 540 0"}));
    // Read again from the database, to show that the band picked in the first box was stored and
    // not just used for this import.
    DataBase->TmpDSP.Refresh();
    EXPECT_EQ(DataBase->TmpDSP.FieldByName("FPokr1").AsInteger(), 4);

    // Asking per detail without substitution by type: no substitution dialog.
    Settings.Dettypes.Usepokr = false;
    for (int i = 0; i < 2; ++i)
        script.Then<TForm2>("Form2", [](TForm2 &form) { QTest::mouseClick(form.Button1, Qt::LeftButton); });
    RunCommand(&TForm1::N3Click, TPlace::CadMenu);
    // Still 1 from the first import. The two handlers queued above cover one window for each of
    // the two panels.
    EXPECT_EQ(script.shown.count("WSetTypePokr"), 1);
}

// The parts build on each other: the import into order 2 supplies the rows that the later failures
// must leave alone.
TEST_F(ImportCommands, NoArticleNoAutocadAndABrokenImport)
{
    DrawCabinet();
    Settings.Napr.Dlg = false;

    // An order without articles: only the message.
    Prepare({"insert into TZakaz (FKey, FNum, FClient) values (3, '2', 'Empty')"});
    // The order was inserted through another connection, so the open table has to be read again
    // before Locate can find it.
    DataBase->TZakaz.Refresh();
    ASSERT_TRUE(DataBase->TZakaz.Locate("FKey", 3));
    RunCommand(&TForm1::N3Click, TPlace::DataMenu);
    EXPECT_EQ(dialogs->Texts(), QStringList{"At first create a new article by pressing the button \"+\""});
    EXPECT_TRUE(Form1->isVisible());
    // "Import more" there does nothing: no article to add to, and the drawing stays untouched.
    dialogs->shown.clear();
    RunCommand(&TForm1::N17Click);
    EXPECT_TRUE(dialogs->shown.isEmpty());
    EXPECT_TRUE(running->ActiveDocument()->SentCommands().isEmpty());
    EXPECT_EQ(DataBase->TUnits.RecordCount(), 0);
    ASSERT_TRUE(DataBase->TZakaz.Locate("FKey", 2));
    RunCommand(&TForm1::N3Click, TPlace::DataMenu);
    ASSERT_EQ(GridRows(), cabinetRows);

    // AutoCAD not running: its message, the window back, the details as they were.
    dialogs->shown.clear();
    running->Revoke();
    // Run while the drawing program can't be found; it is registered again right after, because
    // the loop below needs it.
    RunCommand(&TForm1::N3Click, TPlace::DataMenu);
    running->Register();
    EXPECT_EQ(dialogs->Texts(), QStringList{"Cannot find AutoCAD that has been already started!!!"});
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_EQ(GridRows(), cabinetRows);

    // An AutoCAD failure half way: the user is asked before the stored rows are replaced.
    for (bool yes : {false, true}) {
        dialogs->shown.clear();
        dialogs->Answer(yes);
        running->InjectFailure("3DSolid.Layer", 4, "Injected");
        RunCommand(&TForm1::N3Click, TPlace::DataMenu);
        running->ClearInjectedFailures();
        ASSERT_EQ(dialogs->Texts().size(), 2);
        EXPECT_EQ(dialogs->Texts()[0], "Errors than access to AutoCAD!!!");
        EXPECT_TRUE(dialogs->Texts()[1].startsWith("The import was broken off by an AutoCAD error"));
        // The fourth layer read fails, so three solids got through. Two of them make up the first
        // row with quantity 2 and the third is the second row, which is what "yes" stores.
        EXPECT_EQ(GridRows(), yes ? cabinetRows.mid(0, 2) : cabinetRows) << yes;
    }
}

// The edit is left unposted on purpose. "Import more" has to save it before adding rows, and the
// new row must have its own quantity of 1.
TEST_F(ImportCommands, ImportMoreKeepsAPendingDetailEdit)
{
    Add(Box(768, 560, 16), {16, 0, 0});
    Settings.Napr.Dlg = false;
    RunCommand(&TForm1::N3Click, TPlace::DataMenu);
    ASSERT_EQ(GridRows().size(), 1);
    db::Table &details = DataBase->TDetails;
    details.Edit();
    details.FieldByName("FAmount").SetAsInteger(3);
    RunCommand(&TForm1::N17Click);
    const QStringList rows = GridRows();
    ASSERT_EQ(rows.size(), 2);
    // Field 3, counted from 0, is the quantity: "1 768 560 3 16 ..." gives "3".
    EXPECT_EQ(rows[0].section(' ', 3, 3), "3");
    EXPECT_EQ(rows[1].section(' ', 3, 3), "1");
}

} // namespace
