/*
 * Runs the host as a child process and turns its standard output into a list of lines that tests
 * can wait on. The constructor prepares the folders and the pipe, then starts a thread that stays
 * in Read until the pipe ends. That thread and the test's share lines_, killOn_ and ended_ under
 * mutex_, and changed_ wakes a waiting test.
 */
#include "host_process.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace hosttest {

QString CopyOfSample(const QString &folder)
{
    const QString copy = folder + QStringLiteral("/cabinet.json");
    // QFile::copy does not overwrite, so an earlier copy has to go first.
    QFile::remove(copy);
    QFile::copy(QStringLiteral(KORTELO_SOURCE_PATH "/resources/drawings/cabinet.json"), copy);
    return copy;
}

HostProcess::HostProcess(const QStringList &arguments, const QString &platform, int descriptorLimit,
                         const QString &socketFolder)
{
    const QString sockets = socketFolder.isEmpty() ? temp_.path() + QStringLiteral("/sockets") : socketFolder;
    qputenv("KORTELO_AUTOMATION_DIR", sockets.toUtf8());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KORTELO_AUTOMATION_DIR"), sockets);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), temp_.path() + QStringLiteral("/data"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    process_.setProcessEnvironment(environment);

    // The host's standard output goes into a pipe of our own, read by a thread of our own.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    const int writeEnd = fds[1];
    process_.setChildProcessModifier([writeEnd, descriptorLimit] {
        // Runs in the child before exec: the duplicate on standard output lacks the close-on-exec
        // flag, so it alone survives into the host.
        dup2(writeEnd, STDOUT_FILENO);
        const rlimit limit{rlim_t(descriptorLimit), rlim_t(descriptorLimit)};
        if (descriptorLimit > 0)
            setrlimit(RLIMIT_NOFILE, &limit);
    });
    process_.setStandardErrorFile(temp_.path() + QStringLiteral("/host.err"));
    process_.start(QStringLiteral(KORTELO_ACADHOST_EXE), arguments);
    // While this process held a write end, Read would never see the end of the pipe.
    close(writeEnd);
    process_.waitForStarted();
    // Set before the reader starts, so that thread can use it without the lock.
    pid_ = process_.processId();
    reader_ = std::thread([this, fd = fds[0]] { Read(fd); });
}

HostProcess::~HostProcess()
{
    // The host's end closes the pipe, which lets Read return; joining first would wait on a living
    // host.
    Kill();
    if (reader_.joinable())
        reader_.join();
    qputenv("KORTELO_AUTOMATION_DIR", "/nonexistent/kortelo-tests");
}

void HostProcess::Read(int fd)
{
    QByteArray pending;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        pending.append(buffer, int(n));
        int end;
        // One read may end inside a line: "rea" stays pending until "dy 1" and its newline arrive.
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromLocal8Bit(pending.left(end));
            pending.remove(0, end + 1);
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.append(line);
            if (!killOn_.isEmpty() && line.contains(killOn_))
                ::kill(pid_t(pid_), SIGKILL);
            changed_.notify_all();
        }
    }
    close(fd);
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
    changed_.notify_all();
}

bool HostProcess::WaitForLine(const QString &part, int guardMs)
{
    return WaitForLines(part, 1, guardMs);
}

bool HostProcess::WaitForLines(const QString &part, int count, int guardMs)
{
    const auto enough = [&] {
        return std::count_if(lines_.cbegin(), lines_.cend(), [&](const QString &line) { return line.contains(part); })
            >= count;
    };
    std::unique_lock<std::mutex> lock(mutex_);
    // The host's end also stops the wait, so the count is checked again: one match of two wanted
    // gives false.
    return changed_.wait_for(lock, std::chrono::milliseconds(guardMs), [&] { return enough() || ended_; }) && enough();
}

void HostProcess::Type(const QByteArray &keys)
{
    process_.write(keys);
    process_.waitForBytesWritten();
}

void HostProcess::KillOnLine(const QString &part)
{
    // Only lines read from now on are compared, so this comes before the call that prints the
    // line.
    std::lock_guard<std::mutex> lock(mutex_);
    killOn_ = part;
}

void HostProcess::Kill()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.kill();
    process_.waitForFinished();
}

QStringList HostProcess::Lines()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

} // namespace hosttest
