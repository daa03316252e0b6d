// Where the sockets live, and who may reach them.
#include "platform/automation/remote.h"
#include "platform/automation/remotepeer.h"

#include <QDir>
#include <QFile>

#include <cerrno>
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

void PrepareSocketFolder(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        throw AutomationError(QStringLiteral("Cannot create the folder %1 of the automation sockets").arg(folder));
    struct stat st {};
    if (lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        throw AutomationError(QStringLiteral("The folder %1 of the automation sockets does not belong to this user").arg(folder));
    // Our own folder with looser rights (made by hand): close it.
    if ((st.st_mode & 077) != 0 && chmod(path.constData(), 0700) != 0)
        throw AutomationError(QStringLiteral("The folder %1 of the automation sockets cannot be made private").arg(folder));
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
