// Calls across the socket: values, object references, out parameters and refusals arrive as the
// server gave them; a server that stops answering gives an error instead of a hang.
#include "remote_support.h"

#include <QDate>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <QtEndian>
#include <QFile>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include "support/automationerrors.h"
#include "platform/automation/remotewire.h"

using remotetest::ServedTree;

namespace {

using testsupport::ErrorOf;

ax::Object Attach(const QString &progId = QStringLiteral("Test.Server"))
{
    return ax::GetActiveObject(progId);
}

// Binds a socket file for `progId` and closes it, as a killed server leaves it.
void LeaveDeadSocket(const QString &progId)
{
    const QByteArray path = QFile::encodeName(ax::SocketPath(progId));
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    close(fd);
}

} // namespace

TEST(RemoteTransport, ValuesCrossUnchanged)
{
    ServedTree served;
    ASSERT_EQ(served.error, QString());
    const ax::Object root = Attach();
    ax::Matrix m = ax::Matrix::Identity();
    m.m[0][3] = 12.5;
    m.m[2][1] = -0.25;
    const QVariant values[] = {
        QVariant(),
        ax::Null(),
        QVariant(true),
        QVariant::fromValue(qint16(-1001)),
        QVariant(70000),
        QVariant(1991.4159),
        QVariant(QStringLiteral("Панель \"A\\1\"")),
        QVariant::fromValue(ax::Int16Array{1001, 1000, 1071, 1010}),
        ax::FromPoint(600, -400.5, 16),
        QVariant(QVariantList{1001, QStringLiteral("Qarix"), ax::FromPoint(1, 0, 0), QVariantList{ax::Null()}}),
        ax::FromMatrix(m),
        QVariant(QStringList{QStringLiteral("a"), QString()}),
    };
    for (const QVariant &v : values) {
        SCOPED_TRACE(v.metaType().name() ? v.metaType().name() : "empty");
        const QVariant back = root.Call("Echo", {v});
        EXPECT_EQ(back.metaType(), v.metaType());
        if (v.metaType() == QMetaType::fromType<ax::Matrix>())
            EXPECT_TRUE(back.value<ax::Matrix>() == m);
        else if (v.metaType() == QMetaType::fromType<ax::DoubleArray>())
            EXPECT_EQ(back.value<ax::DoubleArray>(), v.value<ax::DoubleArray>());
        else if (v.metaType() == QMetaType::fromType<ax::Int16Array>())
            EXPECT_EQ(back.value<ax::Int16Array>(), v.value<ax::Int16Array>());
        else if (v.metaType() == QMetaType::fromType<QVariantList>()) {
            const QVariantList list = back.toList();
            ASSERT_EQ(list.size(), 4);
            EXPECT_EQ(list[1].toString(), QStringLiteral("Qarix"));
            EXPECT_EQ(list[2].value<ax::DoubleArray>(), (ax::DoubleArray{1, 0, 0}));
            EXPECT_TRUE(ax::IsNull(list[3].toList().value(0)));
        } else
            EXPECT_EQ(back, v);
    }
    // A value of a kind automation does not carry fails loudly on either side.
    EXPECT_EQ(ErrorOf([&] { root.Call("Echo", {QDate(2024, 1, 2)}); }), QString::fromLatin1(ax::kTypeMismatch));
    EXPECT_EQ(ErrorOf([&] { root.Call("Odd"); }), QString::fromLatin1(ax::kTypeMismatch));
    EXPECT_EQ(root.Get("Name").toString(), QStringLiteral("root"));
}

TEST(RemoteTransport, ObjectsOutParametersAndRefusals)
{
    ServedTree served;
    ASSERT_EQ(served.error, QString());
    const ax::Object root = Attach();

    // The same server object comes back as the same reference and can be handed back.
    const ax::Object child = root.GetObject("Child");
    EXPECT_TRUE(child == root.GetObject("Child"));
    EXPECT_FALSE(child == root);
    child.Put("Name", QStringLiteral("Side"));
    EXPECT_EQ(served.root->child->name, QStringLiteral("Side"));
    EXPECT_TRUE(ax::ToBool(root.Call("IsChild", {ax::FromObject(child)})));
    EXPECT_FALSE(ax::ToBool(root.Call("IsChild", {ax::FromObject(root)})));
    // Objects of this process cannot be handed to another one.
    auto local = std::make_shared<remotetest::Node>();
    EXPECT_EQ(ErrorOf([&] { root.Call("IsChild", {ax::FromObject(ax::Object(local))}); }), QString::fromLatin1(ax::kTypeMismatch));

    QVariant a = QVariant::fromValue(ax::Int16Array{1001});
    QVariant b = QStringLiteral("Qarix");
    EXPECT_EQ(root.Call("Swap", {ax::Out(a), ax::Out(b)}).toInt(), 2);
    EXPECT_EQ(a.toString(), QStringLiteral("Qarix"));
    EXPECT_EQ(b.value<ax::Int16Array>(), ax::Int16Array{1001});

    // Refusals carry the server's text, and the connection goes on working after them.
    EXPECT_EQ(ErrorOf([&] { root.Call("Fail"); }), QStringLiteral("On locked layer"));
    EXPECT_EQ(ErrorOf([&] { root.Call("NoSuchMember"); }), QString::fromLatin1(ax::kUnknownName));
    EXPECT_EQ(child.Get("Name").toString(), QStringLiteral("Side"));
}

TEST(RemoteTransport, ServerForgetsWhatTheClientDropped)
{
    ServedTree served;
    ASSERT_EQ(served.error, QString());
    {
        const ax::Object root = Attach();
        root.GetObject("Child");                        // held by nobody on this side
        const ax::Object child = root.GetObject("Child"); // so this is handed out anew
        EXPECT_EQ(served.root->child.use_count(), 2);
    }
    // The last proxy closed the connection; the server let go of everything it had handed out.
    for (int i = 0; i < 1000 && served.Connections() > 0; ++i)
        QThread::yieldCurrentThread();
    EXPECT_EQ(served.Connections(), 0);
    EXPECT_EQ(served.root->child.use_count(), 1);
}

TEST(RemoteTransport, AttachingNeedsARunningServer)
{
    {
        ServedTree served;
        ASSERT_EQ(served.error, QString());
        EXPECT_EQ(ErrorOf([] { Attach(QStringLiteral("Other.Server")); }), QString::fromLatin1(ax::kOperationUnavailable));
        // A second server under the same name is refused while the first one answers.
        ax::RemoteServer second(QStringLiteral("test.server"), ax::Object(std::make_shared<remotetest::Node>()));
        EXPECT_NE(ErrorOf([&] { second.Listen(); }), QString());
        EXPECT_FALSE(Attach().IsNull());
    }
    // No server at all (the folder is gone with it).
    EXPECT_EQ(ErrorOf([] { Attach(); }), QString::fromLatin1(ax::kOperationUnavailable));
}

TEST(RemoteTransport, SocketLeftByADeadServerIsReplaced)
{
    QTemporaryDir temp;
    const QString folder = temp.path() + QStringLiteral("/sockets");
    qputenv("KORTELO_AUTOMATION_DIR", folder.toUtf8());
    ax::PrepareSocketFolder(folder);
    // A socket file nobody listens on any more, as a killed server leaves it.
    LeaveDeadSocket(QStringLiteral("Test.Server"));
    ASSERT_TRUE(QFile::exists(ax::SocketPath(QStringLiteral("Test.Server"))));
    ServedTree served(QStringLiteral("Test.Server"), folder);
    EXPECT_EQ(served.error, QString());
    EXPECT_FALSE(Attach().IsNull());
}

TEST(RemoteTransport, SilentServerGivesAnErrorNotAHang)
{
    ServedTree served;
    ASSERT_EQ(served.error, QString());
    QSemaphore release;
    served.root->hangUntil = &release;
    served.root->lingerMs = 900;
    ax::SetReplyTimeoutForTests(300);
    const ax::Object root = Attach();

    // A call waiting for the server's user (an event loop running) outlasts the timeout.
    EXPECT_EQ(root.Call("Linger").toInt(), 900);
    // A server that answers nothing at all does not.
    EXPECT_EQ(ErrorOf([&] { root.Call("Hang"); }), QString::fromLatin1(ax::kCallFailed));
    EXPECT_EQ(ErrorOf([&] { root.Get("Name"); }), QString::fromLatin1(ax::kServerUnavailable));
    release.release();
    ax::SetReplyTimeoutForTests(0);
    // A fresh attach works again.
    EXPECT_EQ(Attach().Get("Name").toString(), QStringLiteral("root"));
}

// A call that waits for the server's user leaves the caller's thread handling its events (its
// windows are painted), and a call made from those events is refused instead of being mixed
// into the waiting one; the connection goes on.
TEST(RemoteTransport, ACallWaitingForTheServersUserKeepsTheCallersEventsHandled)
{
    ServedTree served;
    ASSERT_EQ(served.error, QString());
    served.root->lingerMs = 600;
    const ax::Object root = Attach();
    bool inside = false, ran = false;
    QString nested;
    QTimer::singleShot(0, [&] {
        ran = inside;
        nested = ErrorOf([&] { root.Get("Name"); });
    });
    inside = true;
    EXPECT_EQ(root.Call("Linger").toInt(), 600);
    inside = false;
    EXPECT_TRUE(ran);
    EXPECT_EQ(nested, QString::fromLatin1(ax::kCallWhileWaiting));
    EXPECT_EQ(root.Get("Name").toString(), QStringLiteral("root"));
}

namespace {

// A client that writes whatever bytes it is given, as a broken or hostile peer would, after the
// hello every client says (unless told not to).
class RawClient {
public:
    explicit RawClient(const QString &path, bool sayHello = true)
    {
        socket.connectToServer(path);
        connected = socket.waitForConnected(3000);
        if (connected && sayHello)
            Send(ax::wire::Frame(ax::wire::Hello()));
    }
    void Send(const QByteArray &bytes)
    {
        socket.write(bytes);
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(3000)) {
        }
    }
    // True when the server closes the connection within `ms`; what it sent meanwhile is kept.
    bool ClosedWithin(int ms)
    {
        QElapsedTimer waited;
        waited.start();
        while (socket.state() == QLocalSocket::ConnectedState && waited.elapsed() < ms) {
            socket.waitForReadyRead(20);
            received += socket.readAll();
        }
        received += socket.readAll();
        return socket.state() != QLocalSocket::ConnectedState;
    }
    // Waits until the server's thread serves the connection (its hello and ready came); false
    // when it closed the connection first.
    bool Served()
    {
        const QByteArray both = ax::wire::Frame(ax::wire::Hello()) + ax::wire::Frame(ax::wire::Signal(ax::wire::kReady));
        while (received.size() < both.size() && socket.state() == QLocalSocket::ConnectedState)
            if (socket.bytesAvailable() > 0 || socket.waitForReadyRead(30000))
                received += socket.readAll();
            else
                break;
        received += socket.readAll();
        return received.startsWith(both);
    }
    QLocalSocket socket;
    bool connected = false;
    QByteArray received;
};

// A framed message of that kind for request 1, the rest written by `rest`.
QByteArray Message(quint8 kind, const std::function<void(QDataStream &)> &rest)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    ax::wire::SetUp(out);
    out << kind << quint32(1);
    rest(out);
    return ax::wire::Frame(payload);
}

// A call of the root's member with the rest of the message written by `rest`.
QByteArray Call(const std::function<void(QDataStream &)> &rest) { return Message(ax::wire::kCall, rest); }

QByteArray Header(quint32 length)
{
    QByteArray header(4, Qt::Uninitialized);
    qToLittleEndian<quint32>(length, header.data());
    return header;
}

constexpr quint8 kStringListTag = 12;

} // namespace

namespace {

// Reads from the raw client until `expected` has come whole (or nothing more comes for 30 s).
QByteArray Received(RawClient &raw, qsizetype expected)
{
    QByteArray bytes = raw.socket.readAll();
    while (bytes.size() < expected && raw.socket.waitForReadyRead(30000))
        bytes += raw.socket.readAll();
    return bytes;
}

} // namespace

// A server whose own thread is busy (a long job on it) greets at once all the same; attaching
// waits for it through the installed wait instead of reporting it missing, and the wait may be
// given up. A server that is not there is reported at once, without a wait.
TEST(RemoteTransport, ABusyServerGreetsAtOnceAndIsWaitedFor)
{
    ServedTree served;
    ASSERT_EQ(served.error, QString());
    QSemaphore release;
    served.HoldServingThread(release);

    const QByteArray hello = ax::wire::Frame(ax::wire::Hello());
    const QByteArray ready = ax::wire::Frame(ax::wire::Signal(ax::wire::kReady));
    RawClient raw(served.path);
    ASSERT_TRUE(raw.connected);
    EXPECT_EQ(Received(raw, hello.size()), hello);

    struct Case {
        const char *what;
        bool giveUp;
        QString error;
    };
    const Case cases[] = {
        {"the user gives up", true, QStringLiteral("Attaching to a busy server was cancelled")},
        {"the server becomes free meanwhile", false, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int waits = 0;
        const ax::ScopedBusyServerWait busy([&](const std::function<bool()> &settled) {
            ++waits;
            if (c.giveUp)
                return false;
            release.release();
            while (!settled()) {
            }
            return true;
        });
        ax::Object root;
        bool cancelled = false;
        const QString error = ErrorOf([&] {
            try {
                root = Attach();
            } catch (const ax::AttachCancelled &) {
                cancelled = true;
                throw;
            }
        });
        EXPECT_EQ(waits, 1);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(cancelled, c.giveUp);
        if (!c.giveUp)
            EXPECT_EQ(root.Get("Name").toString(), QStringLiteral("root"));
    }
    // The raw client is served too once the thread is free.
    EXPECT_EQ(Received(raw, ready.size()), ready);

    // Without a wait installed, a server busy for longer than a reply may take counts as missing.
    ax::SetReplyTimeoutForTests(300);
    served.HoldServingThread(release);
    EXPECT_EQ(ErrorOf([] { Attach(); }), QString::fromLatin1(ax::kOperationUnavailable));
    release.release();
    ax::SetReplyTimeoutForTests(0);

    // A server that died is no busy one: no wait, the usual refusal.
    LeaveDeadSocket(QStringLiteral("Gone.Server"));
    int waits = 0;
    const ax::ScopedBusyServerWait busy([&](const std::function<bool()> &) {
        ++waits;
        return false;
    });
    EXPECT_EQ(ErrorOf([] { Attach(QStringLiteral("Gone.Server")); }), QString::fromLatin1(ax::kOperationUnavailable));
    EXPECT_EQ(waits, 0);
}

TEST(RemoteTransport, CountsFromThePeerAreCheckedBeforeAnythingIsAllocated)
{
    ServedTree served;
    ASSERT_EQ(served.error, QString());
    const auto getName = [](QDataStream &out) { out << quint32(0) << ax::wire::kRootId << quint8(0) << QString("Name"); };
    struct Case {
        const char *what;
        QByteArray message;
    };
    const Case cases[] = {
        {"a string list of 0x7FFFFFFF entries",
         Call([&](QDataStream &out) { getName(out); out << quint32(1) << kStringListTag << quint32(0x7fffffff); })},
        {"0xFFFFFFFF released ids", Call([](QDataStream &out) { out << quint32(0xffffffff); })},
        {"a member name of 2 GiB",
         Call([](QDataStream &out) { out << quint32(0) << ax::wire::kRootId << quint8(0) << quint32(0x7ffffffe); })},
        {"0xFFFFFFFF arguments", Call([&](QDataStream &out) { getName(out); out << quint32(0xffffffff); })},
        {"a message beyond the largest there is", Header(0x7fffffff)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RawClient hostile(served.path);
        ASSERT_TRUE(hostile.connected);
        hostile.Send(c.message);
        EXPECT_TRUE(hostile.ClosedWithin(5000));
        EXPECT_EQ(Attach().Get("Name").toString(), QStringLiteral("root"));
    }
}

TEST(RemoteTransport, AHalfSentMessageClosesItsConnectionAfterTheTimeLimit)
{
    ServedTree served;
    ASSERT_EQ(served.error, QString());
    ax::SetReplyTimeoutForTests(600);
    RawClient hostile(served.path);
    ASSERT_TRUE(hostile.connected);
    const QByteArray whole = Call([](QDataStream &out) { out << quint32(0) << ax::wire::kRootId << quint8(0) << QString("Name") << quint32(0); });
    hostile.Send(whole.left(whole.size() - 3));
    QElapsedTimer waited;
    waited.start();
    // Served meanwhile, and the half-sent message dropped once its time is up.
    EXPECT_EQ(Attach().Get("Name").toString(), QStringLiteral("root"));
    EXPECT_TRUE(hostile.ClosedWithin(5000));
    EXPECT_GE(waited.elapsed(), 400);
    EXPECT_EQ(Attach().Get("Name").toString(), QStringLiteral("root"));
    ax::SetReplyTimeoutForTests(0);
}

TEST(RemoteTransport, LargeMessagesFromSeveralClientsAreBoundedTogether)
{
    ServedTree served;
    ASSERT_EQ(served.error, QString());
    ax::SetReplyTimeoutForTests(3000);
    const quint32 announced = 60u * 1024u * 1024u;
    const QByteArray part = Header(announced) + QByteArray(2 * 1024 * 1024, 'x');
    RawClient first(served.path);
    ASSERT_TRUE(first.connected);
    first.Send(part);
    EXPECT_FALSE(first.ClosedWithin(300)); // the first fits into the bound
    std::vector<std::unique_ptr<RawClient>> others;
    for (int i = 0; i < 3; ++i) {
        others.push_back(std::make_unique<RawClient>(served.path));
        ASSERT_TRUE(others.back()->connected);
        others.back()->Send(part);
    }
    for (const auto &other : others)
        EXPECT_TRUE(other->ClosedWithin(2000));
    EXPECT_EQ(first.socket.state(), QLocalSocket::ConnectedState);
    EXPECT_EQ(Attach().Get("Name").toString(), QStringLiteral("root"));
    // Once the first is dropped for taking too long, the room is free again.
    EXPECT_TRUE(first.ClosedWithin(10000));
    RawClient later(served.path);
    later.Send(part);
    EXPECT_FALSE(later.ClosedWithin(300));
    ax::SetReplyTimeoutForTests(0);
}

// A client that does not say its hello in time, or says something else, is not served: the
// server closes the connection after its own hello, and serves others meanwhile.
TEST(RemoteTransport, AClientThatDoesNotSayHelloInTimeIsNotServed)
{
    ServedTree served;
    ASSERT_EQ(served.error, QString());
    ax::SetReplyTimeoutForTests(600);
    const QByteArray hello = ax::wire::Frame(ax::wire::Hello());
    QByteArray olderHello = hello;
    olderHello[5] = char(ax::wire::kProtocolVersion - 1);
    struct Case {
        const char *what;
        QByteArray says;
    };
    const Case cases[] = {
        {"nothing", QByteArray()},
        {"part of it", hello.left(5)},
        {"a call instead", Call([](QDataStream &out) { out << quint32(0) << ax::wire::kRootId << quint8(0) << QString("Name") << quint32(0); })},
        {"an earlier protocol's hello", olderHello},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RawClient client(served.path, false);
        ASSERT_TRUE(client.connected);
        client.Send(c.says);
        EXPECT_EQ(Attach().Get("Name").toString(), QStringLiteral("root"));
        EXPECT_TRUE(client.ClosedWithin(30000));
        EXPECT_EQ(client.received, hello);
    }
    ax::SetReplyTimeoutForTests(0);
}

// Connections are bounded in all: one beyond is refused at once, without a hello; one that goes
// makes room.
TEST(RemoteTransport, ConnectionsAreBoundedInAll)
{
    ServedTree served;
    ASSERT_EQ(served.error, QString());
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < ax::kMaxConnections; ++i) {
        clients.push_back(std::make_unique<RawClient>(served.path));
        ASSERT_TRUE(clients.back()->Served()) << i;
    }
    RawClient beyond(served.path);
    EXPECT_TRUE(beyond.ClosedWithin(30000));
    EXPECT_EQ(beyond.received, QByteArray());

    clients.pop_back();
    for (int i = 0; i < 3000 && served.Connections() == ax::kMaxConnections; ++i)
        QThread::msleep(10);
    RawClient later(served.path);
    EXPECT_TRUE(later.Served());
}

// Every message still arriving counts against the one bound of all connections with the length it
// announced, small messages too: the connection whose message would go beyond it is dropped, and
// one that goes makes room.
TEST(RemoteTransport, EveryMessageStillArrivingCountsAgainstOneBound)
{
    ServedTree served;
    ASSERT_EQ(served.error, QString());
    // Messages of 1 MiB: the bound takes 63 of them.
    const QByteArray begun = Header(1024 * 1024) + "x";
    const int fit = int(ax::wire::kMaxBufferedBytes / (4 + 1024 * 1024));
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i <= fit; ++i) {
        clients.push_back(std::make_unique<RawClient>(served.path));
        ASSERT_TRUE(clients.back()->Served()) << i;
        clients.back()->Send(begun);
    }
    // Well before the message timeout, which would close them all.
    EXPECT_TRUE(clients.back()->ClosedWithin(10000));
    clients.pop_back();
    for (const auto &client : clients)
        EXPECT_EQ(client->socket.state(), QLocalSocket::ConnectedState);

    clients.pop_back();
    for (int i = 0; i < 3000 && served.Connections() > fit - 1; ++i)
        QThread::msleep(10);
    RawClient later(served.path);
    ASSERT_TRUE(later.Served());
    later.Send(begun);
    EXPECT_FALSE(later.ClosedWithin(300));
}

namespace {

// A client on a plain socket that writes as much as the server takes.
class FloodClient {
public:
    explicit FloodClient(const QString &path)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path);
        connected = ::connect(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        unsent_ = ax::wire::Frame(ax::wire::Hello());
    }
    ~FloodClient() { ::close(fd_); }

    void Write(const QByteArray &bytes) { unsent_ += bytes; }

    // Writes `message` again and again until the server has taken nothing for a second or `cap`
    // bytes went; returns the bytes it took. The message begun is finished by Answers.
    qint64 FloodUntilStalled(const QByteArray &message, qint64 cap)
    {
        qint64 taken = 0;
        while (taken < cap) {
            if (unsent_.isEmpty()) {
                unsent_ = message;
                ++calls;
            }
            const ssize_t n = ::send(fd_, unsent_.constData(), size_t(unsent_.size()), MSG_NOSIGNAL);
            if (n > 0) {
                unsent_.remove(0, n);
                taken += n;
                continue;
            }
            pollfd writable{fd_, POLLOUT, 0};
            if (errno != EAGAIN || ::poll(&writable, 1, 1000) <= 0)
                break;
        }
        return taken;
    }

    // Writes what is left and reads answers until `count` have come (or nothing came for 30 s);
    // the answers that came.
    int Answers(int count)
    {
        int answers = 0;
        QByteArray buffer, payload;
        while (answers < count) {
            pollfd ready{fd_, short(POLLIN | (unsent_.isEmpty() ? 0 : POLLOUT)), 0};
            if (::poll(&ready, 1, 30000) <= 0)
                break;
            if (ready.revents & POLLOUT) {
                const ssize_t n = ::send(fd_, unsent_.constData(), size_t(unsent_.size()), MSG_NOSIGNAL);
                if (n > 0)
                    unsent_.remove(0, n);
            }
            char chunk[65536];
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n == 0)
                break;
            if (n > 0)
                buffer.append(chunk, n);
            while (ax::wire::TakeFrame(buffer, payload))
                answers += payload.startsWith(char(ax::wire::kReply));
        }
        return answers;
    }

    bool connected = false;
    int calls = 0; // flooded, the last one begun counted

private:
    int fd_ = -1;
    QByteArray unsent_;
};

} // namespace

// While a call runs (it waits for the server's user) nothing more is read from its client, nor
// while the client leaves its answers unread: what it sends meanwhile waits with the system. Once
// the call is answered (or the answers read) the calls sent meanwhile are answered in turn.
TEST(RemoteTransport, NothingMoreIsReadWhileACallRunsOrItsAnswersWaitUnread)
{
    ServedTree served;
    ASSERT_EQ(served.error, QString());
    QSemaphore answer;
    served.root->answer = &answer;
    const auto callOf = [](const char *member, const QVariantList &args) {
        return Call([&](QDataStream &out) {
            out << quint32(0) << ax::wire::kRootId << quint8(ax::CallKind::Call) << QString::fromLatin1(member);
            ax::wire::WriteValues(out, args, [](const ax::Object &) { return ax::wire::kNullObjectId; });
        });
    };
    struct Case {
        const char *what;
        QByteArray first;
        QByteArray flood;
    };
    const Case cases[] = {
        {"a call waits for the server's user", callOf("Ask", {}), callOf("Echo", {1})},
        {"the client leaves its answers unread", QByteArray(), callOf("Echo", {QString(32768, u'x')})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FloodClient client(served.path);
        ASSERT_TRUE(client.connected);
        client.Write(c.first);
        EXPECT_LT(client.FloodUntilStalled(c.flood, 32 << 20), 8 << 20);
        if (!c.first.isEmpty())
            answer.release();
        const int calls = client.calls + !c.first.isEmpty();
        EXPECT_EQ(client.Answers(calls), calls);
    }
}

namespace {

// A server that greets, takes one call and answers it with the given bytes, from a thread of
// its own; it holds the connection until it is destroyed.
class FakeServer {
public:
    FakeServer(const QString &path, QByteArray answer) : answer_(std::move(answer))
    {
        thread_ = std::thread([this, path] { Serve(path); });
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return listening_; });
    }
    ~FakeServer()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

private:
    void Serve(const QString &path)
    {
        QLocalServer server;
        QLocalServer::removeServer(path);
        server.listen(path);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            listening_ = true;
        }
        changed_.notify_all();
        if (server.waitForNewConnection(5000)) {
            QLocalSocket *socket = server.nextPendingConnection();
            socket->write(ax::wire::Frame(ax::wire::Hello()) + ax::wire::Frame(ax::wire::Signal(ax::wire::kReady)));
            socket->waitForBytesWritten(3000);
            socket->waitForReadyRead(5000);
            socket->write(answer_);
            socket->waitForBytesWritten(3000);
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return done_; });
        }
    }

    QByteArray answer_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool listening_ = false;
    bool done_ = false;
};

QByteArray Reply(const std::function<void(QDataStream &)> &rest) { return Message(ax::wire::kReply, rest); }

} // namespace

TEST(RemoteTransport, TheProgramSideChecksWhatTheServerSends)
{
    ServedTree served; // the private folder of the sockets
    ASSERT_EQ(served.error, QString());
    ax::SetReplyTimeoutForTests(600);
    const QByteArray wholeReply = Reply([](QDataStream &out) { out << true << quint8(6) << QString("root") << quint32(0); });
    struct Case {
        const char *what;
        QByteArray answer;
    };
    const Case cases[] = {
        {"a result of 0x7FFFFFFF strings", Reply([](QDataStream &out) { out << true << kStringListTag << quint32(0x7fffffff); })},
        {"a refusal text of 2 GiB", Reply([](QDataStream &out) { out << false << quint32(0x7ffffffe); })},
        {"0xFFFFFFFF arguments after the call", Reply([](QDataStream &out) { out << true << quint8(0) << quint32(0xffffffff); })},
        {"half a reply", wholeReply.left(wholeReply.size() - 2)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeServer fake(ax::SocketPath(QStringLiteral("Fake.Server")), c.answer);
        const ax::Object root = ax::ConnectToRunningServer(QStringLiteral("Fake.Server"));
        ASSERT_FALSE(root.IsNull());
        EXPECT_EQ(ErrorOf([&] { root.Get("Name"); }), QString::fromLatin1(ax::kCallFailed));
    }
    ax::SetReplyTimeoutForTests(0);
}
