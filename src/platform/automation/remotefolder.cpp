// Where the sockets live, and who may reach them.
#include "platform/automation/remote.h"
#include "platform/automation/remotepeer.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ax {

QString SocketFolder()
{
    const QString forced = qEnvironmentVariable("KORTELO_AUTOMATION_DIR");
    if (!forced.isEmpty())
        return QDir::cleanPath(forced);
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return QDir::cleanPath(runtime + QStringLiteral("/kortelo"));
    return QStringLiteral("/tmp/kortelo-%1").arg(geteuid());
}

QString SocketPath(const QString &progId)
{
    // Registered names match without regard to case; keep the file name to plain characters.
    QString name;
    for (QChar c : progId.toLower())
        name.append(c.isLetterOrNumber() || c == u'.' || c == u'-' || c == u'_' ? c : QChar(u'_'));
    return SocketFolder() + u'/' + name;
}

bool IsPrivateFolder(const QString &folder)
{
    struct stat st {};
    if (lstat(QFile::encodeName(folder).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

namespace {

// A user by name and number ("alice (uid 1001)"), by number alone when the system has no name.
QString UserName(uid_t uid)
{
    passwd entry {};
    passwd *found = nullptr;
    char buffer[4096];
    if (getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return QStringLiteral("%1 (uid %2)").arg(QString::fromLocal8Bit(found->pw_name)).arg(uid);
    return QStringLiteral("uid %1").arg(uid);
}

// Why programs cannot attach, and what helps where the folder is the shared /tmp's.
[[noreturn]] void FolderUnusable(const QString &problem)
{
    QString text = problem + QStringLiteral(": programs cannot attach to this drawing program.");
    if (qEnvironmentVariableIsEmpty("KORTELO_AUTOMATION_DIR") && qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        text += QStringLiteral(" Setting XDG_RUNTIME_DIR to a folder of your own avoids it.");
    throw SocketFolderError(text);
}

} // namespace

void PrepareSocketFolder(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        FolderUnusable(QStringLiteral("Cannot create the folder %1 of the automation sockets (%2)")
                           .arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st {};
    if (lstat(path.constData(), &st) != 0)
        FolderUnusable(QStringLiteral("Cannot read the folder %1 of the automation sockets (%2)")
                           .arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    if (st.st_uid != geteuid())
        FolderUnusable(QStringLiteral("%1, the folder of the automation sockets, belongs to another user, %2")
                           .arg(folder, UserName(st.st_uid)));
    if (!S_ISDIR(st.st_mode))
        FolderUnusable(QStringLiteral("%1, the folder of the automation sockets, is a file or a link of %2, not a folder")
                           .arg(folder, UserName(st.st_uid)));
    // Our own folder with looser rights (made by hand): close it.
    if ((st.st_mode & 077) != 0 && chmod(path.constData(), 0700) != 0)
        FolderUnusable(QStringLiteral("The folder %1 of the automation sockets cannot be made private (%2)")
                           .arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
}

bool PeerIsThisUser(qintptr socketDescriptor)
{
    struct ucred cred {};
    socklen_t length = sizeof cred;
    if (getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
        return false;
    return cred.uid == geteuid();
}

} // namespace ax
