/*
 * Starts xdg-open without waiting for it and lets the caller poll for the outcome. A positive pid_
 * means that the child has not been reaped yet; once it is zero, answer_ holds the final result,
 * which further calls to Answer repeat.
 */
#include "platform/win/shellopen.h"

#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace win {

ShellOpening::ShellOpening(const QString &fileName)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        answer_ = false;
        return;
    }
    QByteArray program = QFile::encodeName(opener), file = QFile::encodeName(fileName);
    char *argv[] = {program.data(), file.data(), nullptr};
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // posix_spawn returns the error number itself, and zero for success.
    const int failed = posix_spawn(&pid_, program.constData(), nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (failed) {
        pid_ = 0;
        answer_ = false;
    }
}

ShellOpening::~ShellOpening()
{
    if (pid_ > 0)
        std::thread([pid = pid_] { waitpid(pid, nullptr, 0); }).detach();
}

std::optional<bool> ShellOpening::Answer()
{
    if (pid_ > 0) {
        int status = 0;
        const pid_t ended = waitpid(pid_, &status, WNOHANG);
        if (ended == 0 || (ended < 0 && errno == EINTR))
            return std::nullopt;
        answer_ = ended == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        // Once reaped, the number may be given to another process, so it is dropped here and the
        // destructor does not wait on it.
        pid_ = 0;
    }
    return answer_;
}

} // namespace win
