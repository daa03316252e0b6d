// The server side: one connection per attached client, each with its own table of the objects
// it was handed.
#include "platform/automation/remote.h"
#include "platform/automation/remotepeer.h"
#include "platform/automation/remotewire.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <utility>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace ax {

namespace {

const char *const kDisconnectedObject = "The object invoked has disconnected from its clients.";

// Answers a client has left unread: beyond this many bytes nothing more is read from it until it
// has read them.
constexpr qsizetype kMaxUnsentBytes = 1024 * 1024;
// What one read takes from a connection at most.
constexpr qint64 kReadChunkBytes = 64 * 1024;

// The client whose call runs now; calls of other clients may run inside it (from a member's
// nested event loop), so each call puts back the one it found.
thread_local quint64 callingClient = 0;

// One client served on the server's thread, through the connected socket's descriptor. Messages
// are read one at a time and each is served before the next is read: while a call runs (its
// member may wait for the user in a nested event loop) nothing more is read from the client, nor
// while it leaves its answers unread, so what it sends meanwhile stays with the system.
class ServerConnection : public QObject {
public:
    ServerConnection(int fd, const Object &root, RemoteServer *server, quint64 client, std::atomic<int> &served)
        : QObject(server), fd_(fd), server_(server), client_(client), served_(served)
    {
        setObjectName(QStringLiteral("automation connection"));
        objects_.insert(wire::kRootId, root);
        ids_.insert(root.Target(), wire::kRootId);
        alive_.setInterval(wire::AliveInterval());
        connect(&alive_, &QTimer::timeout, this, [this] { Send(wire::Signal(wire::kAlive)); });
        partial_.setSingleShot(true);
        connect(&partial_, &QTimer::timeout, this, [this] { Drop(); });
        readable_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
        connect(readable_, &QSocketNotifier::activated, this, [this] { Serve(); });
        writable_ = new QSocketNotifier(fd_, QSocketNotifier::Write, this);
        writable_->setEnabled(false);
        connect(writable_, &QSocketNotifier::activated, this, [this] { OnWritable(); });
        // The greeting thread said hello; this thread now serves the client.
        Send(wire::Signal(wire::kReady));
    }

    ~ServerConnection() override
    {
        Close();
        --served_;
    }

    // Bytes of messages received and not yet served, a message still arriving with the length
    // it announced.
    qint64 Reserved() const { return buffer_.size() < 4 ? buffer_.size() : 4 + qint64(Announced()); }
    // What the server holds for this client: its messages not yet served and its answers not yet
    // read; counted against the bound that all connections share.
    qint64 Held() const { return Reserved() + Unsent(); }
    // Answers wait unread, and since when the client has taken none of them.
    bool Stalled() const { return Unsent() > 0; }
    std::chrono::steady_clock::time_point TakenAt() const { return takenAt_; }
    // The client is gone for good, and what it owned on the server goes with it; so does its
    // descriptor, at once.
    void Drop()
    {
        if (gone_)
            return;
        gone_ = true;
        Close();
        emit server_->ClientGone(client_);
        if (!calling_)
            deleteLater();
    }

private:
    quint32 Announced() const { return qFromLittleEndian<quint32>(buffer_.constData()); }
    qsizetype Unsent() const { return unsent_.size() - sentOf_; }

    // Serves the messages of the client one after another, reading each as it comes.
    void Serve()
    {
        if (gone_ || calling_)
            return;
        for (;;) {
            QByteArray payload;
            try {
                if (wire::TakeFrame(buffer_, payload)) {
                    partial_.stop();
                    // Nothing is read beyond a message: the room it took goes with it.
                    if (buffer_.isEmpty())
                        buffer_ = QByteArray();
                    HandleMessage(payload);
                    if (gone_)
                        return;
                    continue;
                }
            } catch (const AutomationError &) {
                Drop(); // a malformed message
                return;
            }
            if (Unsent() > kMaxUnsentBytes || !Read())
                break;
        }
        if (gone_)
            return;
        // A message begun must be whole within the message timeout.
        if (buffer_.isEmpty())
            partial_.stop();
        else if (!partial_.isActive())
            partial_.start(wire::MessageTimeout());
        readable_->setEnabled(Unsent() <= kMaxUnsentBytes);
    }

    // Reads the rest of the message at the front (never beyond it); false when nothing more has
    // come for now or the connection ended.
    bool Read()
    {
        const qsizetype size = buffer_.size();
        const qint64 wanted = size < 4 ? 4 - size : Reserved() - size;
        const qint64 chunk = std::min(wanted, kReadChunkBytes);
        buffer_.resize(size + qsizetype(chunk));
        const ssize_t n = ::recv(fd_, buffer_.data() + size, size_t(chunk), MSG_DONTWAIT);
        buffer_.resize(size + std::max<qsizetype>(n, 0));
        if (n < 0 && errno == EINTR)
            return true;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return false;
        if (n <= 0) {
            Drop(); // the client has gone
            return false;
        }
        return size >= 4 || buffer_.size() < 4 || Admit();
    }

    // A message whose length has come must fit into what the server keeps for all connections,
    // after clients that leave their answers unread have made room.
    bool Admit()
    {
        if (Announced() > wire::kMaxFrameBytes || !MakeRoom()) {
            Drop();
            return false;
        }
        buffer_.reserve(qsizetype(Reserved()));
        return true;
    }

    // Drops the clients that have left their answers unread the longest, this one too, until what
    // all connections hold fits into the bound; false when it still does not.
    bool MakeRoom();

    void Send(const QByteArray &payload)
    {
        if (gone_)
            return;
        if (Unsent() == 0)
            takenAt_ = std::chrono::steady_clock::now();
        unsent_.append(wire::Frame(payload));
        Flush();
        // Answers left unread count against the bound as messages not yet served do.
        if (!gone_ && Unsent() > 0)
            MakeRoom();
    }

    void Flush()
    {
        while (Unsent() > 0) {
            const ssize_t n = ::send(fd_, unsent_.constData() + sentOf_, size_t(Unsent()), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                // Sent from the front without moving the rest each time; the memory goes once
                // all has been sent, and the part sent once it is half of what is held.
                sentOf_ += qsizetype(n);
                if (Unsent() == 0) {
                    unsent_ = QByteArray();
                    sentOf_ = 0;
                } else if (sentOf_ > unsent_.size() / 2) {
                    unsent_ = unsent_.mid(sentOf_);
                    sentOf_ = 0;
                }
                takenAt_ = std::chrono::steady_clock::now();
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                writable_->setEnabled(true);
                return;
            } else if (n == 0 || errno != EINTR) {
                Drop(); // the client has gone
                return;
            }
        }
        writable_->setEnabled(false);
    }

    void OnWritable()
    {
        Flush();
        // The client has read its answers: its next message may come in.
        if (!gone_ && Unsent() == 0)
            Serve();
    }

    void Close()
    {
        partial_.stop();
        buffer_.clear();
        unsent_ = QByteArray();
        sentOf_ = 0;
        if (fd_ < 0)
            return;
        readable_->setEnabled(false);
        writable_->setEnabled(false);
        ::close(fd_);
        fd_ = -1;
    }

    // The call's values are let go before its answer leaves, so a client that has the answer
    // finds the server holding nothing of the call.
    void HandleMessage(const QByteArray &payload)
    {
        const QByteArray reply = Answer(payload);
        if (gone_)
            return;
        Send(reply);
        emit server_->CallServed();
    }

    // Runs the call and gives its reply (nothing when the client went meanwhile).
    QByteArray Answer(const QByteArray &payload)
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
            return QByteArray();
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
        return reply;
    }

    QVariant Invoke(const Object &target, CallKind kind, const QString &member, QVariantList &args)
    {
        // Nothing more is read from the client until its call has been answered.
        calling_ = true;
        readable_->setEnabled(false);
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
        calling_ = false;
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

    int fd_;
    RemoteServer *server_;
    const quint64 client_;
    std::atomic<int> &served_;
    QSocketNotifier *readable_ = nullptr;
    QSocketNotifier *writable_ = nullptr;
    QByteArray buffer_; // the message still arriving
    QByteArray unsent_; // answers, of which the first sentOf_ bytes have been sent
    qsizetype sentOf_ = 0;
    QHash<quint32, Object> objects_;
    QHash<const Dispatch *, quint32> ids_;
    quint32 nextId_ = 1;
    QTimer alive_;
    QTimer partial_; // runs while a message is still arriving
    std::chrono::steady_clock::time_point takenAt_;
    bool calling_ = false;
    bool gone_ = false;
};

bool ServerConnection::MakeRoom()
{
    for (;;) {
        qint64 held = 0;
        ServerConnection *stalled = nullptr;
        for (QObject *sibling : parent()->findChildren<QObject *>(QStringLiteral("automation connection"),
                                                                 Qt::FindDirectChildrenOnly)) {
            auto *connection = static_cast<ServerConnection *>(sibling);
            held += connection->Held();
            if (connection->Stalled() && (!stalled || connection->TakenAt() < stalled->TakenAt()))
                stalled = connection;
        }
        if (held <= wire::kMaxBufferedBytes)
            return true;
        if (!stalled)
            return false;
        stalled->Drop();
        if (stalled == this)
            return false;
    }
}

// The peer of a connection not served yet has closed its end.
bool PeerHasGone(int fd)
{
    pollfd peer{fd, POLLRDHUP, 0};
    return ::poll(&peer, 1, 0) > 0 && (peer.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

// How many more descriptors this process may open now; 0 when that cannot be told.
qint64 DescriptorsLeft()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    if (limit.rlim_cur == RLIM_INFINITY)
        return std::numeric_limits<qint64>::max();
    DIR *folder = ::opendir("/proc/self/fd");
    if (!folder)
        return 0;
    qint64 open = -1; // the folder's own descriptor
    while (const dirent *entry = ::readdir(folder))
        open += entry->d_name[0] != '.';
    ::closedir(folder);
    return qint64(limit.rlim_cur) - open;
}

// A connection greeted on the greeting thread, until its client's hello has come whole; a
// client that does not say it in time, or says something else, is refused.
class Greeting : public QObject {
public:
    Greeting(int fd, QObject *parent, std::function<void(Greeting *, bool)> done)
        : QObject(parent), fd_(fd), expected_(wire::Frame(wire::Hello())), done_(std::move(done))
    {
        received_.resize(expected_.size());
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { Read(); });
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] { Finish(false); });
        timer_.start(wire::GreetingTimeout());
    }

    ~Greeting() override
    {
        delete notifier_;
        if (fd_ >= 0)
            ::close(fd_);
    }

    int Descriptor() const { return fd_; }
    // The connection, handed on: it is no longer this greeting's to close.
    int Take() { return std::exchange(fd_, -1); }

    // Takes what has come of the hello; the greeting is done once it is whole or refused.
    void Read()
    {
        if (finished_)
            return;
        // Only the hello, never beyond it: what follows is for the server's thread.
        const ssize_t n = ::recv(fd_, received_.data() + got_, size_t(received_.size() - got_), MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        if (n <= 0) {
            Finish(false);
            return;
        }
        got_ += n;
        if (got_ == received_.size())
            Finish(received_ == expected_);
    }

private:
    void Finish(bool greeted)
    {
        finished_ = true;
        notifier_->setEnabled(false);
        timer_.stop();
        done_(this, greeted);
    }

    int fd_;
    const QByteArray expected_;
    QByteArray received_;
    qsizetype got_ = 0;
    bool finished_ = false;
    QSocketNotifier *notifier_ = nullptr;
    QTimer timer_;
    std::function<void(Greeting *, bool)> done_;
};

// The listening socket, served on the greeting thread: each connection of this user is greeted
// there at once, and handed on by its descriptor once its client has said hello. Accepting is done
// here rather than by QLocalServer, which closes its listening socket for good when one accept
// fails (at the descriptor limit, say); a drawing program listens on whatever happens.
class Listener : public QObject {
public:
    // `waiting`: the connections greeted and waiting for the server's thread; `served`: those it
    // serves; `greeted`: hands a greeted one over; `reserved`: descriptors to leave to the
    // process.
    Listener(int fd, const QString &path, std::function<int()> waiting, std::function<int()> served,
             std::function<void(int)> greeted, int reserved)
        : fd_(fd), path_(path), waiting_(std::move(waiting)), served_(std::move(served)),
          greeted_(std::move(greeted)), reserved_(reserved)
    {
    }

    ~Listener() override
    {
        qDeleteAll(greetings_);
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
            const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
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
        // caller beyond those the server may hold is refused before its hello.
        if (!PeerIsThisUser(fd) || !Room()) {
            ::close(fd);
            return;
        }
        // A few bytes into a fresh connection: the socket's buffer takes them at once.
        const QByteArray hello = wire::Frame(wire::Hello());
        if (::send(fd, hello.constData(), size_t(hello.size()), MSG_NOSIGNAL) != hello.size()) {
            ::close(fd);
            return;
        }
        greetings_.append(new Greeting(fd, this, [this](Greeting *greeting, bool greeted) { Done(greeting, greeted); }));
    }

    // Whether the connection just accepted may stay: the connections not served yet, the
    // connections in all and the descriptors left to the process are bounded. When they are all
    // taken, the connection that has waited longest without saying hello makes way, so that a
    // client that says hello at once always gets in.
    bool Room()
    {
        for (qsizetype i = greetings_.size() - 1; i >= 0; --i)
            if (PeerHasGone(greetings_[i]->Descriptor()))
                delete greetings_.takeAt(i);
        const auto room = [this] {
            const int waiting = int(greetings_.size()) + waiting_();
            return waiting < kMaxWaitingClients && waiting + served_() < kMaxConnections
                && DescriptorsLeft() >= reserved_;
        };
        while (!room()) {
            // A hello that has come meanwhile is taken before its connection could be given up.
            for (Greeting *greeting : QList<Greeting *>(greetings_))
                greeting->Read();
            if (room())
                return true;
            if (greetings_.isEmpty())
                return false;
            delete greetings_.takeFirst();
        }
        return true;
    }

    void Done(Greeting *greeting, bool greeted)
    {
        greetings_.removeOne(greeting);
        if (greeted)
            greeted_(greeting->Take());
        greeting->deleteLater();
    }

    static constexpr int kAcceptPauseMs = 100;
    const int fd_;
    const QString path_;
    std::function<int()> waiting_;
    std::function<int()> served_;
    std::function<void(int)> greeted_;
    const int reserved_;
    QList<Greeting *> greetings_;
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
    // The connections count themselves out of served_ as they go.
    qDeleteAll(findChildren<QObject *>(QStringLiteral("automation connection"), Qt::FindDirectChildrenOnly));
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
        ListenAt(path_), path_, [this] { return Waiting(); }, [this] { return Served(); },
        [this](int fd) { Greeted(fd); }, reserved_);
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

int RemoteServer::Waiting()
{
    // While this thread is busy, connections wait for it; those whose peer has gone are let go,
    // and only a few wait, so that a storm of them cannot use up the descriptors.
    std::lock_guard<std::mutex> lock(greetedMutex_);
    for (qsizetype i = greeted_.size() - 1; i >= 0; --i)
        if (PeerHasGone(int(greeted_[i])))
            ::close(int(greeted_.takeAt(i)));
    return int(greeted_.size());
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
        // Counted as served before they leave the waiting list, so the greeting thread never
        // sees them in neither.
        std::lock_guard<std::mutex> lock(greetedMutex_);
        greeted.swap(greeted_);
        served_ += int(greeted.size());
    }
    for (qintptr fd : greeted)
        new ServerConnection(int(fd), root_, this, ++clientsServed_, served_);
}

} // namespace ax
