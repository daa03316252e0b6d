#include "platform/win/shellopen.h"

#include "platform/win/clock.h"

#include <QFile>
#include <QStandardPaths>

#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace win {

namespace {

constexpr int PollMs = 20;

} // namespace

bool ShellOpen(const QString &fileName)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return false;
    QByteArray program = QFile::encodeName(opener), file = QFile::encodeName(fileName);
    char *argv[] = {program.data(), file.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.constData(), nullptr, nullptr, argv, environ) != 0)
        return false;
    Clock &clock = CurrentClock();
    const qint64 started = clock.NowMs();
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (ended < 0)
            return false;
        if (clock.NowMs() - started >= ShellOpenWaitMs) {
            // It runs the program: its end is awaited elsewhere, so that it leaves no zombie.
            std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
            return true;
        }
        clock.Wait(PollMs);
    }
}

} // namespace win
