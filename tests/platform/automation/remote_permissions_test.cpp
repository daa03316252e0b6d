// Only the user who runs the server may attach: the socket sits in a folder nobody else may
// enter, and the server checks the kernel's word on every peer as well.
#include "remote_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "support/environment.h"

#include <cerrno>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using remotetest::ServedTree;

namespace {

mode_t ModeOf(const QString &path)
{
    struct stat st {};
    if (lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 0777;
}

bool Attaches()
{
    try {
        return !ax::GetActiveObject(QStringLiteral("Test.Server")).IsNull();
    } catch (const ax::AutomationError &) {
        return false;
    }
}

enum Outcome { kRefusedByFolder = 10, kConnectFailedOtherwise = 11, kDroppedByServer = 20, kGreeted = 21, kNoSwitch = 30 };

// Tries the socket as another user, in a child process; what happened to it.
int ConnectAs(uid_t uid, const QString &socketPath)
{
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0)
            _exit(kNoSwitch);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            _exit(errno == EACCES ? kRefusedByFolder : kConnectFailedOtherwise);
        timeval wait{10, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        char byte[8];
        _exit(read(fd, byte, sizeof byte) > 0 ? kGreeted : kDroppedByServer);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(RemotePermissions, FolderAndSocketAreClosedToOthers)
{
    ServedTree served;
    ASSERT_EQ(served.error, QString());
    EXPECT_EQ(ModeOf(served.folder), mode_t(0700));
    EXPECT_EQ(ModeOf(served.path) & 077, mode_t(0));
    EXPECT_TRUE(ax::IsPrivateFolder(served.folder));
    EXPECT_TRUE(Attaches());

    // A folder others may enter is not trusted: no attaching through it.
    ASSERT_EQ(chmod(QFile::encodeName(served.folder).constData(), 0755), 0);
    EXPECT_FALSE(ax::IsPrivateFolder(served.folder));
    EXPECT_FALSE(Attaches());
    // Preparing it again closes it.
    ax::PrepareSocketFolder(served.folder);
    EXPECT_EQ(ModeOf(served.folder), mode_t(0700));
    EXPECT_TRUE(Attaches());

    // A link in place of the folder is refused.
    QTemporaryDir temp;
    const QString link = temp.path() + QStringLiteral("/link");
    ASSERT_TRUE(QFile::link(served.folder, link));
    EXPECT_FALSE(ax::IsPrivateFolder(link));
    EXPECT_THROW(ax::PrepareSocketFolder(link), ax::AutomationError);
}

TEST(RemotePermissions, AnotherUserCannotConnect)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    const uid_t nobody = 65534;
    ServedTree served;
    ASSERT_EQ(served.error, QString());

    EXPECT_EQ(ConnectAs(nobody, served.path), kRefusedByFolder);

    // Even with the folder and the socket opened to everyone by hand, the server drops the
    // stranger without a greeting, while this user is still served.
    for (const QString &path : {QFileInfo(served.folder).path(), served.folder, served.path})
        ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0777), 0);
    EXPECT_EQ(ConnectAs(nobody, served.path), kDroppedByServer);
    ASSERT_EQ(chmod(QFile::encodeName(served.folder).constData(), 0700), 0);
    EXPECT_TRUE(Attaches());
}

// A folder of the sockets that cannot be used is refused naming it and its owner; where it is the
// shared one used for lack of XDG_RUNTIME_DIR, the refusal says that setting it avoids this.
TEST(RemotePermissions, AnUnusableSocketFolderIsToldWithItsOwnerAndWhatAvoidsIt)
{
    QTemporaryDir temp;
    const QString file = temp.filePath(QStringLiteral("kortelo-taken"));
    QFile taken(file);
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    const QString me = QStringLiteral("(uid %1)").arg(geteuid());
    const QString advice = QStringLiteral(" Setting XDG_RUNTIME_DIR to a folder of your own avoids it.");
    struct Case {
        const char *what;
        QByteArray runtime;
        QByteArray forced;
        bool advised;
    };
    const Case cases[] = {
        {"for lack of XDG_RUNTIME_DIR", "", "", true},
        {"under XDG_RUNTIME_DIR", temp.path().toUtf8(), "", false},
        {"named for tests", "", temp.path().toUtf8(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const testsupport::ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime);
        const testsupport::ScopedEnv forced("KORTELO_AUTOMATION_DIR", c.forced);
        QString text;
        try {
            ax::PrepareSocketFolder(file);
        } catch (const ax::SocketFolderError &e) {
            text = e.Text();
        }
        EXPECT_TRUE(text.startsWith(file + QStringLiteral(", the folder of the automation sockets, is a file or a link of ")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(me + QStringLiteral(", not a folder: programs cannot attach to this drawing program.")))
            << text.toStdString();
        EXPECT_EQ(text.endsWith(advice), c.advised) << text.toStdString();
    }
}
