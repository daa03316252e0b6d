// The window search on a private X server: titles listed from the front, a window brought forward.
#include "platform/win/x11windows.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
// Last: Xlib defines macros such as None and Bool that clash with other headers.
#include <X11/Xlib.h>

namespace {

TEST(X11Windows, NoDisplayMeansNoWindowsAndNothingHappens)
{
    win::X11WindowSystem none(QStringLiteral(":987"));
    EXPECT_TRUE(none.TopLevelWindows().isEmpty());
    none.SetForegroundWindow(42); // must neither throw nor crash
}

class X11WindowsOnXvfb : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        // Xvfb writes its display number to the given descriptor once it accepts clients.
        server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                               QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QByteArray number;
        while (!number.contains('\n') && server.waitForReadyRead(10000))
            number += server.readAllStandardOutput();
        ASSERT_TRUE(number.contains('\n')) << "Xvfb did not start";
        displayNumber = QString::fromLatin1(number.trimmed());
        name = QStringLiteral(":") + displayNumber;
        display = XOpenDisplay(name.toLocal8Bit().constData());
        ASSERT_NE(nullptr, display);
    }
    void TearDown() override
    {
        if (display)
            XCloseDisplay(display);
        if (server.state() == QProcess::NotRunning)
            return;
        // Asked to end, the server removes its socket; killed, it leaves it behind.
        server.terminate();
        if (!server.waitForFinished(60000)) {
            ADD_FAILURE() << "Xvfb did not end when asked";
            server.kill();
            server.waitForFinished();
        }
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X") + displayNumber));
    }
    Window MakeWindow(const char *title)
    {
        const Window w = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 100, 100, 0, 0, 0);
        XStoreName(display, w, title);
        XMapWindow(display, w);
        XSync(display, False);
        return w;
    }

    QProcess server;
    QString displayNumber;
    QString name;
    Display *display = nullptr;
};

TEST_F(X11WindowsOnXvfb, ListsTitlesFromTheFrontAndRaisesAWindow)
{
    const Window back = MakeWindow("Drawing host - [Drawing1.dwg]");
    const Window front = MakeWindow("Terminal");
    win::X11WindowSystem x(name);

    QStringList titles;
    for (const win::TopLevelWindow &w : x.TopLevelWindows())
        titles << w.title;
    EXPECT_EQ((QStringList{QStringLiteral("Terminal"), QStringLiteral("Drawing host - [Drawing1.dwg]")}), titles);

    x.SetForegroundWindow(back);
    const QList<win::TopLevelWindow> after = x.TopLevelWindows();
    ASSERT_EQ(2, after.size());
    EXPECT_EQ(quint64(back), after[0].id);
    EXPECT_EQ(quint64(front), after[1].id);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    EXPECT_EQ(back, focus);
}

} // namespace
