// The connection to the drawing program: attaching, the layer bookkeeping of a command, waiting
// for commands, bringing the window forward and line types.
#include "cad/acadobj.h"

#include "cad/wlocklayers.h"
#include "cad_support.h"
#include "platform/acad/errors.h"
#include "platform/win/sysutils.h"
#include "platform/win/x11windows.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>

namespace {

// Both texts are compared character for character with what the dialogs recorded, so a new wording
// in the program has to be copied here too.
const QString NotFound = QStringLiteral("Cannot find AutoCAD that has been already started!!!");
const QString NotReady = QStringLiteral("AutoCAD is not ready to work with the program.\n"
                                        "Please check if AutoCAD is currently performing some user's command.\n"
                                        "If yes, cancel the command (button Esc) and try again.");

// A plain TEST rather than the StandInDrawing fixture, because the fixture starts a drawing
// program of its own and the connection would then find one.
TEST(Connection, NoDrawingProgramGivesOneMessageAndEndsSilently)
{
    // The recorder has to exist before the connection is attempted, as the message comes up inside
    // the constructor.
    vcl::ScopedDialogs dialogs;
    EXPECT_THROW(TAbstrAcadObj acad, win::SilentAbort);
    // Comparing the whole list checks the text and also that nothing else was shown, before or
    // after it.
    EXPECT_EQ(QStringList{NotFound}, dialogs->Texts());
}

// The error's type and its text both count: the cancel text inside a std::runtime_error is no user
// cancel, and neither is an AutomationError carrying another text.
TEST(Connection, OnlyTheDrawingProgramsEscapeIsAUserCancel)
{
    EXPECT_TRUE(IsUserCancel(ax::AutomationError(QString::fromLatin1(acad::err::kCancelled))));
    EXPECT_FALSE(IsUserCancel(ax::AutomationError(QString::fromLatin1(acad::err::kInvalidInput))));
    EXPECT_FALSE(IsUserCancel(std::runtime_error(acad::err::kCancelled)));
}

TEST(Connection, Creation)
{
    // setup puts the drawing program into a state before the connection is made. messages lists
    // all texts shown, in order, and aborts tells whether the constructor throws. The two are
    // independent: the model space case shows a message and still connects.
    struct Case {
        const char *name;
        std::function<void(acad::Application &)> setup;
        QStringList messages;
        bool aborts;
    };
    const Case cases[] = {
        {"a drawing is open", [](acad::Application &) {}, {}, false},
        {"no drawing open: one is added",
         [](acad::Application &app) { app.CloseDocument(app.ActiveDocument()); }, {}, false},
        {"a user's command runs", [](acad::Application &app) { app.SetUserCommandActive(true); }, {NotReady}, true},
        {"no drawing and none can be added",
         [](acad::Application &app) {
             // Closing comes first because only a missing drawing makes the constructor add one,
             // which is where the prepared failure of Add is met.
             app.CloseDocument(app.ActiveDocument());
             app.InjectFailure(QStringLiteral("Add"), 1, QStringLiteral("Template not found"));
         },
         {NotReady}, true},
        {"layers unreadable",
         [](acad::Application &app) { app.InjectFailure(QStringLiteral("Layers.Count"), 1, QStringLiteral("Busy")); },
         {NotReady}, true},
        {"model space unreadable: its own text, and the connection is made",
         [](acad::Application &app) {
             app.InjectFailure(QStringLiteral("ModelSpace"), 1, QStringLiteral("Model space is damaged"));
         },
         {QStringLiteral("Model space is damaged")}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new program and a new recorder for each case, so that closed drawings, running
        // commands, prepared failures and shown messages do not carry over to the next.
        acad::RunningApplication app;
        vcl::ScopedDialogs script;
        c.setup(*app);
        // Declared after the program and the recorder, so it is destroyed before them. After a
        // throwing constructor it stays null.
        std::unique_ptr<TAbstrAcadObj> acad;
        if (c.aborts) {
            EXPECT_THROW(acad = std::make_unique<TAbstrAcadObj>(), win::SilentAbort);
        } else {
            // An ASSERT, since the checks below dereference the pointer.
            ASSERT_NO_THROW(acad = std::make_unique<TAbstrAcadObj>());
            // One drawing in either case: the open one is used as it is, and a closed one is
            // replaced by exactly one new drawing.
            ASSERT_EQ(1, app->Documents().size());
            EXPECT_TRUE(acad->FDoc == app->ActiveDocument()->Ref());
            EXPECT_EQ(1, acad->FLayers->Count());
            // The saved list is filled on connecting as well; it holds the one layer of the new
            // drawing, like the working list.
            EXPECT_EQ(1, acad->FSavedLayers->Count());
        }
        EXPECT_EQ(c.messages, script->Texts());
    }
}

// Answers the locked-layers dialog once it is open: records what it shows, clears the check
// marks of some entries and closes it with Ok or the close box.
struct LockDialogAnswer {
    // Input for the driver: the entries whose check marks are cleared. The cases fill this struct
    // by position, as in {{"Doors"}, true}, so the order of the members matters.
    QStringList uncheck;
    bool closeBox = false;

    // From here on the driver writes. Without a dialog the flag stays false and both lists stay
    // empty, which is what the case with no locked layer compares.
    bool shown = false;
    QStringList memo;
    QStringList entries;
};

// AskUnlockLayers does not return while its dialog is open, so the answer has to come from inside
// the dialog's event loop. The constructor starts a timer that fires there; a driver must
// therefore be created before the call and live until it returns. The answer is held by reference
// and must outlive the driver.
class LockDialogDriver {
public:
    explicit LockDialogDriver(LockDialogAnswer &answer)
    {
        // Once only: a repeating timer of 0 ms would come round again on every turn of the event
        // loop.
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [&answer] {
            TWLockLayers &form = vcl::MadeOnFirstUse(WLockLayers);
            // If the timer fires with no dialog open, the answer is left as it was.
            if (!form.isVisible())
                return;
            answer.shown = true;
            answer.memo = form.Memo1->toPlainText().split(QLatin1Char('\n'));
            for (int i = 0; i < form.CheckListBox1->count(); ++i) {
                QListWidgetItem *item = form.CheckListBox1->item(i);
                // The mark is recorded before it is cleared below, so entries shows how the dialog
                // opened: Shelves appears as "Shelves[x]" even in the case that then clears it.
                answer.entries << item->text() + (item->checkState() == Qt::Checked ? "[x]" : "[ ]");
                if (answer.uncheck.contains(item->text()))
                    item->setCheckState(Qt::Unchecked);
            }
            // One of the two ways must be taken, or the dialog would stay open and the test would
            // hang.
            if (answer.closeBox)
                form.close();
            else
                form.Button1->click();
        });
        timer_.start(0);
    }

private:
    QTimer timer_;
};

TEST_F(StandInDrawing, LockedLayersDialogAndTheStatesGivenBack)
{
    // Here memo and entries are what the dialog should show; the members of the same name inside
    // answer start empty and are filled by the driver.
    struct Case {
        const char *name;
        QStringList locked;
        QString current;
        LockDialogAnswer answer;
        QStringList memo;
        QStringList entries;
        QStringList lockedAfterDialog;
    };
    const QString info = QStringLiteral("Some details are at locked layers.");
    const QString only = QStringLiteral("Programs process only with details from unlocked layers.");
    const QString current = QStringLiteral("Current layer will be unlocked in any case!");
    // In the Work case both marks are cleared but only Doors stays locked, because Work is the
    // current layer. The memo has its third line in that case alone.
    const Case cases[] = {
        {"no locked layer: no dialog", {}, "0", {}, {}, {}, {}},
        {"every marked layer unlocked", {"Doors", "Shelves"}, "0", {}, {info, only}, {"Doors[x]", "Shelves[x]"}, {}},
        {"an unmarked layer stays locked", {"Doors", "Shelves"}, "0", {{"Shelves"}}, {info, only},
         {"Doors[x]", "Shelves[x]"}, {"Shelves"}},
        {"the current layer is unlocked even when unmarked", {"Doors", "Work"}, "Work", {{"Work", "Doors"}},
         {info, only, current}, {"Doors[x]", "Work[x]"}, {"Doors"}},
        {"the close box unlocks the marked layers like Ok", {"Doors", "Shelves"}, "0", {{"Doors"}, true},
         {info, only}, {"Doors[x]", "Shelves[x]"}, {"Doors"}},
    };
    // The lists of locked layers below are collected in this order, so the lists in the cases must
    // name their layers in the same order.
    const QStringList all = {"0", "Doors", "Shelves", "Work"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one drawing, and each ends with its locks given back, so the next has to
        // begin by clearing them.
        for (const QString &name : all)
            Layer(name).SetLock(false);
        Doc().SetActiveLayer(Doc().LayerTable().Find(c.current));
        for (const QString &name : c.locked)
            Layer(name).SetLock(true);

        // Connected only after the locks are set, since the states found on connecting are the
        // ones RestoreLayerStates gives back.
        TAbstrAcadObj acad;
        // A copy, because the cases are const and the driver writes into the answer.
        LockDialogAnswer answer = c.answer;
        {
            LockDialogDriver driver(answer);
            acad.AskUnlockLayers();
        }
        EXPECT_EQ(!c.memo.isEmpty(), answer.shown);
        EXPECT_EQ(c.memo, answer.memo);
        EXPECT_EQ(c.entries, answer.entries);
        QStringList lockedNow;
        for (const QString &name : all)
            if (Layer(name).Lock())
                lockedNow << name;
        EXPECT_EQ(c.lockedAfterDialog, lockedNow);
        EXPECT_EQ(c.lockedAfterDialog.size(), acad.FLayers->LockedCount()) << "the layer list is read again";

        // Brings back every lock of the case, including that of the current layer and of the
        // layers the user left marked.
        acad.RestoreLayerStates();
        QStringList lockedAtEnd;
        for (const QString &name : all)
            if (Layer(name).Lock())
                lockedAtEnd << name;
        EXPECT_EQ(c.locked, lockedAtEnd);
    }
}

// Doors gets back its off and unlocked state but stays thawed, since AutoCAD refuses to freeze the
// current layer. Shelves, which is not current, is frozen again.
TEST_F(StandInDrawing, CurrentLayerKeepsItsFreezeStateAtTheEnd)
{
    Layer("Doors").SetFreeze(true);
    Layer("Doors").SetLayerOn(false);
    Layer("Shelves").SetFreeze(true);
    TAbstrAcadObj acad;

    // The command thaws both, switches Doors on, locks it and makes it current.
    Layer("Doors").SetFreeze(false);
    Layer("Doors").SetLayerOn(true);
    Layer("Doors").SetLock(true);
    Layer("Shelves").SetFreeze(false);
    // Made current only after thawing, because a frozen layer cannot be the current one.
    Doc().SetActiveLayer(Doc().LayerTable().Find("Doors"));

    ASSERT_NO_THROW(acad.RestoreLayerStates());
    EXPECT_FALSE(Layer("Doors").Freeze());
    EXPECT_FALSE(Layer("Doors").LayerOn());
    EXPECT_FALSE(Layer("Doors").Lock());
    EXPECT_TRUE(Layer("Shelves").Freeze());
    EXPECT_TRUE(acad.FLayers->FindByName("Shelves")->Frozen);
}

// The list gets its size on connecting, here 2 for layer 0 and Doors, so later layers find no
// room. Both new names go into one message, although the layers are read twice.
TEST_F(StandInDrawing, LayersAddedDuringACommandAreReportedOnce)
{
    // Called for its side effect: asking for a layer adds it to the drawing.
    Layer("Doors");
    TAbstrAcadObj acad;
    Layer("New 1");
    Layer("New 2");
    acad.ReadLayers();
    acad.ReadLayers();
    acad.RestoreLayerStates();
    EXPECT_EQ(QStringList{"Failure to add layer New 1, New 2 to the layers list!"}, dialogs->Texts());
    EXPECT_EQ(2, acad.FLayers->Count());
    EXPECT_EQ(nullptr, acad.FLayers->FindByName("New 1"));
}

TEST_F(StandInDrawing, LocksGivenBackByName)
{
    Layer("Doors").SetLock(true);
    // Added before connecting so that the list knows it as unlocked; Later is added afterwards and
    // is not in the list.
    Layer("Shelves");
    TAbstrAcadObj acad;
    Layer("Doors").SetLock(false);
    Layer("Shelves").SetLock(true);
    Layer("Later").SetLock(true);
    acad.RestoreLayerLocks();
    EXPECT_TRUE(Layer("Doors").Lock());
    EXPECT_FALSE(Layer("Shelves").Lock());
    EXPECT_TRUE(Layer("Later").Lock()) << "a layer the list does not know is left alone";
}

// A command line that stays busy for a number of idle polls (-1: for ever).
class BusyCommands : public acad::CommandProcessor {
public:
    explicit BusyCommands(int polls) : polls_(polls) {}
    void Feed(acad::Document &, const QString &text) override { fed << text; }
    // A negative count is tested first and never reduced, so it stays busy without end.
    bool IsBusy() override { return polls_ < 0 || polls_-- > 0; }
    QStringList fed;

private:
    int polls_;
};

// There is one sleep more than there are busy polls, so even an idle program costs one sleep. With
// 7 busy polls there are 8 sleeps, 1600 ms on the manual clock.
TEST_F(StandInDrawing, SendCommandAndWaitPollsEvery200ms)
{
    struct Case {
        int busyPolls;
        int sleeps;
    };
    const Case cases[] = {{0, 1}, {1, 2}, {7, 8}};
    for (const Case &c : cases) {
        // Kept as a shared pointer so that the test can read the fed texts; made anew per case
        // because the polls are used up.
        auto commands = std::make_shared<BusyCommands>(c.busyPolls);
        running->SetCommandProcessor(commands);
        TAbstrAcadObj acad;
        // Reset after connecting, so that only the sleeps of the command itself are counted.
        clock.sleeps = 0;
        const qint64 start = clock.NowMs();
        acad.SendCommandAndWait("(load \"solidan18.fas\") ");
        EXPECT_EQ(QStringList{"(load \"solidan18.fas\") "}, commands->fed);
        EXPECT_EQ(c.sleeps, clock.sleeps) << c.busyPolls;
        EXPECT_EQ(200 * c.sleeps, clock.NowMs() - start) << c.busyPolls;

        // The world coordinate system is asked for without waiting.
        acad.SetWorldUcs();
        // value(1) gives an empty string when no second text was sent, so the check fails instead
        // of reading past the end.
        EXPECT_EQ("_ucs _w ", commands->fed.value(1));
        EXPECT_EQ(c.sleeps, clock.sleeps);
    }
}

// While the program waits for the drawing program (the user selecting there), its own windows
// are painted: a window asked to repaint before the wait is painted during it, and events such
// as timers are handled, on the real clock.
TEST_F(StandInDrawing, WaitingForACommandKeepsTheProgramsWindowsPainted)
{
    auto commands = std::make_shared<BusyCommands>(2);
    running->SetCommandProcessor(commands);
    TAbstrAcadObj acad;
    QWidget window;
    window.resize(200, 100);
    window.show();
    // Lets the first painting after show() happen now, before the counter is installed, so it
    // cannot be mistaken for painting during the wait.
    QCoreApplication::processEvents();
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            paints += event->type() == QEvent::Paint;
            // Returning false passes the event on, so the window really is painted.
            return false;
        }
    } counter;
    window.installEventFilter(&counter);
    // update() only asks for painting; it happens when events are next processed, which must be
    // during the wait.
    window.update();
    bool timerRan = false;
    QTimer::singleShot(0, &window, [&] { timerRan = true; });

    // Back to the real clock for the wait; the manual one is put back afterwards, as the fixture
    // set it.
    win::SetClock(nullptr);
    acad.SendCommandAndWait("_select ");
    win::SetClock(&clock);
    EXPECT_TRUE(timerRan);
    EXPECT_GT(counter.paints, 0);
}

TEST_F(StandInDrawing, ACommandThatNeverEndsIsGivenUp)
{
    running->SetCommandProcessor(std::make_shared<BusyCommands>(-1));
    TAbstrAcadObj acad;
    const qint64 start = clock.NowMs();
    // Caught by hand instead of with EXPECT_THROW, so that the text of the error can be compared.
    try {
        acad.SendCommandAndWait("_select ");
        FAIL() << "no error after the time limit";
    } catch (const ax::AutomationError &e) {
        EXPECT_EQ(NotReady, e.Text());
    }
    // The match is exact because a minute is a whole number of 200 ms sleeps, 300 of them.
    EXPECT_EQ(qint64(CommandWaitLimitMinutes) * 60 * 1000, clock.NowMs() - start);
    EXPECT_GE(CommandWaitLimitMinutes, 5);
}

class FakeWindows : public win::WindowSystem {
public:
    QList<win::TopLevelWindow> TopLevelWindows() override { return windows; }
    void SetForegroundWindow(quint64 id) override { raised << id; }
    QList<win::TopLevelWindow> windows;
    QList<quint64> raised;
};

TEST_F(StandInDrawing, BringAcadToFrontRaisesTheFirstWindowShowingTheCaption)
{
    TAbstrAcadObj acad;
    const QString caption = ax::ToString(acad.FAcad.Get("Caption"));
    // Every title contains the empty string, so an empty caption would make any window match.
    ASSERT_FALSE(caption.isEmpty());
    struct Case {
        const char *name;
        QList<win::TopLevelWindow> windows;
        QList<quint64> raised;
    };
    // The caption may stand anywhere in a title: windows 2 and 3 both contain it, and the earlier
    // in the list is raised.
    const Case cases[] = {
        {"the first of two matching windows",
         {{1, "Kortelo"}, {2, caption + " *"}, {3, "Host: " + caption}}, {2}},
        {"no window shows it", {{1, "Kortelo"}, {2, "Terminal"}}, {}},
        {"letter case counts", {{1, caption.toUpper()}}, {}},
        {"no windows at all", {}, {}},
    };
    for (const Case &c : cases) {
        FakeWindows windows;
        windows.windows = c.windows;
        win::SetWindowSystem(&windows);
        acad.BringAcadToFront();
        // Taken out before the local object goes out of scope, as only its address was handed
        // over.
        win::SetWindowSystem(nullptr);
        EXPECT_EQ(c.raised, windows.raised) << c.name;
    }
}

TEST(Connection, LineTypesLoadedByNumber)
{
    struct Case {
        const char *name;
        int number;
        QString present;    // loaded before
        bool firstLoadFails;
        int loadCalls;
        QString loadedAfter; // empty: nothing new
    };
    // loadCalls counts attempts, not successes: number 3 tries one name and then the other, giving
    // 2 calls and no new line type. An already loaded type costs no call, under either name.
    const Case cases[] = {
        {"number 0", 0, {}, false, 0, {}},
        {"negative number", -2, {}, false, 0, {}},
        {"number 6 is Continuous, always there", 6, {}, false, 0, {}},
        {"dashed", 2, {}, false, 1, "DASHED"},
        {"already loaded", 5, "ZIGZAG", false, 0, {}},
        {"loaded under the local name", 4, "штрихпунктирная", false, 0, {}},
        {"both names refused: nothing, no error", 3, {}, true, 2, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        acad::RunningApplication app;
        acad::Document &doc = *app->ActiveDocument();
        if (!c.present.isEmpty())
            doc.LinetypeTable().AddLoaded(c.present, {});
        // Counted after the preloaded type is added, so that only what the call itself loads makes
        // a difference.
        const int before = doc.LinetypeTable().Items().size();
        if (c.firstLoadFails)
            app->InjectFailure("Linetypes.Load", 1, "Linetype not found");
        TAbstrAcadObj acad;
        // Logging starts after connecting, which keeps the connection's own calls out of the
        // count.
        app->SetCallLogging(true);
        app->ClearCallLog();
        ASSERT_NO_THROW(acad.EnsureLineTypeLoaded(c.number));
        EXPECT_EQ(c.loadCalls, app->CallLog().count("Linetypes.Load"));
        if (c.loadedAfter.isEmpty()) {
            EXPECT_EQ(before, doc.LinetypeTable().Items().size());
        } else {
            EXPECT_EQ(before + 1, doc.LinetypeTable().Items().size());
            EXPECT_NE(nullptr, doc.LinetypeTable().Find(c.loadedAfter));
        }
    }
}

} // namespace
