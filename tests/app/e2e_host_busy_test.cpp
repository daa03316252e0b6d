// "Import from AutoCAD" while the drawing program, running as a process of its own, is busy on
// its window thread (as while it opens a large model): the program waits for it with a notice
// the user can cancel, instead of reporting it missing; a drawing program that is gone is still
// reported at once.
#include "commandsupport.h"
#include "hostfixture.h"
#include "tools/acadhost/host_process.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QGuiApplication>
#include <QScreen>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWindow>

#include <memory>

namespace {

class E2eHostBusy : public HostProgramFixture {
protected:
    // Starts the drawing program, then this program on its sample order, then holds the drawing
    // program's window thread.
    void StartWithTheDrawingProgramBusy()
    {
        busyHost = std::make_unique<hosttest::HostProcess>(
            QStringList{QStringLiteral("--stdin"), hosttest::CopyOfSample(dir.path())}, QGuiApplication::platformName());
        hosttest::HostProcess &host = *busyHost;
        ASSERT_TRUE(host.WaitForLine(QStringLiteral("ready "))) << host.Lines().join(u'\n').toStdString();
        StartForImport(false, "Base 600");
        host.Type("\x13");
        ASSERT_TRUE(host.WaitForLine(QStringLiteral("held"))) << host.Lines().join(u'\n').toStdString();
    }

    void TearDown() override
    {
        busyHost.reset();
        HostProgramFixture::TearDown();
    }

    std::unique_ptr<hosttest::HostProcess> busyHost;
};

TEST_F(E2eHostBusy, TheImportWaitsForABusyDrawingProgramUntilItAnswersOrTheUserCancels)
{
    const QString busy = QStringLiteral("The drawing program is busy and has not answered yet.\nWaiting for it…");
    const QString missing = QStringLiteral("Cannot find AutoCAD that has been already started!!!");
    ASSERT_NO_FATAL_FAILURE(StartWithTheDrawingProgramBusy());
    hosttest::HostProcess &host = *busyHost;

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

// Records, in order, the menu closing, the main window painting, its picture reaching the screen
// where the menu was, and the window hiding. Closing a menu, a desktop tells the window beneath
// to show its picture where the menu was (an expose, handled from the event loop); the offscreen
// platform has no screen to do so, so the closing menu posts that event here as a desktop would.
class ScreenEvents : public QObject {
public:
    explicit ScreenEvents(QWidget &window) : window_(window) {}
    QStringList events;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *menu = qobject_cast<QMenu *>(watched);
        if (event->type() == QEvent::Hide && menu) {
            Add("menu closes");
            const QRect place(window_.mapFromGlobal(menu->geometry().topLeft()), menu->size());
            QCoreApplication::postEvent(window_.windowHandle(), new QExposeEvent(QRegion(place)));
        } else if (event->type() == QEvent::Hide && watched == &window_) {
            Add("window hides");
        } else if (event->type() == QEvent::Paint && watched == &window_) {
            Add("window paints");
        } else if (event->type() == QEvent::Expose && watched == window_.windowHandle() && window_.isVisible()) {
            Add("the window's picture reaches the menu's place");
        }
        return false;
    }

private:
    void Add(const char *what)
    {
        if (events.isEmpty() || events.constLast() != QLatin1String(what))
            events << what;
    }
    QWidget &window_;
};

// Places where the screen still shows the open menu's picture: where the menu looked otherwise
// than the screen before it opened, and now looks as the menu did, but not as the desktop's
// background (the screen's bottom left corner, where no window is) that a black text matches.
int PlacesShowingTheMenu(const QImage &now, const QImage &before, const QImage &open, const QRect &menu)
{
    const QRgb desktop = now.pixel(0, now.height() - 1);
    int count = 0;
    for (int y = menu.top(); y <= menu.bottom(); ++y)
        for (int x = menu.left(); x <= menu.right(); ++x)
            count += open.pixel(x, y) != before.pixel(x, y) && now.pixel(x, y) == open.pixel(x, y) &&
                     now.pixel(x, y) != desktop;
    return count;
}

// The user chooses "Import from AutoCAD" in the Data menu while the drawing program is busy: the
// main window paints over the closed menu before it hides, so the busy drawing program's window
// under it, which cannot paint, does not keep the menu's picture behind the notice. Under a
// desktop (xvfb-run with a window manager and QT_QPA_PLATFORM=xcb) the screen where the menu was
// must not show the menu's picture; the picture at the notice goes into
// build/screenshots/e2e-busy-menu.png. Everywhere the window must paint and take the report of
// the menu's place before it hides: a repaint alone leaves the menu's picture on a desktop.
TEST_F(E2eHostBusy, TheMenuTheImportWasChosenFromIsGoneBeforeTheNotice)
{
    ASSERT_NO_FATAL_FAILURE(StartWithTheDrawingProgramBusy());
    hosttest::HostProcess &host = *busyHost;

    const bool desktop = QGuiApplication::platformName() == QLatin1String("xcb");
    QScreen &display = *QGuiApplication::primaryScreen();
    QImage before;
    if (desktop) {
        // The window manager places and frames the window a moment after it shows.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
        QTest::qWait(800);
        before = display.grabWindow(0).toImage();
    }
    QMenuBar &bar = *Form1->MainMenu1;
    auto *data = Form1->findChild<QMenu *>(QStringLiteral("Data1"));
    auto *import = Form1->findChild<QAction *>(QStringLiteral("N3"));
    ASSERT_TRUE(data && import);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.actionGeometry(data->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([data] { return data->isVisible(); }));
    const QRect menuArea = data->geometry();
    QImage open;
    if (desktop) {
        QTest::qWait(300);
        open = display.grabWindow(0).toImage();
    }
    ScreenEvents screen(*Form1);
    data->installEventFilter(&screen);
    Form1->installEventFilter(&screen);
    Form1->windowHandle()->installEventFilter(&screen);
    QStringList atTheNotice{"no notice"};
    bool menuOpen = true;
    QImage atNotice;
    dialogs->AnswerWait(false, [&] {
        atTheNotice = screen.events;
        menuOpen = QApplication::activePopupWidget() || bar.activeAction();
        if (desktop) {
            QTest::qWait(300);
            atNotice = display.grabWindow(0).toImage();
        }
        host.Type("\x11");
    });
    QTest::mouseClick(data, Qt::LeftButton, {}, data->actionGeometry(import).center());
    data->removeEventFilter(&screen);
    Form1->removeEventFilter(&screen);
    Form1->windowHandle()->removeEventFilter(&screen);
    EXPECT_EQ(atTheNotice.join(", ").toStdString(),
              "menu closes, window paints, the window's picture reaches the menu's place, window hides");
    EXPECT_FALSE(menuOpen);
    EXPECT_EQ(DataBase->TDetails.RecordCount(), 4);
    if (desktop) {
        const QDir folder(qEnvironmentVariable("KORTELO_BUILD_DIR"));
        EXPECT_TRUE(folder.mkpath(QStringLiteral("screenshots")));
        EXPECT_TRUE(atNotice.save(folder.filePath(QStringLiteral("screenshots/e2e-busy-menu.png"))));
        EXPECT_EQ(PlacesShowingTheMenu(atNotice, before, open, menuArea), 0) << "the menu's picture stays on the screen";
    }
    Stop();
}

} // namespace
