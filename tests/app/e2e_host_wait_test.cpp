// The program while the drawing program, a process of its own, waits for its user: the main
// window goes on being painted, so nothing of it (a menu closed before the wait) is left on the
// screen for the user to mistake for something still open.
#include "commandsupport.h"
#include "hostfixture.h"
#include "tools/acadhost/host_process.h"

#include <QGuiApplication>
#include <QTimer>

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

namespace {

class E2eHostWait : public HostProgramFixture {};

// The paint events a widget receives.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// "Show detail" waits in the drawing program for the user's Enter. Asked to repaint while that
// prompt is open, the main window is painted then, not only after the user answered. A guard
// ends the host should the program not come back, so that a fault fails instead of hanging.
TEST_F(E2eHostWait, MainWindowIsPaintedWhileTheDrawingProgramWaitsForItsUser)
{
    hosttest::HostProcess host({QStringLiteral("--stdin"), hosttest::CopyOfSample(dir.path())},
                               QGuiApplication::platformName());
    ASSERT_TRUE(host.WaitForLine(QStringLiteral("ready "))) << host.Lines().join(u'\n').toStdString();
    StartForImport(false, "Base 600");
    RunCommand(&TForm1::N3Click, TPlace::DataMenu);
    ASSERT_EQ(DataBase->TDetails.RecordCount(), 4);
    ASSERT_TRUE(Form1->isVisible());

    PaintCounter counter;
    Form1->installEventFilter(&counter);
    bool asked = false, paintedWhileAsked = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!asked) {
            if (!host.Lines().join(u'\n').contains(QStringLiteral("Press Enter")))
                return;
            asked = true;
            counter.paints = 0;
            Form1->update();
            return;
        }
        if (counter.paints > 0 && !paintedWhileAsked) {
            paintedWhileAsked = true;
            host.Type("\n");
        }
    });
    poll.start();

    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    const qint64 pid = host.Pid();
    std::thread guard([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!ended.wait_for(lock, std::chrono::seconds(60), [&] { return done; }))
            ::kill(pid_t(pid), SIGKILL);
    });
    RunCommand(&TForm1::ToolButton3Click, TPlace::DetailsBar);
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    ended.notify_all();
    guard.join();
    poll.stop();
    Form1->removeEventFilter(&counter);

    EXPECT_TRUE(asked) << host.Lines().join(u'\n').toStdString();
    EXPECT_TRUE(paintedWhileAsked);
    EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->Texts().join('|').toStdString();
    EXPECT_TRUE(Form1->isVisible());
    Stop();
}

} // namespace
