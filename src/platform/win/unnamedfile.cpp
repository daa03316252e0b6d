#include "platform/win/unnamedfile.h"

#include "platform/win/sysutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win {

int UnnamedFileCalls::OpenUnnamed(const QByteArray &folder, int flags)
{
    return open(folder.constData(), O_TMPFILE | flags, 0666);
}

int UnnamedFileCalls::ChangeMode(int fd, unsigned mode) { return fchmod(fd, mode_t(mode)); }

int UnnamedFileCalls::RenameNew(const QByteArray &from, const QByteArray &to)
{
    return renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
}

int UnnamedFileCalls::Link(const QByteArray &from, const QByteArray &to) { return link(from.constData(), to.constData()); }

namespace {

UnnamedFileCalls systemCalls;
UnnamedFileCalls *calls = &systemCalls;

QByteArray Encoded(const QString &path) { return QFile::encodeName(path); }

// This host as a file name may hold it.
QString HostTag()
{
    static const QString tag = [] {
        QString host = QSysInfo::machineHostName();
        host.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9-]")), QStringLiteral("-"));
        return host.isEmpty() ? QStringLiteral("host") : host;
    }();
    return tag;
}

// A name beside the file that nothing else uses for long and that tells whose it is:
// "<name>.kortelo-<host>-<process id>-<six letters>~".
QString PassingName(const QString &fileName)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix;
    for (int i = 0; i < 6; ++i)
        suffix += QLatin1Char(letters[QRandomGenerator::system()->bounded(int(sizeof letters - 1))]);
    return QStringLiteral("%1.kortelo-%2-%3-%4~").arg(fileName, HostTag(), QString::number(getpid()), suffix);
}

// The passing names in the folder that processes of this program on this host left when they
// ended: a process that still runs (or whose id another process has taken since) keeps its own,
// and another host's are never touched.
void RemoveLeftovers(const QString &folder)
{
    static const QRegularExpression passing(QStringLiteral("^.+\\.kortelo-([A-Za-z0-9-]+)-([0-9]{1,9})-[A-Za-z0-9]{6}~$"));
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({QStringLiteral("*.kortelo-*~")}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = passing.match(name);
        if (!match.hasMatch() || match.captured(1) != HostTag())
            continue;
        const pid_t pid = pid_t(match.captured(2).toInt());
        if (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH)
            unlink(Encoded(dir.filePath(name)).constData()); // another one may have removed it first
    }
}

// A file system that keeps no permissions (FAT, NTFS through FUSE) refuses to set them so.
// (ENOTSUP is EOPNOTSUPP here.)
bool KeepsNoPermissions(int error) { return error == ENOSYS || error == EPERM || error == EOPNOTSUPP; }

// Renames without ever replacing a file, also where the file system cannot refuse to replace in
// one step (EINVAL from many FUSE file systems): a hard link fails on a taken name, and where
// there are none either (FAT), the name is looked at just before the rename. EEXIST when taken.
int RenameNew(const QByteArray &from, const QByteArray &to)
{
    if (calls->RenameNew(from, to) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    if (calls->Link(from, to) == 0)
        return unlink(from.constData());
    if (errno == EEXIST)
        return -1;
    struct stat taken;
    if (lstat(to.constData(), &taken) == 0) {
        errno = EEXIST;
        return -1;
    }
    return rename(from.constData(), to.constData());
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
    RemoveLeftovers(folder);
    fd_ = calls->OpenUnnamed(Encoded(folder), O_RDWR | O_CLOEXEC);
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
    if (calls->ChangeMode(fd_, Mode(permissions)) != 0 && !KeepsNoPermissions(errno))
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
                           : RenameNew(Encoded(passingName_), target);
    if (linked != 0) {
        if (errno == EEXIST)
            return false;
        Fail(errno);
    }
    passingName_.clear();
    Drop();
    return true;
}

void SetUnnamedFileCalls(UnnamedFileCalls *replacement) { calls = replacement ? replacement : &systemCalls; }

void UnnamedFile::Fail(int error) const
{
    const QString reason = QString::fromLocal8Bit(std::strerror(error));
    throw FileError(QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(fileName_), reason), reason);
}

} // namespace win
