// Opening a file with the desktop's program: xdg-open's exit status is the desktop's answer.
#include "platform/win/shellopen.h"
#include "support/environment.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

// Long enough for a shell script's answer on a slow, busy machine; the answer ends the wait.
constexpr int AnswerWaitMs = 120000;

QByteArray ReadAll(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

TEST(ShellOpen, TheDesktopsAnswerDecides)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("Order 7 (2).xlsx"), asked = dir.filePath("asked");
    const QByteArray record = "echo \"$1\" > '" + asked.toUtf8() + "'\n";
    const struct {
        const char *name;
        QByteArray body;
        bool opened;
    } cases[] = {{"opened", record + "exit 0", true},
                 {"no method available", record + "exit 3", false},
                 {"file not found", record + "exit 2", false},
                 {"ended by a signal", record + "kill -9 $$", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(asked);
        const testsupport::ScopedXdgOpen opener(c.body);
        EXPECT_EQ(win::ShellOpenWithin(file, AnswerWaitMs), c.opened);
        EXPECT_EQ(ReadAll(asked), file.toUtf8());
    }
    // No xdg-open at all.
    QTemporaryDir empty;
    const testsupport::ScopedEnv path("PATH", empty.path().toUtf8());
    EXPECT_FALSE(win::ShellOpen(file));
}

// An xdg-open that runs the program itself (a desktop it does not know) has not ended when the
// wait is over: the file counts as opened, and the program is left running, in a session of its
// own, so that a signal to ours (Ctrl+C in the terminal) does not end it.
TEST(ShellOpen, AnOpenerStillRunningIsLeftToRun)
{
    QTemporaryDir dir;
    const QString pidFile = dir.filePath("pid");
    const testsupport::ScopedXdgOpen opener("echo $$ > '" + pidFile.toUtf8() + "'\nexec /bin/sleep 60");
    EXPECT_TRUE(win::ShellOpen(dir.filePath("a.xlsx")));
    // On a slow machine the wait may be over before the script has written its number.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReadAll(pidFile).toInt() > 0; }, AnswerWaitMs));
    const pid_t pid = ReadAll(pidFile).toInt();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(kill(pid, 0), 0) << "the program was stopped";
    EXPECT_EQ(getsid(pid), pid);
    kill(pid, SIGTERM);
}

} // namespace
