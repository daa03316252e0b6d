#include "platform/win/shellopen.h"

#include "platform/win/clock.h"

#include <QFile>
#include <QStandardPaths>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace win {

namespace {

constexpr int PollMs = 20;

} // namespace

bool ShellOpen(const QString &fileName) { return ShellOpenWithin(fileName, ShellOpenWaitMs); }

bool ShellOpenWithin(const QString &fileName, int waitMs)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return false;
    QByteArray program = QFile::encodeName(opener), file = QFile::encodeName(fileName);
    char *argv[] = {program.data(), file.data(), nullptr};
    // Started as the shell starts a program: in a session of its own (a signal to ours does not
    // reach it), with no signal blocked or ignored.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, program.constData(), nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (failed)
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
        if (clock.NowMs() - started >= waitMs) {
            // It runs the program: its end is awaited elsewhere, so that it leaves no zombie.
            std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
            return true;
        }
        clock.Wait(PollMs);
    }
}

} // namespace win
