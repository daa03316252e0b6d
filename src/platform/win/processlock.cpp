#include "platform/win/processlock.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace win {

namespace {

// Writes all of the bytes at the start of the file, which then holds them alone.
bool WriteWhole(int fd, const QByteArray &bytes)
{
    if (ftruncate(fd, 0) != 0)
        return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = pwrite(fd, bytes.constData() + done, std::size_t(bytes.size() - done), off_t(done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written == 0)
            errno = EIO;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

} // namespace

ProcessLock::ProcessLock(QString fileName) : fileName_(std::move(fileName)) {}

ProcessLock::~ProcessLock()
{
    Release();
}

void ProcessLock::Release()
{
    if (fd_ >= 0)
        close(fd_); // closing the file frees the lock
    fd_ = -1;
    locked_ = false;
}

ProcessLock::Result ProcessLock::Fail(int error)
{
    error_ = QString::fromLocal8Bit(std::strerror(error));
    Release();
    return Result::Failed;
}

ProcessLock::Result ProcessLock::TryLock()
{
    if (locked_)
        return Result::Locked;
    error_.clear();
    // Not inherited by programs this one starts: a child outliving the program would hold its lock.
    fd_ = open(QFile::encodeName(fileName_).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0)
        return Fail(errno);
    int locked = -1;
    do {
        locked = flock(fd_, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        if (errno != EWOULDBLOCK)
            return Fail(errno);
        Release();
        return Result::HeldByOther;
    }
    if (!WriteWhole(fd_, QByteArray::number(qint64(getpid())) + '\n'))
        return Fail(errno);
    locked_ = true;
    return Result::Locked;
}

qint64 ProcessLock::FilePid() const
{
    QFile file(fileName_);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    const qint64 pid = file.readLine(32).trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

} // namespace win
