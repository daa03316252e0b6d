// The server side: one connection per attached client, each with its own table of the objects
// it was handed.
#include "platform/automation/remote.h"
#include "platform/automation/remotepeer.h"
#include "platform/automation/remotewire.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace ax {

namespace {

const char *const kDisconnectedObject = "The object invoked has disconnected from its clients.";

// The client whose call runs now; calls of other clients may run inside it (from a member's
// nested event loop), so each call puts back the one it found.
thread_local quint64 callingClient = 0;

class ServerConnection : public QObject {
public:
    ServerConnection(QLocalSocket *socket, const Object &root, RemoteServer *server, quint64 client)
        : QObject(server), socket_(socket), server_(server), client_(client)
    {
        setObjectName(QStringLiteral("automation connection"));
        socket_->setParent(this);
        objects_.insert(wire::kRootId, root);
        ids_.insert(root.Target(), wire::kRootId);
        alive_.setInterval(wire::AliveInterval());
        connect(&alive_, &QTimer::timeout, this, [this] { SendAlive(); });
        partial_.setSingleShot(true);
        connect(&partial_, &QTimer::timeout, this, [this] { Drop(); });
        connect(socket_, &QLocalSocket::readyRead, this, [this] { OnReadyRead(); });
        connect(socket_, &QLocalSocket::disconnected, this, [this] { OnDisconnected(); });
        // The greeting thread said hello; this thread now serves the client.
        Send(wire::Signal(wire::kReady));
    }

private:
    void SendAlive() { Send(wire::Signal(wire::kAlive)); }

    void Send(const QByteArray &payload)
    {
        if (!gone_)
            socket_->write(wire::Frame(payload));
    }

    // Bytes of a large message still arriving on this connection, counted against the bound
    // that all connections share.
    qint64 Reserved() const { return reserved_; }

    void OnReadyRead()
    {
        const QByteArray data = socket_->readAll();
        buffer_.append(data);
        received_ += data.size();
        if (!WatchPartialMessage())
            return;
        // A member waiting for its user runs a nested event loop; what arrives meanwhile waits
        // until that call has been answered.
        if (depth_ == 0) {
            ProcessFrames();
            WatchPartialMessage();
        }
    }

    // A message still arriving must be whole within the message timeout, and a large one must
    // fit into what the server keeps for all connections; false when this one was dropped.
    bool WatchPartialMessage()
    {
        if (gone_)
            return false;
        quint32 length = 0;
        const qsizetype at = wire::PartialFrame(buffer_, length);
        if (at < 0) {
            partial_.stop();
            reserved_ = 0;
            partialAt_ = -1;
            return true;
        }
        const qint64 start = received_ - buffer_.size() + at;
        if (start != partialAt_) {
            partialAt_ = start;
            partial_.start(wire::MessageTimeout());
            reserved_ = 0;
        }
        if (length > wire::kSmallFrameBytes && reserved_ == 0) {
            if (length > wire::kMaxFrameBytes || ReservedByOthers() + length > wire::kMaxBufferedBytes) {
                Drop();
                return false;
            }
            reserved_ = length;
        }
        return true;
    }

    qint64 ReservedByAll() const;
    qint64 ReservedByOthers() const { return ReservedByAll() - reserved_; }

    // The client is gone for good, and what it owned on the server goes with it.
    void Ended()
    {
        if (gone_)
            return;
        gone_ = true;
        emit server_->ClientGone(client_);
    }

    // A peer that sends what no honest client does cannot be trusted to stay in step.
    void Drop()
    {
        if (gone_)
            return;
        Ended();
        reserved_ = 0;
        partial_.stop();
        buffer_.clear();
        socket_->abort();
        if (depth_ == 0)
            deleteLater();
    }


    void OnDisconnected()
    {
        Ended();
        if (depth_ == 0)
            deleteLater();
    }

    void ProcessFrames()
    {
        try {
            QByteArray payload;
            while (!gone_ && wire::TakeFrame(buffer_, payload))
                HandleMessage(payload);
        } catch (const AutomationError &) {
            Drop(); // a malformed message
        }
    }

    void HandleMessage(const QByteArray &payload)
    {
        QDataStream in(payload);
        wire::SetUp(in);
        quint8 type = 0;
        in >> type;
        wire::CheckStatus(in);
        if (type != wire::kCall)
            throw wire::MalformedMessage();
        quint32 callId = 0, objectId = 0;
        quint8 kind = 0;
        in >> callId;
        wire::CheckStatus(in);
        const QList<quint32> released = wire::ReadIds(in);
        in >> objectId >> kind;
        wire::CheckStatus(in);
        const QString member = wire::ReadString(in);
        for (quint32 id : released)
            Release(id);

        QVariantList args;
        QVariant result;
        QString error;
        bool ok = false;
        try {
            args = wire::ReadValues(in, [this](quint32 id) { return ObjectOf(id); });
            if (kind > quint8(CallKind::Call))
                throw wire::MalformedMessage();
            const Object target = ObjectOf(objectId);
            result = Invoke(target, CallKind(kind), member, args);
            ok = true;
        } catch (const wire::MalformedMessage &) {
            throw; // the connection goes
        } catch (const AutomationError &e) {
            error = e.Text();
        }
        if (gone_)
            return;
        QByteArray reply;
        {
            QDataStream out(&reply, QIODevice::WriteOnly);
            wire::SetUp(out);
            out << quint8(wire::kReply) << callId;
            try {
                if (ok) {
                    QByteArray body;
                    QDataStream values(&body, QIODevice::WriteOnly);
                    wire::SetUp(values);
                    const auto toId = [this](const Object &o) { return IdOf(o); };
                    wire::WriteValue(values, result, toId);
                    wire::WriteValues(values, args, toId);
                    out << true;
                    out.writeRawData(body.constData(), int(body.size()));
                } else {
                    out << false << error;
                }
            } catch (const AutomationError &e) {
                // The result holds a value that cannot cross: the call fails for the client.
                reply.clear();
                QDataStream failed(&reply, QIODevice::WriteOnly);
                wire::SetUp(failed);
                failed << quint8(wire::kReply) << callId << false << e.Text();
            }
        }
        Send(reply);
        emit server_->CallServed();
    }

    QVariant Invoke(const Object &target, CallKind kind, const QString &member, QVariantList &args)
    {
        ++depth_;
        alive_.start();
        const quint64 outer = std::exchange(callingClient, client_);
        QVariant result;
        std::exception_ptr failure;
        try {
            result = target.Target()->Invoke(kind, member, args);
        } catch (const AutomationError &) {
            failure = std::current_exception();
        } catch (const std::exception &e) {
            failure = std::make_exception_ptr(AutomationError(QString::fromLocal8Bit(e.what())));
        } catch (...) {
            failure = std::make_exception_ptr(AutomationError(QStringLiteral("Unspecified error")));
        }
        callingClient = outer;
        alive_.stop();
        --depth_;
        if (gone_)
            deleteLater();
        if (failure)
            std::rethrow_exception(failure);
        return result;
    }

    Object ObjectOf(quint32 id) const
    {
        const Object object = objects_.value(id);
        if (object.IsNull())
            throw AutomationError(kDisconnectedObject);
        return object;
    }

    quint32 IdOf(const Object &object)
    {
        auto it = ids_.constFind(object.Target());
        if (it != ids_.constEnd())
            return *it;
        const quint32 id = nextId_++;
        objects_.insert(id, object);
        ids_.insert(object.Target(), id);
        return id;
    }

    void Release(quint32 id)
    {
        if (id == wire::kRootId)
            return;
        const Object object = objects_.take(id);
        if (!object.IsNull())
            ids_.remove(object.Target());
    }

    QLocalSocket *socket_;
    RemoteServer *server_;
    const quint64 client_;
    QByteArray buffer_;
    QHash<quint32, Object> objects_;
    QHash<const Dispatch *, quint32> ids_;
    quint32 nextId_ = 1;
    QTimer alive_;
    QTimer partial_;         // runs while a message is still arriving
    qint64 received_ = 0;    // bytes ever received, so a message is known by where it starts
    qint64 partialAt_ = -1;  // where the message still arriving started
    qint64 reserved_ = 0;
    int depth_ = 0;
    bool gone_ = false;
};

qint64 ServerConnection::ReservedByAll() const
{
    qint64 total = 0;
    for (const QObject *sibling : parent()->findChildren<QObject *>(QStringLiteral("automation connection"),
                                                                   Qt::FindDirectChildrenOnly))
        total += static_cast<const ServerConnection *>(sibling)->Reserved();
    return total;
}

// The listening socket, served on the greeting thread: each connection of this user is greeted
// there at once and handed on by its descriptor. Accepting is done here rather than by
// QLocalServer, which closes its listening socket for good when one accept fails (at the
// descriptor limit, say); a drawing program listens on whatever happens.
class Listener : public QObject {
public:
    // `room`: whether one more connection may wait for the server's thread; `greeted`: hands a
    // greeted one over.
    Listener(int fd, const QString &path, std::function<bool()> room, std::function<void(int)> greeted)
        : fd_(fd), path_(path), room_(std::move(room)), greeted_(std::move(greeted))
    {
    }

    ~Listener() override
    {
        delete notifier_;
        ::close(fd_);
        QFile::remove(path_);
        if (spare_ >= 0)
            ::close(spare_);
    }

    // On the greeting thread, where the notifier must live.
    void Start()
    {
        spare_ = OpenSpare();
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { Accept(); });
    }

private:
    static int OpenSpare() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

    void Accept()
    {
        for (;;) {
            const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                Greet(fd);
                continue;
            }
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return;
            if ((errno == EMFILE || errno == ENFILE) && spare_ >= 0) {
                // Out of descriptors: the spare one makes room to take the caller and refuse it,
                // rather than leave it waiting in the queue.
                ::close(spare_);
                const int refused = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (refused >= 0)
                    ::close(refused);
                spare_ = OpenSpare();
                continue;
            }
            // Any other failure: listening goes on after a pause.
            notifier_->setEnabled(false);
            QTimer::singleShot(kAcceptPauseMs, this, [this] {
                notifier_->setEnabled(true);
                Accept();
            });
            return;
        }
    }

    void Greet(int fd)
    {
        // The folder keeps other users out; the kernel's word on the peer makes sure of it. A
        // caller beyond those that may wait is refused before its hello.
        if (!PeerIsThisUser(fd) || !room_()) {
            ::close(fd);
            return;
        }
        // A few bytes into a fresh connection: the socket's buffer takes them at once.
        const QByteArray hello = wire::Frame(wire::Hello());
        if (::send(fd, hello.constData(), size_t(hello.size()), MSG_NOSIGNAL) != hello.size()) {
            ::close(fd);
            return;
        }
        greeted_(fd);
    }

    static constexpr int kAcceptPauseMs = 100;
    const int fd_;
    const QString path_;
    std::function<bool()> room_;
    std::function<void(int)> greeted_;
    QSocketNotifier *notifier_ = nullptr;
    int spare_ = -1; // a descriptor given up when the others have run out
};

// A socket listening at `path` that only this user may use (the folder is private already).
int ListenAt(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(name.size()) >= sizeof address.sun_path)
        throw AutomationError(QStringLiteral("Cannot listen on %1: the path is too long").arg(path));
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        throw AutomationError(QStringLiteral("Cannot listen on %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::chmod(name.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        QFile::remove(path);
        throw AutomationError(QStringLiteral("Cannot listen on %1: %2").arg(path, reason));
    }
    return fd;
}

// The peer of a connection still waiting to be served has closed its end.
bool PeerHasGone(int fd)
{
    pollfd peer{fd, POLLRDHUP, 0};
    return ::poll(&peer, 1, 0) > 0 && (peer.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

} // namespace

quint64 CallingClient()
{
    return callingClient;
}

RemoteServer::RemoteServer(const QString &progId, Object root, QObject *parent)
    : QObject(parent), progId_(progId), root_(std::move(root))
{
}

RemoteServer::~RemoteServer()
{
    if (greeting_) {
        greeting_->quit();
        greeting_->wait();
    }
    // Greeted but never served: the clients learn that the server is gone.
    for (qintptr fd : std::as_const(greeted_))
        ::close(int(fd));
}

void RemoteServer::Listen()
{
    PrepareSocketFolder(SocketFolder());
    path_ = SocketPath(progId_);
    if (QFileInfo::exists(path_)) {
        QLocalSocket probe;
        probe.connectToServer(path_);
        if (probe.waitForConnected(kConnectTimeoutMs))
            throw AutomationError(QStringLiteral("Another server already runs as %1").arg(progId_));
        // Left behind by a server that died.
        QFile::remove(path_);
    }
    auto listener = std::make_unique<Listener>(
        ListenAt(path_), path_, [this] { return RoomToWait(); }, [this](int fd) { Greeted(fd); });
    greeting_ = std::make_unique<QThread>();
    greeting_->setObjectName(QStringLiteral("automation greeting"));
    listener->moveToThread(greeting_.get());
    // The listening socket closes (and its file goes) on its own thread as that thread ends.
    QObject::connect(greeting_.get(), &QThread::finished, listener.get(), &QObject::deleteLater);
    QMetaObject::invokeMethod(listener.release(), &Listener::Start, Qt::QueuedConnection);
    greeting_->start();
}

int RemoteServer::ConnectionCount() const
{
    return int(findChildren<QObject *>(QStringLiteral("automation connection"), Qt::FindDirectChildrenOnly).size());
}

bool RemoteServer::RoomToWait()
{
    // While this thread is busy, connections wait for it; those whose peer has gone are let go,
    // and only a few wait, so that a storm of them cannot use up the descriptors.
    std::lock_guard<std::mutex> lock(greetedMutex_);
    for (qsizetype i = greeted_.size() - 1; i >= 0; --i)
        if (PeerHasGone(int(greeted_[i])))
            ::close(int(greeted_.takeAt(i)));
    return greeted_.size() < kMaxWaitingClients;
}

void RemoteServer::Greeted(qintptr socketDescriptor)
{
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(greetedMutex_);
        first = greeted_.isEmpty();
        greeted_.append(socketDescriptor);
    }
    // One adoption takes all that wait.
    if (first)
        QMetaObject::invokeMethod(this, [this] { Adopt(); }, Qt::QueuedConnection);
}

void RemoteServer::Adopt()
{
    QList<qintptr> greeted;
    {
        std::lock_guard<std::mutex> lock(greetedMutex_);
        greeted.swap(greeted_);
    }
    for (qintptr fd : greeted) {
        auto *socket = new QLocalSocket;
        if (!socket->setSocketDescriptor(fd)) {
            delete socket;
            ::close(int(fd));
            continue;
        }
        new ServerConnection(socket, root_, this, ++clientsServed_);
    }
}

} // namespace ax
