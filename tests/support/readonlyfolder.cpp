#include "support/readonlyfolder.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Why the folder refuses a new file, empty when it takes one (which is removed again).
QString NewFileRefusal(const QString &folder)
{
    const QByteArray probe = QFile::encodeName(folder + QStringLiteral("/.read-only-probe"));
    const int fd = open(probe.constData(), O_CREAT | O_EXCL | O_WRONLY, 0600);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    close(fd);
    unlink(probe.constData());
    return QString();
}

// Sets or clears the immutable flag of the folder; false when that is not allowed.
bool SetImmutable(const QString &folder, bool immutable)
{
    const int fd = open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return done;
}

} // namespace

ReadOnlyFolder::ReadOnlyFolder(QString folder) : folder_(std::move(folder))
{
    struct stat info {};
    if (stat(QFile::encodeName(folder_).constData(), &info) == 0)
        mode_ = info.st_mode & 07777;
    chmod(QFile::encodeName(folder_).constData(), 0500);
    reason_ = NewFileRefusal(folder_);
    if (reason_.isEmpty() && SetImmutable(folder_, true)) {
        immutable_ = true;
        reason_ = NewFileRefusal(folder_);
    }
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    if (immutable_)
        SetImmutable(folder_, false);
    chmod(QFile::encodeName(folder_).constData(), mode_);
}

} // namespace testsupport
