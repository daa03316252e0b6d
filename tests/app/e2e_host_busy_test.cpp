// "Import from AutoCAD" while the drawing program, running as a process of its own, is busy on
// its window thread (as while it opens a large model): the program waits for it with a notice
// the user can cancel, instead of reporting it missing; a drawing program that is gone is still
// reported at once.
#include "commandsupport.h"
#include "hostfixture.h"
#include "tools/acadhost/host_process.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace {

class E2eHostBusy : public HostProgramFixture {
protected:
    // The program started for an import while the drawing program holds its window thread.
    void StartWithTheDrawingProgramBusy(hosttest::HostProcess &host)
    {
        ASSERT_TRUE(host.WaitForLine(QStringLiteral("ready "))) << host.Lines().join(u'\n').toStdString();
        StartForImport(false, "Base 600");
        host.Type("\x13");
        ASSERT_TRUE(host.WaitForLine(QStringLiteral("held"))) << host.Lines().join(u'\n').toStdString();
    }
};

TEST_F(E2eHostBusy, TheImportWaitsForABusyDrawingProgramUntilItAnswersOrTheUserCancels)
{
    const QString busy = QStringLiteral("The drawing program is busy and has not answered yet.\nWaiting for it…");
    const QString missing = QStringLiteral("Cannot find AutoCAD that has been already started!!!");
    hosttest::HostProcess host({QStringLiteral("--stdin"), hosttest::CopyOfSample(dir.path())},
                               QGuiApplication::platformName());
    StartWithTheDrawingProgramBusy(host);

    struct Case {
        const char *what;
        bool cancel;      // the user presses Cancel on the notice
        bool kill;        // the drawing program is killed before the import
        QStringList notices;
        QStringList messages;
        int details;      // rows the import stored
    };
    const Case cases[] = {
        {"busy, the user cancels", true, false, {busy}, {}, 0},
        // The drawing program becomes free while the notice shows; the import goes on.
        {"busy, then free", false, false, {busy}, {}, 4},
        {"gone", false, true, {}, {missing}, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.kill)
            host.Kill();
        dialogs->shown.clear();
        dialogs->waited.clear();
        if (!c.kill)
            dialogs->AnswerWait(c.cancel, c.cancel ? std::function<void()>() : [&host] { host.Type("\x11"); });
        RunCommand(&TForm1::N3Click, TPlace::DataMenu);
        EXPECT_EQ(dialogs->waited, c.notices);
        EXPECT_EQ(dialogs->Texts(), c.messages);
        EXPECT_TRUE(Form1->isVisible());
        EXPECT_EQ(DataBase->TDetails.RecordCount(), c.details);
    }
    Stop();
}

// Records, in order, the menu closing and the main window painting and hiding.
class ScreenEvents : public QObject {
public:
    QStringList events;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool menu = qobject_cast<QMenu *>(watched) != nullptr;
        if (event->type() == QEvent::Hide)
            events << (menu ? "menu closes" : "window hides");
        else if (event->type() == QEvent::Paint && !menu && (events.isEmpty() || events.constLast() != "window paints"))
            events << "window paints";
        return false;
    }
};

// The user chooses "Import from AutoCAD" in the Data menu while the drawing program is busy: the
// menu is closed and the main window has painted over it before the window hides, so the busy
// drawing program's window under it, which cannot paint, does not keep the menu's picture
// behind the notice.
TEST_F(E2eHostBusy, TheMenuTheImportWasChosenFromIsGoneBeforeTheNotice)
{
    hosttest::HostProcess host({QStringLiteral("--stdin"), hosttest::CopyOfSample(dir.path())},
                               QGuiApplication::platformName());
    StartWithTheDrawingProgramBusy(host);

    QMenuBar &bar = *Form1->MainMenu1;
    auto *data = Form1->findChild<QMenu *>(QStringLiteral("Data1"));
    auto *import = Form1->findChild<QAction *>(QStringLiteral("N3"));
    ASSERT_TRUE(data && import);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.actionGeometry(data->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([data] { return data->isVisible(); }));
    ScreenEvents screen;
    data->installEventFilter(&screen);
    Form1->installEventFilter(&screen);
    QStringList atTheNotice{"no notice"};
    bool menuOpen = true;
    dialogs->AnswerWait(false, [&] {
        atTheNotice = screen.events;
        menuOpen = QApplication::activePopupWidget() || bar.activeAction();
        host.Type("\x11");
    });
    QTest::mouseClick(data, Qt::LeftButton, {}, data->actionGeometry(import).center());
    data->removeEventFilter(&screen);
    Form1->removeEventFilter(&screen);
    EXPECT_EQ(atTheNotice.join(", ").toStdString(), "menu closes, window paints, window hides");
    EXPECT_FALSE(menuOpen);
    EXPECT_EQ(DataBase->TDetails.RecordCount(), 4);
    Stop();
}

} // namespace
