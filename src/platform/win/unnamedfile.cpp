#include "platform/win/unnamedfile.h"

#include "platform/win/sysutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win {

namespace {

QByteArray Encoded(const QString &path) { return QFile::encodeName(path); }

// A name beside the file that nothing else uses for long: "<name>.<six letters>~".
QString PassingName(const QString &fileName)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix;
    for (int i = 0; i < 6; ++i)
        suffix += QLatin1Char(letters[QRandomGenerator::system()->bounded(int(sizeof letters - 1))]);
    return fileName + QLatin1Char('.') + suffix + QLatin1Char('~');
}

mode_t Mode(QFileDevice::Permissions permissions)
{
    mode_t mode = 0;
    const std::pair<QFileDevice::Permission, mode_t> bits[] = {
        {QFileDevice::ReadOwner, S_IRUSR}, {QFileDevice::WriteOwner, S_IWUSR}, {QFileDevice::ExeOwner, S_IXUSR},
        {QFileDevice::ReadGroup, S_IRGRP}, {QFileDevice::WriteGroup, S_IWGRP}, {QFileDevice::ExeGroup, S_IXGRP},
        {QFileDevice::ReadOther, S_IROTH}, {QFileDevice::WriteOther, S_IWOTH}, {QFileDevice::ExeOther, S_IXOTH},
    };
    for (const auto &[permission, bit] : bits)
        if (permissions.testFlag(permission))
            mode |= bit;
    return mode;
}

} // namespace

UnnamedFile::UnnamedFile(QString fileName) : fileName_(std::move(fileName))
{
    const QString folder = QFileInfo(fileName_).path();
    fd_ = open(Encoded(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    // EISDIR: a kernel that knows no unnamed files opened the folder itself.
    if (fd_ >= 0)
        return;
    if (errno != EOPNOTSUPP && errno != EISDIR)
        Fail(errno);
    do {
        passingName_ = PassingName(fileName_);
        fd_ = open(Encoded(passingName_).constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
    } while (fd_ < 0 && errno == EEXIST);
    if (fd_ < 0) {
        passingName_.clear();
        Fail(errno);
    }
}

UnnamedFile::~UnnamedFile()
{
    Drop();
}

void UnnamedFile::Drop()
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    if (!passingName_.isEmpty())
        unlink(Encoded(passingName_).constData());
    passingName_.clear();
}

QString UnnamedFile::OpenPath() const
{
    return passingName_.isEmpty() ? QStringLiteral("/proc/self/fd/%1").arg(fd_) : passingName_;
}

void UnnamedFile::Write(const QByteArray &bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written = write(fd_, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            Fail(written == 0 ? EIO : errno);
        done += written;
    }
}

void UnnamedFile::SetPermissions(QFileDevice::Permissions permissions)
{
    if (fchmod(fd_, Mode(permissions)) != 0)
        Fail(errno);
}

void UnnamedFile::Commit()
{
    // What a crash right after the commit may not lose.
    if (fdatasync(fd_) != 0)
        Fail(errno);
    if (passingName_.isEmpty()) {
        // The descriptor's link in /proc names the unnamed file; linking a name to the descriptor
        // itself (AT_EMPTY_PATH) would need a privilege.
        const QByteArray self = Encoded(OpenPath());
        int linked = -1;
        do {
            passingName_ = PassingName(fileName_);
            linked = linkat(AT_FDCWD, self.constData(), AT_FDCWD, Encoded(passingName_).constData(), AT_SYMLINK_FOLLOW);
        } while (linked != 0 && errno == EEXIST);
        if (linked != 0) {
            const int error = errno;
            passingName_.clear();
            Fail(error);
        }
    }
    // rename() replaces the old file in one step; on failure the passing name goes with Drop.
    if (std::rename(Encoded(passingName_).constData(), Encoded(fileName_).constData()) != 0)
        Fail(errno);
    passingName_.clear();
    Drop();
}

bool UnnamedFile::CommitNew(const QString &fileName)
{
    fileName_ = fileName;
    if (fdatasync(fd_) != 0)
        Fail(errno);
    const QByteArray target = Encoded(fileName_);
    // Both fail with EEXIST, and change nothing, when the name is taken.
    const int linked = passingName_.isEmpty()
                           ? linkat(AT_FDCWD, Encoded(OpenPath()).constData(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW)
                           : renameat2(AT_FDCWD, Encoded(passingName_).constData(), AT_FDCWD, target.constData(),
                                       RENAME_NOREPLACE);
    if (linked != 0) {
        if (errno == EEXIST)
            return false;
        Fail(errno);
    }
    passingName_.clear();
    Drop();
    return true;
}

void UnnamedFile::Fail(int error) const
{
    const QString reason = QString::fromLocal8Bit(std::strerror(error));
    throw FileError(QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(fileName_), reason), reason);
}

} // namespace win
