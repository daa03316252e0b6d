// Group banding, set group and "Paint edges" from the main window on a stand-in drawing, with the
// program's dialogs and the user in the drawing program answered as a user would.
#include "cad/wlocklayers.h"
#include "catalogs/wselectface.h"
#include "details/wgroupname.h"
#include "details/wsetgrouppokr.h"
#include "platform/acad/application.h"
#include "platform/acad/commandline.h"
#include "platform/acad/document.h"
#include "platform/acad/entities.h"
#include "platform/acad/fixtures.h"
#include "platform/acad/scriptedinteraction.h"
#include "platform/db/connection.h"
#include "platform/win/clock.h"
#include "drawingprogramfixture.h"
#include "support/windowscript.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <optional>

namespace {

using testsupport::WindowScript;

// A test draws into the model space, sets the pick-first selection or queues the user's answers,
// gives `script` a handler for the windows it expects, and then calls RunCommand. The queues must
// be filled first, because windows and prompts open while the command is still running. Afterwards
// script.Pending() and user->Remaining() at 0 show that the expected windows and prompts really
// came up.
class GroupCommands : public DrawingProgramFixture {
protected:
    void SetUp() override
    {
        // The order matters: Install() puts the database files in place, the changes to them
        // follow, and Start() comes last so that the program starts on the changed data. The
        // connection used for the update is closed before that.
        DrawingProgramFixture::SetUp();
        Install();
        // Band "PVC" (key 3) takes the colour 0, by layer.
        db::Connection faces(QStringLiteral("prepare faces"));
        faces.SetDatabaseName(facesPath);
        faces.Open();
        faces.Execute(QStringLiteral("update TFaces set FCadColor=0 where FKey=3"));
        faces.Close();
        Prepare({"insert into TUnits (FKey, FZakaz, FName, FAmount, UID) values (1, 2, 'Cabinet', 1, 0)"});
        Start();
        // With this off an import shows no dialog per detail; AfterPaintingTheNextImportWorks
        // relies on it, as it queues no answer for one.
        Settings.Napr.Dlg = false;
    }
    acad::Block &Model() const { return Doc().ModelSpace(); }
    void ClearModel() const
    {
        // Takes the first entity anew on each pass, since Remove changes the list that an iterator
        // would be walking. Tests that loop over cases share one drawing, and their entity counts
        // hold only if the previous case's entities are gone.
        while (!Model().Entities().isEmpty())
            Model().Remove(Model().Entities().first().get());
    }

    // A 600 x 400 x 16 panel lying flat with its box from `corner`, with a band string.
    std::shared_ptr<acad::Solid3D> Panel(const QString &bands, const ax::Point3 &corner = {0, 0, 0},
                                         const QString &layer = QStringLiteral("0"))
    {
        auto solid = Model().AddSolid(acad::fixtures::MovedTo(acad::fixtures::Box(600, 400, 16), corner));
        // Runs for "0" too and for a layer that an earlier panel already named, so adding an
        // existing layer has to be harmless.
        Doc().LayerTable().Add(layer);
        solid->SetLayer(layer);
        // Group code 1001 names the application that owns the data and 1000 carries a string. The
        // string holds five band keys for edges 0 to 4, then the detail's name, then the article's
        // name: "5;5;3;5;5;Side;Kitchen;" has key 3 on edge 2.
        solid->SetXData({{1001, QStringLiteral("Qarix")}, {1000, bands}});
        return solid;
    }

    // Returns the last 1000 string stored under the application, or an empty string if there is
    // none. Missing data and a stored empty string therefore look alike here; tests that must
    // prove nothing was written check XData(...).isEmpty() instead.
    static QString XText(const acad::Entity &entity, const QString &app)
    {
        QString value;
        for (const acad::XDatum &datum : entity.XData(app))
            if (datum.code == 1000)
                value = datum.value.toString();
        return value;
    }

    // Marks the commands the program waited for, so one comparison checks text, order and waiting:
    // a waited "_select " becomes "waited _select ", while "_resume " stays as it is.
    QStringList SentTexts() const
    {
        QStringList texts;
        for (const acad::SentCommand &sent : Doc().SentCommands())
            texts << (sent.waited ? QStringLiteral("waited ") : QString()) + sent.text;
        return texts;
    }

    // The main window is back: shown and the active window.
    static void ExpectMainWindowBack()
    {
        EXPECT_TRUE(Form1->isVisible());
        // Activation arrives through the event loop after the window is shown, so this waits up to
        // a second for it instead of testing the state at once.
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form1, 1000));
    }

    // Text for the failure output of checks that expect no message, so that a failing run names
    // the messages that did appear.
    std::string Messages() { return dialogs->Texts().join('|').toStdString(); }

    WindowScript script;
};

// Queues the answer and returns; the handler runs later, when the command opens the window. That
// is why the name is captured by copy and not by reference.
void TypeGroupName(WindowScript &script, const QString &name)
{
    script.Then<TWGroupName>("WGroupName", [name](TWGroupName &form) {
        form.groupEdit->setText(name);
        QTest::mouseClick(form.Button1, Qt::LeftButton);
    });
}

// Of the three entities drawn, a solid and a line are selected and a second solid is not. The name
// has to reach the selected solid alone: the line is passed over without a message, and the
// unselected solid stays without group data.
TEST_F(GroupCommands, SetGroupWritesTheNameIntoTheSelectedSolids)
{
    // Pick-first selection, the select prompt, and nothing selected at all.
    struct Case {
        const char *name;
        bool pickfirst;
        bool selectAtPrompt;
        QStringList sent;
        QStringList messages;
    } cases[] = {
        {"pick-first", true, false, {}, {}},
        {"prompt", false, true, {"waited _select ", "_resume "}, {}},
        {"nothing", false, false, {"waited _select "}, {LoadStr(msg::ErrSelectionEmpty)}},
    };
    for (const Case &c : cases) {
        // Adds the case's name to the failures reported below, as all cases run through the same
        // checks.
        SCOPED_TRACE(c.name);
        ClearModel();
        // Sent commands and messages pile up over the whole test, so both are emptied here;
        // otherwise a case would be compared with its predecessors' entries as well.
        Doc().ClearSentCommands();
        dialogs->shown.clear();
        auto solid = Panel(QStringLiteral("1;1;1;1;1;;;"));
        auto other = Panel(QStringLiteral("1;1;1;1;1;;;"), {0, 0, 100});
        auto line = Model().AddLine({0, 0, 0}, {100, 0, 0});
        const QStringList selected{solid->Handle(), line->Handle()};
        Doc().SetPickfirst(c.pickfirst ? selected : QStringList());
        // An empty queued selection is still an answer: the prompt opens and the user ends it with
        // nothing picked. In the pick-first case nothing is queued, because no prompt should come.
        if (!c.pickfirst)
            user->QueueSelection(c.selectAtPrompt ? selected : QStringList());
        // The blanks around the name are deliberate. The check below expects "  Upper cabinet "
        // back unchanged, so the command must not trim what it stores.
        TypeGroupName(script, QStringLiteral("  Upper cabinet "));

        RunCommand(&TForm1::ToolButton35Click);
        // Holds for the "nothing" case too: the name is asked for even though the command then
        // finds no selection.
        EXPECT_EQ(script.Pending(), 0);
        EXPECT_EQ(user->Remaining(), 0);
        // "_resume " follows "_select " only when the prompt gave a selection; with nothing picked
        // the command stops after the prompt and reports the empty selection.
        EXPECT_EQ(SentTexts(), c.sent);
        EXPECT_EQ(dialogs->Texts(), c.messages);
        const bool written = c.pickfirst || c.selectAtPrompt;
        EXPECT_EQ(XText(*solid, "Qarix_group"), written ? "  Upper cabinet " : "");
        EXPECT_TRUE(other->XData("Qarix_group").isEmpty());
        EXPECT_TRUE(line->XData("Qarix_group").isEmpty());
        ExpectMainWindowBack();
    }
}

// A name made of blanks counts as empty: Ok reports it and leaves the window open, and Cancel then
// ends the command.
TEST_F(GroupCommands, GroupNameStaysOpenWhileBlankAndCancelTouchesNothing)
{
    auto solid = Panel(QStringLiteral("1;1;1;1;1;;;"));
    Doc().SetPickfirst({solid->Handle()});
    (*running)->SetCallLogging(true);
    // Queued after call logging is switched on, while the panel and its selection were made before
    // that, so the log starts with the command itself.
    script.Then<TWGroupName>("WGroupName", [](TWGroupName &form) {
        form.groupEdit->setText(QStringLiteral("   "));
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        // Checked between the two clicks, since Cancel closes the window and a later check could
        // not tell which button had done it.
        EXPECT_TRUE(form.isVisible());
        QTest::mouseClick(form.Button2, Qt::LeftButton);
    });
    RunCommand(&TForm1::ToolButton35Click);
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_EQ(dialogs->Texts(), QStringList{LoadStr(msg::ErrGroupNameEmpty)});
    // An empty log proves that the name is settled before the program makes any call to the
    // drawing program, even to read the selection.
    EXPECT_TRUE((*running)->CallLog().isEmpty()) << (*running)->CallLog().join('|').toStdString();
    EXPECT_TRUE(solid->XData("Qarix_group").isEmpty());
    ExpectMainWindowBack();
}

// The main window has to return whether the command fails during a call or finds no drawing
// program at all. Both commands are run through both failures.
TEST_F(GroupCommands, MainWindowComesBackOnEveryPath)
{
    auto solid = Panel(QStringLiteral("1;1;1;1;1;;;"));
    Doc().SetPickfirst({solid->Handle()});
    struct Case {
        const char *name;
        bool acadRunning;
        QStringList messages;
    };
    const Case cases[] = {
        {"set group, injected failure", true, {LoadStr(msg::ErrAcadAccess)}},
        {"banding, injected failure", true, {LoadStr(msg::ErrAcadAccess)}},
        {"set group, no AutoCAD", false, {LoadStr(msg::ErrAcadNotFound)}},
        {"banding, no AutoCAD", false, {LoadStr(msg::ErrAcadNotFound)}},
    };
    // The order of the table carries meaning: even rows run set group and odd rows banding, and
    // the rows without AutoCAD come last because `running` is not set up again once it is reset.
    // The fourth row resets it a second time, which changes nothing.
    for (int i = 0; i < 4; ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        const bool setGroup = i % 2 == 0;
        dialogs->shown.clear();
        if (!c.acadRunning)
            running.reset();
        else
            (*running)->InjectFailure(QStringLiteral("PickfirstSelectionSet"), 1, QStringLiteral("Call was rejected"));
        // The name window is queued in the run without AutoCAD as well, and Pending() at 0 below
        // shows that it opens before the drawing program is looked for.
        if (setGroup) {
            TypeGroupName(script, QStringLiteral("Upper"));
            RunCommand(&TForm1::ToolButton35Click);
        } else {
            RunCommand(&TForm1::ToolButton26Click);
        }
        EXPECT_EQ(script.Pending(), 0);
        // The user sees the program's own message; the injected "Call was rejected" does not
        // appear in it.
        EXPECT_EQ(dialogs->Texts(), c.messages);
        ExpectMainWindowBack();
    }
}

// Three selections that leave nothing to band: no solid among the entities, nothing picked, and
// solids whose layer stays locked. The command must end with one message and an unchanged drawing,
// without reaching the bands window.
TEST_F(GroupCommands, BandingSelectionCases)
{
    // Not selected in any case, so its band string has to be the same at the end of the test.
    auto free = Panel(QStringLiteral("5;5;5;5;5;Shelf;Cabinet;"));
    auto locked = Panel(QStringLiteral("5;5;5;5;5;Shelf;Cabinet;"), {0, 0, 100}, QStringLiteral("Locked"));
    auto line = Model().AddLine({0, 0, 0}, {100, 0, 0});
    Doc().LayerTable().Find(QStringLiteral("Locked"))->SetLock(true);
    struct Case {
        const char *name;
        QStringList pickfirst;
        // Without a value no answer is queued, as no prompt is expected; an empty list queues a
        // prompt that ends with nothing picked.
        std::optional<QStringList> atPrompt;
        QStringList messages;
    } cases[] = {
        {"lines only", {line->Handle()}, std::nullopt, {LoadStr(msg::ErrSelectionEmpty)}},
        {"nothing at the prompt", {}, QStringList{}, {LoadStr(msg::ErrSelectionEmpty)}},
        {"all on locked layers", {locked->Handle(), line->Handle()}, std::nullopt,
         {LoadStr(msg::ErrAllSelectedLocked)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs->shown.clear();
        Doc().ClearSentCommands();
        Doc().SetPickfirst(c.pickfirst);
        if (c.atPrompt)
            user->QueueSelection(*c.atPrompt);
        // The layers window is expected just for the locked panel. In the other two cases the
        // command stops at the empty selection, and a queued handler would remain pending.
        if (!c.messages.contains(LoadStr(msg::ErrSelectionEmpty)))
            // The user keeps the layer locked.
            script.Then<TWLockLayers>("WLockLayers", [](TWLockLayers &form) {
                // A row left checked would have its layer unlocked on Ok, so each row is unchecked
                // first. With the layer still locked no selected solid can be banded.
                for (int row = 0; row < form.CheckListBox1->count(); ++row)
                    form.CheckListBox1->item(row)->setCheckState(Qt::Unchecked);
                QTest::mouseClick(form.Button1, Qt::LeftButton);
            });
        RunCommand(&TForm1::ToolButton26Click);
        EXPECT_EQ(script.Pending(), 0);
        EXPECT_EQ(user->Remaining(), 0);
        EXPECT_EQ(dialogs->Texts(), c.messages);
        // The prompt only when nothing was selected first.
        EXPECT_EQ(SentTexts().contains("waited _select "), c.pickfirst.isEmpty());
        // The two panels and the line make three.
        EXPECT_EQ(Model().Entities().size(), 3); // no face is drawn, none is left
        EXPECT_TRUE(Doc().LayerTable().Find(QStringLiteral("Locked"))->Lock());
        EXPECT_EQ(XText(*locked, "Qarix"), "5;5;5;5;5;Shelf;Cabinet;");
        ExpectMainWindowBack();
    }
    EXPECT_EQ(XText(*free, "Qarix"), "5;5;5;5;5;Shelf;Cabinet;");
}

// The boxes' entries, edges 0..4.
std::array<int, 5> EdgeEntries(const TWSetGroupPokr &form)
{
    // Entries are positions in the band list, not band keys: key 5 appears as 4 and key 2 as 3. An
    // edge box with no current entry would give -1.
    std::array<int, 5> entries{};
    for (std::size_t edge = 0; edge < 5; ++edge)
        entries[edge] = form.CBLenEdge[edge]->currentIndex();
    return entries;
}

// Looks the button up by its object name and returns null if the window has none of that name, so
// the names passed in must match the window's exactly.
QToolButton *Button(const TWSetGroupPokr &form, const char *name)
{
    return form.findChild<QToolButton *>(QLatin1String(name));
}

// Follows banding from the start entries through the helper faces to the written strings. Entries
// are turned back into keys on Ok: {3, 3, 3, 3, 0} becomes "2;2;2;2;1;". Each panel keeps its own
// name, Shelf or Side, while the article's name, Kitchen, is dropped from the string.
TEST_F(GroupCommands, BandsDialogStartsOnTheSharedBandsAndWritesTheChosenOnes)
{
    // Band list, by name: 0 "No band" (key 1), 1 "PVC" (3), 2 "PVC 1mm" (4), 3 "PVC 2mm" (2),
    // 4 "PVC Alder" (5).
    struct Case {
        const char *name;
        QString first, second;
        std::array<int, 5> start;
        bool ok;
        QString firstAfter, secondAfter;
    } cases[] = {
        // Edge 2 differs: "No band"; the others start on the shared band.
        {"merged", "5;5;5;5;5;Shelf;Kitchen;", "5;5;3;5;5;Side;Kitchen;", {4, 4, 0, 4, 4}, true, "2;2;2;2;1;Shelf;",
         "2;2;2;2;1;Side;"},
        // A key the bands table lacks starts on the first entry; Cancel writes nothing.
        {"missing key, cancelled", "2;9;2;2;2;;;", "2;9;2;2;2;;;", {3, 0, 3, 3, 3}, false, "2;9;2;2;2;;;",
         "2;9;2;2;2;;;"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ClearModel();
        dialogs->shown.clear();
        auto first = Panel(c.first);
        auto second = Panel(c.second, {0, 0, 100});
        // A panel lying askew is measured on an aligned copy.
        auto askew = Model().AddSolid(acad::fixtures::TurnedAboutZ(acad::fixtures::Box(600, 400, 16), 30));
        // 30 degrees in radians. The two vectors stored below are the x and y directions turned by
        // it, about (0.866, 0.5, 0) and (-0.5, 0.866, 0), and describe how the panel lies.
        const double a = M_PI / 6;
        askew->SetXData({{1001, QStringLiteral("Qarix")},
                         {1000, c.first},
                         {1010, QVariant::fromValue(ax::DoubleArray{std::cos(a), std::sin(a), 0})},
                         {1013, QVariant::fromValue(ax::DoubleArray{-std::sin(a), std::cos(a), 0})}});
        // The third solid carries the same bands as the first, so it does not change which edges
        // count as shared.
        Doc().SetPickfirst({first->Handle(), second->Handle(), askew->Handle()});
        // Capturing by reference is sound because the handler runs inside RunCommand below, while
        // the locals of this pass still exist. The faces and the copy must be checked here, as
        // they are gone once the window closes.
        script.Then<TWSetGroupPokr>("WSetGroupPokr", [&](TWSetGroupPokr &form) {
            EXPECT_EQ(form.CBLen->currentIndex(), 0);
            EXPECT_EQ(EdgeEntries(form), c.start);
            // Three solids, one copy, four faces each.
            QList<std::shared_ptr<acad::Face3D>> faces;
            // Keeps the order of the model space, so the first four faces are those of the panel
            // selected first.
            for (const auto &entity : Model().Entities())
                if (auto face = std::dynamic_pointer_cast<acad::Face3D>(entity))
                    faces << face;
            EXPECT_EQ(Model().Entities().size(), 3 + 1 + 12);
            // Stops the handler before faces[0] to faces[3] are read from a list that is too
            // short.
            ASSERT_EQ(faces.size(), 12);
            // The first panel's faces lie 5 thicknesses outside its box: below y, above y, below
            // x, above x, in red, magenta, green and blue.
            const std::array<int, 4> colours{1, 6, 3, 5};
            for (int edge = 0; edge < 4; ++edge)
                EXPECT_EQ(faces[edge]->Color(), colours[std::size_t(edge)]);
            // With a thickness of 16 the distance is 5 * 16 = 80, which gives -80 on the low
            // sides, 400 + 80 = 480 above y and 600 + 80 = 680 above x. The height of 16 shows
            // that the face spans the panel's thickness.
            EXPECT_EQ(faces[0]->Corners()[0][1], -80);
            EXPECT_EQ(faces[1]->Corners()[2][1], 480);
            EXPECT_EQ(faces[2]->Corners()[1][0], -80);
            EXPECT_EQ(faces[3]->Corners()[3][0], 680);
            EXPECT_EQ(faces[0]->Corners()[2][2], 16);
            // The start entries and faces are checked for this case too; Cancel then has to remove
            // the faces and leave the strings alone.
            if (!c.ok) {
                QTest::mouseClick(form.Button2, Qt::LeftButton);
                return;
            }
            // TbRed twice with "PVC" current: edge 0 takes it, then the last band of the list.
            form.CBLen->setCurrentIndex(1);
            QTest::mouseClick(Button(form, "TbRed"), Qt::LeftButton);
            EXPECT_EQ(form.CBLenEdge[0]->currentIndex(), 1);
            // The same click with the same current band gives another result, because the edge
            // already has that band. The two clicks therefore can't be merged or swapped with the
            // steps that follow.
            QTest::mouseClick(Button(form, "TbRed"), Qt::LeftButton);
            EXPECT_EQ(form.CBLenEdge[0]->currentIndex(), 4);
            // All edges to "PVC 2mm", then the cammed edge back to "No band".
            form.CBLen->setCurrentIndex(3);
            QTest::mouseClick(Button(form, "ToolButton1"), Qt::LeftButton);
            form.CBLen->setCurrentIndex(0);
            QTest::mouseClick(Button(form, "TbLobzik"), Qt::LeftButton);
            EXPECT_EQ(EdgeEntries(form), (std::array<int, 5>{3, 3, 3, 3, 0}));
            QTest::mouseClick(form.Button1, Qt::LeftButton);
        });
        RunCommand(&TForm1::ToolButton26Click);
        EXPECT_EQ(script.Pending(), 0);
        EXPECT_TRUE(dialogs->shown.isEmpty()) << Messages();
        EXPECT_EQ(XText(*first, "Qarix"), c.firstAfter);
        EXPECT_EQ(XText(*second, "Qarix"), c.secondAfter);
        // Faces and the copy are gone.
        EXPECT_EQ(Model().Entities().size(), 3);
        ExpectMainWindowBack();
    }
}

// The bands window has no handler here, because the command breaks off before opening it. What it
// had done by then must be undone: faces erased, the layer locked again.
TEST_F(GroupCommands, AFailureWhileDrawingTheFacesLeavesNoneAndLocksTheLayersAgain)
{
    // The second panel's layer is unlocked in the dialog; its second face fails.
    auto first = Panel(QStringLiteral("5;5;5;5;5;Shelf;Kitchen;"));
    auto second = Panel(QStringLiteral("5;5;5;5;5;Side;Kitchen;"), {0, 0, 100}, QStringLiteral("Locked"));
    Doc().LayerTable().Find(QStringLiteral("Locked"))->SetLock(true);
    Doc().SetPickfirst({first->Handle(), second->Handle()});
    script.Then<TWLockLayers>("WLockLayers", [](TWLockLayers &form) { QTest::mouseClick(form.Button1, Qt::LeftButton); });
    (*running)->InjectFailure(QStringLiteral("Add3DFace"), 6, QStringLiteral("Call was rejected"));
    // Each panel takes four Add3DFace calls, so calls 1 to 4 belong to the first panel and call 6
    // is the second face of the second panel. Five faces exist when the failure comes.
    RunCommand(&TForm1::ToolButton26Click);
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_EQ(dialogs->Texts(), QStringList{LoadStr(msg::ErrAcadAccess)});
    // Just the two panels: the five faces drawn before the failure have been erased.
    EXPECT_EQ(Model().Entities().size(), 2);
    EXPECT_TRUE(Doc().LayerTable().Find(QStringLiteral("Locked"))->Lock());
    EXPECT_EQ(XText(*second, "Qarix"), "5;5;5;5;5;Side;Kitchen;");
    ExpectMainWindowBack();
}

// One failed write must not stop the rest: the first panel keeps its old string, the second is
// still written, and the message gives the number of failures, here 1.
TEST_F(GroupCommands, EveryBandStringNotWrittenIsCounted)
{
    auto first = Panel(QStringLiteral("5;5;5;5;5;Shelf;Kitchen;"));
    auto second = Panel(QStringLiteral("5;5;5;5;5;Side;Kitchen;"), {0, 0, 100});
    Doc().SetPickfirst({first->Handle(), second->Handle()});
    // The failure is injected once the window is open, so the first SetXData call it meets is the
    // write that Ok starts for the first panel.
    script.Then<TWSetGroupPokr>("WSetGroupPokr", [&](TWSetGroupPokr &form) {
        (*running)->InjectFailure(QStringLiteral("SetXData"), 1, QStringLiteral("On locked layer"));
        QTest::mouseClick(form.Button1, Qt::LeftButton);
    });
    RunCommand(&TForm1::ToolButton26Click);
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_EQ(dialogs->Texts(), QStringList{FormatMsg(msg::ErrBandsNotWritten, {1})});
    EXPECT_EQ(XText(*first, "Qarix"), "5;5;5;5;5;Shelf;Kitchen;");
    // The bands are the same as before, so it is the missing "Kitchen;" that shows this string was
    // written anew.
    EXPECT_EQ(XText(*second, "Qarix"), "5;5;5;5;5;Side;");
    EXPECT_EQ(Model().Entities().size(), 2);
}

// The band picker closed with Ok on the band of the key.
void PickBand(WindowScript &script, int key)
{
    // Moves the shared QFaces query to the band's row, as a click in the list would, and then
    // presses Ok, which takes the current row. If the key is not found, the assertion ends the
    // handler before the click.
    script.Then<TWSelectFace>("WSelectFace", [key](TWSelectFace &form) {
        ASSERT_TRUE(FaceData->QFaces.Locate(QStringLiteral("FKey"), key));
        QTest::mouseClick(form.Button1, Qt::LeftButton);
    });
}

// The picked faces get the colour of the chosen band. The command leaves a function running in the
// drawing program that asks for one face after another, and the user's Escape ends it.
TEST_F(GroupCommands, PaintEdgesPaintsThePickedFacesUntilEscape)
{
    // Band key 2 has the colour 1, key 3 the colour 0, which goes as it is.
    struct Case {
        int key;
        int colour;
    } cases[] = {{2, 1}, {3, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        ClearModel();
        Doc().ClearSentCommands();
        auto first = Panel(QStringLiteral("1;1;1;1;1;;;"));
        auto second = Panel(QStringLiteral("1;1;1;1;1;;;"), {0, 0, 100});
        // One known colour on all faces first, so that the check at the end can tell a painted
        // face from an untouched one, also when the new colour is 0.
        for (const auto &solid : {first, second})
            for (int face = 0; face < solid->FaceCount(); ++face)
                solid->SetFaceColor(face, 7);
        PickBand(script, c.key);
        // Answers are used in the order they are queued: two picks, then the Escape that breaks
        // the repetition. Without the Escape the function would go on asking.
        user->QueueFacePick(first->Handle(), 2);
        user->QueueFacePick(second->Handle(), 4);
        user->QueueEscape();

        RunCommand(&TForm1::NTorColor);
        EXPECT_EQ(script.Pending(), 0);
        EXPECT_EQ(user->Remaining(), 0);
        EXPECT_TRUE(dialogs->shown.isEmpty()) << Messages();
        // The definition is waited for, so the function exists before its name is sent. The call
        // itself is not waited for, since it lasts as long as the user keeps picking. For band key
        // 2 the "%1" becomes "1", and the function repeats by calling itself at its end.
        EXPECT_EQ(SentTexts(),
                  QStringList({QStringLiteral("waited (defun c:qx_drawface () (command \"_solidedit\" \"_face\" "
                                              "\"_color\" pause \"\" \"%1\" \"_exit\" \"_exit\") (c:qx_drawface)) ")
                                   .arg(c.colour),
                               QStringLiteral("_.qx_drawface ")}));
        for (const auto &[solid, painted] : {std::pair{first, 2}, std::pair{second, 4}})
            for (int face = 0; face < solid->FaceCount(); ++face)
                EXPECT_EQ(solid->FaceColor(face), face == painted ? c.colour : 7) << face;
        EXPECT_TRUE((*running)->IsQuiescent());
        // The band query is open for the picker and has to be closed again when the command ends;
        // the cancelled picker is held to the same rule in the next test.
        EXPECT_FALSE(FaceData->QFaces.Active());
    }
}

// The band is chosen before the drawing program is called, so Cancel leaves an empty call log and
// no sent command.
TEST_F(GroupCommands, PaintEdgesWithThePickerCancelledTouchesNothing)
{
    (*running)->SetCallLogging(true);
    script.Then<TWSelectFace>("WSelectFace", [](TWSelectFace &form) { QTest::mouseClick(form.Button2, Qt::LeftButton); });
    RunCommand(&TForm1::NTorColor);
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_TRUE((*running)->CallLog().isEmpty());
    EXPECT_TRUE(Doc().SentCommands().isEmpty());
    EXPECT_FALSE(FaceData->QFaces.Active());
    EXPECT_TRUE(dialogs->shown.isEmpty()) << Messages();
}

// Painting can outlast the command that started it. This checks that an Escape given later leaves
// nothing behind that would block or disturb an import.
TEST_F(GroupCommands, AfterPaintingTheNextImportWorks)
{
    // The user paints one face, leaves the next pick open, goes back to the program and later
    // presses Escape in the drawing program.
    auto panel = Panel(QStringLiteral("1;1;1;1;1;;;"));
    PickBand(script, 2);
    user->QueueFacePick(panel->Handle(), 0);
    user->QueueLeaveOpen();
    RunCommand(&TForm1::NTorColor);
    EXPECT_EQ(script.Pending(), 0);
    // The command has returned although the second pick is still open, so the drawing program is
    // busy at this point.
    EXPECT_FALSE((*running)->IsQuiescent());
    line->Escape();
    EXPECT_TRUE((*running)->IsQuiescent());
    // No input is left waiting on the command line, so the import's own commands will not run into
    // the remains of the painting function.
    EXPECT_TRUE(line->Pending().isEmpty());

    Doc().ClearSentCommands();
    (*running)->SetBusyPollLimit(50);
    RunCommand(&TForm1::N3Click, TPlace::DataMenu);
    EXPECT_TRUE(dialogs->shown.isEmpty()) << Messages();
    EXPECT_EQ(DataBase->TDetails.RecordCount(), 1);
    // The import has put the article's name, Cabinet, into the string's last field; the bands and
    // the empty detail name are unchanged.
    EXPECT_EQ(XText(*panel, "Qarix"), "1;1;1;1;1;;Cabinet;");
    // The single error comes from the Escape that cancelled the painting function. A second entry
    // would mean that the import had failed on the command line.
    const QStringList errors = line->Errors();
    EXPECT_EQ(errors, QStringList{"; error: Function cancelled"});
}

} // namespace
