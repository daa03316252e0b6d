// Opening a file with the desktop's program: xdg-open's exit status is the desktop's answer.
#include "platform/win/shellopen.h"
#include "support/environment.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <unistd.h>

namespace {

// Long enough for a shell script's answer on a slow, busy machine; the answer ends the wait.
constexpr int AnswerWaitMs = 120000;

QByteArray ReadAll(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

// The answer, once xdg-open has given it; waits however slow the machine.
std::optional<bool> AnswerOf(win::ShellOpening &opening)
{
    return QTest::qWaitFor([&] { return opening.Answer().has_value(); }, AnswerWaitMs) ? opening.Answer() : std::nullopt;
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
        win::ShellOpening opening(file);
        EXPECT_EQ(AnswerOf(opening), std::optional<bool>(c.opened));
        EXPECT_EQ(ReadAll(asked), file.toUtf8());
    }
    // No xdg-open at all: answered at once.
    QTemporaryDir empty;
    const testsupport::ScopedEnv path("PATH", empty.path().toUtf8());
    EXPECT_EQ(win::ShellOpening(file).Answer(), std::optional<bool>(false));
}

// An xdg-open that runs the program itself (a desktop it does not know) gives no answer while it
// runs; dropped, it is left running, in a session of its own, so that a signal to ours (Ctrl+C in
// the terminal) does not end it, and its end is still collected.
TEST(ShellOpen, AnOpenerStillRunningIsLeftToRun)
{
    QTemporaryDir dir;
    const QString pidFile = dir.filePath("pid");
    const testsupport::ScopedXdgOpen opener("echo $$ > '" + pidFile.toUtf8() + "'\nexec /bin/sleep 600");
    pid_t pid = 0;
    {
        win::ShellOpening opening(dir.filePath("a.xlsx"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return ReadAll(pidFile).toInt() > 0; }, AnswerWaitMs));
        pid = ReadAll(pidFile).toInt();
        EXPECT_EQ(opening.Answer(), std::nullopt);
    }
    ASSERT_GT(pid, 0);
    EXPECT_EQ(kill(pid, 0), 0) << "the program was stopped";
    EXPECT_EQ(getsid(pid), pid);
    kill(pid, SIGTERM);
    // Collected: no zombie stays.
    EXPECT_TRUE(QTest::qWaitFor([&] { return kill(pid, 0) != 0; }, AnswerWaitMs));
}

} // namespace
