// The drawing output commands and the drawing wizard of the main window on a stand-in drawing.
#include "cad/xdata.h"
#include "details/wtodrawing.h"
#include "platform/acad/application.h"
#include "platform/acad/commandline.h"
#include "platform/acad/document.h"
#include "platform/acad/entities.h"
#include "platform/acad/fixtures.h"
#include "platform/acad/scriptedinteraction.h"
#include "platform/win/clock.h"
#include "drawingprogramfixture.h"
#include "support/windowscript.h"
#include "ui/wsetpokr.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <optional>

namespace {

using testsupport::WindowScript;

// Gives each test one article of two details in the running program and a drawing with the same
// article id and two solids, where solids[0] carries detail number 1 and solids[1] number 2.
class DrawingCommands : public DrawingProgramFixture {
protected:
    static constexpr int Uid = 7;

    void SetUp() override
    {
        DrawingProgramFixture::SetUp();
        Install();
        AddArticle({{1, 600, 400}, {2, 500, 300}});
        Prepare({QStringLiteral("update TUnits set UID=%1").arg(Uid)});
        Start();
        // The drawing number comes with the first connect's upgrade.
        Prepare({"update TDetails set FCadNum=FNum"});
        // Prepare changes the database behind the open table, so the table has to read its rows
        // again before the new FCadNum is seen.
        DataBase->TDetails.Refresh();
        SetDrawingArticleId(Uid, Doc().Ref());
        for (int number : {1, 2}) {
            auto solid = Doc().ModelSpace().AddSolid(acad::fixtures::Box(600, 400, 16));
            // Extended data by the usual AutoCAD group codes: 1001 names the application, 1071
            // holds the detail number as an integer and 1000 the text that BandString returns.
            solid->SetXData({{1001, XDataApp}, {1071, number}, {1000, QStringLiteral("1;1;1;1;1;Shelf;Cabinet;")}});
            solids.push_back(solid);
        }
    }
    qsizetype Sent() const { return Doc().SentCommands().size(); }
    // Takes a position in solids, not a detail number. The last text under code 1000 counts, and a
    // solid without one gives an empty string.
    QString BandString(int i) const
    {
        QString value;
        for (const acad::XDatum &datum : solids[std::size_t(i)]->XData(XDataApp))
            if (datum.code == 1000)
                value = datum.value.toString();
        return value;
    }

    std::vector<std::shared_ptr<acad::Solid3D>> solids;
    WindowScript script;
};

TEST_F(DrawingCommands, EachCommandWritesTheArticleIntoTheDrawing)
{
    RunCommand(&TForm1::N8Click, TPlace::CadMenu);
    ASSERT_FALSE(Doc().SentCommands().isEmpty()) << dialogs->Texts().join('|').toStdString();
    EXPECT_TRUE(Doc().SentCommands().last().text.startsWith("(rasstposall 1 1 \"Cabinet\""));
    QStringList texts;
    for (const acad::SentCommand &sent : Doc().SentCommands())
        texts << sent.text;
    EXPECT_TRUE(texts.contains("(setq qx_detlist (cons (cons 2 2) qx_detlist)) "));

    RunCommand(&TForm1::N16Click, TPlace::CadMenu);
    EXPECT_EQ(Doc().SentCommands().last().text, "(load \"vstpos9.fas\") (vivtext tt) ");

    // The scripted user's point must be queued first, because the command takes it while it runs.
    user->QueuePoint({0, 0, 0});
    RunCommand(&TForm1::N43Click, TPlace::DataMenu);
    std::shared_ptr<acad::Table> table;
    for (const auto &entity : Doc().ModelSpace().Entities())
        if (auto t = std::dynamic_pointer_cast<acad::Table>(entity))
            table = t;
    ASSERT_TRUE(table);
    EXPECT_EQ(table->CellText(0, 0), "Cabinet");
    EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->Texts().join('|').toStdString();
    EXPECT_TRUE(Form1->isVisible());
}

TEST_F(DrawingCommands, NothingWithoutDetailsAndTheMessageWithoutAutocad)
{
    Prepare({"delete from TDetails"});
    DataBase->TDetails.Refresh();
    ASSERT_TRUE(DataBase->TDetails.IsEmpty());
    RunCommand(&TForm1::N8Click, TPlace::DataMenu);
    RunCommand(&TForm1::N16Click, TPlace::DataMenu);
    RunCommand(&TForm1::N43Click, TPlace::CadMenu);
    RunCommand(&TForm1::ToolButton3Click, TPlace::DetailsMenu);
    RunCommand(&TForm1::ToolButton5Click, TPlace::DetailsMenu);
    RunCommand(&TForm1::N38Click, TPlace::CadMenu);
    RunCommand(&TForm1::N38Click, TPlace::DataMenu);
    RunCommand(&TForm1::ToolButton3Click, TPlace::DetailsBar);
    EXPECT_EQ(Sent(), 0);
    EXPECT_TRUE(dialogs->shown.isEmpty());
    EXPECT_TRUE(script.shown.isEmpty());

    Prepare({"insert into TDetails (FUnits, FNum, Fx, Fy, FAmount, FCadNum) values (1, 1, 600, 400, 1, 1)"});
    DataBase->TDetails.Refresh();
    // A detail is back by now, since with an empty table the command ends before it needs the
    // drawing program. After this reset Doc() must not be called: it reaches the document through
    // running.
    running.reset();
    RunCommand(&TForm1::N8Click, TPlace::DataMenu);
    EXPECT_EQ(dialogs->Texts(), QStringList{LoadStr(msg::ErrAcadNotFound)});
}

// Clearing Fx leaves an edit that cannot be stored. The command tries to store it first, so the
// drawing still holds just the two solids from SetUp and no command was sent.
TEST_F(DrawingCommands, RefusedPostEndsTheCommandBeforeTheDrawing)
{
    DataBase->TDetails.Edit();
    DataBase->TDetails.FieldByName("Fx").Clear();
    RunCommand(&TForm1::N43Click, TPlace::CadMenu);
    EXPECT_EQ(dialogs->Texts(), QStringList{LoadStr(msg::ErrEnterDetailLength)});
    EXPECT_EQ(Doc().ModelSpace().Entities().size(), 2);
    EXPECT_EQ(Sent(), 0);
    DataBase->TDetails.Cancel();
}

TEST_F(DrawingCommands, WizardStartsOnlyAfterThePendingEditIsStored)
{
    DataBase->TDetails.Edit();
    DataBase->TDetails.FieldByName("Fx").Clear();
    RunCommand(&TForm1::N38Click, TPlace::DataMenu);
    EXPECT_EQ(dialogs->Texts(), QStringList{LoadStr(msg::ErrEnterDetailLength)});
    EXPECT_EQ(Sent(), 0);
    // An empty list means that the wizard's window never opened; the check on Sent alone would not
    // show that.
    EXPECT_TRUE(script.shown.isEmpty());
    DataBase->TDetails.Cancel();
}

TEST_F(DrawingCommands, WizardReportsAFailingStepOnce)
{
    // Both boxes are made alike, so moving one by 100 puts the panels at different heights for the
    // wizard to move apart.
    solids[1]->Move({0, 0, 0}, {0, 0, 100});
    const auto moveOnly = [this] {
        script.Then<TWToDrawing>("WToDrawing", [](TWToDrawing &form) {
            form.CheckBox1->setChecked(true);
            form.CheckBox2->setChecked(false);
            form.CheckBox3->setChecked(false);
            form.Edit1->setText("10");
            QTest::mouseClick(form.Button2, Qt::LeftButton);
        });
    };
    moveOnly();
    (*running)->InjectFailure("3DSolid.Move", 1, "Injected failure");
    RunCommand(&TForm1::N38Click, TPlace::DataMenu);
    EXPECT_EQ(dialogs->Texts(), QStringList{"Injected failure"});
    // The undo group opened for the wizard's run is closed even though a step failed; a group left
    // open would show as a depth above 0.
    EXPECT_EQ(Doc().UndoDepth(), 0);
    EXPECT_EQ(Doc().UndoGroups(), 1);

    // The next run starts afresh and moves the panels apart.
    (*running)->ClearInjectedFailures();
    moveOnly();
    RunCommand(&TForm1::N38Click, TPlace::CadMenu);
    EXPECT_EQ(dialogs->Texts().size(), 1);
    EXPECT_EQ(solids[0]->Bounds().min[2], -20);
    // The lower sides started 100 apart and are now 120 - (-20) = 140 apart.
    EXPECT_EQ(solids[1]->Bounds().min[2], 120);
    EXPECT_EQ(Doc().UndoGroups(), 2);
    EXPECT_EQ(Doc().UndoDepth(), 0);
}

TEST_F(DrawingCommands, ShowDetailWaitsForEnterAndComesBack)
{
    DataBase->TDetails.Locate("FNum", 2);
    user->QueueEnter();
    RunCommand(&TForm1::ToolButton3Click, TPlace::DetailsBar);
    EXPECT_EQ(user->Prompts(), QStringList{LoadStr(msg::PromptPressEnter)});
    EXPECT_TRUE(dialogs->shown.isEmpty());
    EXPECT_TRUE(Form1->isVisible());
}

TEST_F(DrawingCommands, DetailBandsWriteOnlyWithOkAndTheCheckBox)
{
    // Only the last case writes, and it has to be last: the solid keeps its text between rounds,
    // and the first two expect it untouched. Writing replaces the first four numbers and leaves
    // the rest of the text alone.
    struct Case {
        bool ok, checked;
        QString expected;
    } cases[] = {
        {false, true, "1;1;1;1;1;Shelf;Cabinet;"},
        {true, false, "1;1;1;1;1;Shelf;Cabinet;"},
        {true, true, "2;3;4;5;1;Shelf;Cabinet;"},
    };
    for (const Case &c : cases) {
        script.Then<TWSetPokr>("WSetPokr", [c](TWSetPokr &form) {
            form.CheckBox1->setChecked(c.checked);
            QTest::mouseClick(c.ok ? form.Button1 : form.Button2, Qt::LeftButton);
        });
        RunCommand(&TForm1::ToolButton5Click, TPlace::DetailsBar);
        // Without this check the two cases that expect no change would also pass if the window
        // never opened.
        EXPECT_EQ(script.Pending(), 0);
        EXPECT_EQ(BandString(0), c.expected);
        EXPECT_EQ(BandString(1), "1;1;1;1;1;Shelf;Cabinet;");
    }
    EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->Texts().join('|').toStdString();
}

} // namespace
