// The client side: one connection per attach, shared by the proxies it hands out. The
// connection closes when its last proxy is gone; the server then forgets its objects.
#include "platform/automation/remote.h"
#include "platform/automation/remotepeer.h"
#include "platform/automation/remotewire.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QLocalSocket>
#include <QScopedValueRollback>
#include <QThread>
#include <QTimer>

namespace ax {

const char *const kServerUnavailable = "The RPC server is unavailable.";
const char *const kCallFailed = "The remote procedure call failed.";
const char *const kCallWhileWaiting = "The call was refused: an earlier call to the same server still waits for its answer.";

namespace {

using wire::ReplyTimeout;

class RemoteDispatch;

class Connection : public std::enable_shared_from_this<Connection> {
public:
    explicit Connection(std::unique_ptr<QLocalSocket> socket) : socket_(std::move(socket)) {}
    ~Connection() { socket_->abort(); }

    enum class Stage { Connected, Greeted, Serving, Gone };

    // Reads what the server says before it serves, waiting at most `ms` for it: its hello (at
    // once, from its greeting thread) and then that its serving thread has taken the connection.
    // The stage reached; Gone for a server that went away or is not ours.
    Stage Settle(int ms)
    {
        QElapsedTimer waited;
        waited.start();
        while (stage_ == Stage::Connected || stage_ == Stage::Greeted) {
            const qint64 left = ms - waited.elapsed();
            QByteArray payload;
            if (left <= 0 || !NextMessage(payload, int(left))) {
                if (socket_->state() != QLocalSocket::ConnectedState)
                    stage_ = Stage::Gone;
                break;
            }
            stage_ = NextStage(payload);
        }
        return stage_;
    }

    Object ProxyFor(quint32 id);
    void Forget(quint32 id)
    {
        proxies_.remove(id);
        if (!broken_)
            released_.append(id);
    }

    QVariant Call(quint32 objectId, CallKind kind, const QString &member, QVariantList &args)
    {
        if (broken_)
            throw ConnectionLost(kServerUnavailable);
        if (calling_)
            throw AutomationError(kCallWhileWaiting);
        const QScopedValueRollback<bool> calling(calling_, true);
        const quint32 callId = nextCall_++;
        QByteArray payload;
        {
            QDataStream out(&payload, QIODevice::WriteOnly);
            wire::SetUp(out);
            out << quint8(wire::kCall) << callId << released_ << objectId << quint8(kind) << member;
            wire::WriteValues(out, args, [this](const Object &o) { return IdOf(o); });
        }
        released_.clear();
        Write(wire::Frame(payload));

        for (;;) {
            QByteArray message;
            if (!NextMessage(message, ReplyTimeout()))
                Fail();
            QDataStream in(message);
            wire::SetUp(in);
            quint8 type = 0;
            in >> type;
            if (type == wire::kAlive)
                continue;
            quint32 answered = 0;
            bool ok = false;
            in >> answered >> ok;
            if (in.status() != QDataStream::Ok || type != wire::kReply || answered != callId)
                Fail();
            if (!ok) {
                QString text;
                try {
                    text = wire::ReadString(in);
                } catch (const AutomationError &) {
                    Fail();
                }
                throw AutomationError(text);
            }
            try {
                const auto toObject = [this](quint32 id) { return ProxyFor(id); };
                QVariant result = wire::ReadValue(in, toObject);
                const QVariantList after = wire::ReadValues(in, toObject);
                for (int i = 0; i < args.size() && i < after.size(); ++i)
                    args[i] = after[i];
                return result;
            } catch (const AutomationError &) {
                Fail();
            }
        }
    }

private:
    Stage NextStage(const QByteArray &payload) const
    {
        QDataStream in(payload);
        wire::SetUp(in);
        quint8 type = 0;
        in >> type;
        if (stage_ == Stage::Connected) {
            quint32 version = 0;
            in >> version;
            const bool hello = in.status() == QDataStream::Ok && type == wire::kHello && version == wire::kProtocolVersion;
            return hello ? Stage::Greeted : Stage::Gone;
        }
        return in.status() == QDataStream::Ok && type == wire::kReady ? Stage::Serving : Stage::Gone;
    }

    [[noreturn]] void Fail()
    {
        broken_ = true;
        socket_->abort();
        throw ConnectionLost(kCallFailed);
    }

    void Write(const QByteArray &frame)
    {
        socket_->write(frame);
        while (socket_->bytesToWrite() > 0) {
            if (!socket_->waitForBytesWritten(ReplyTimeout()))
                Fail();
        }
    }

    // The next whole message, waiting at most `quietMs` for any byte and at most the message
    // timeout for the rest of a message begun; false when the server went away, stayed silent
    // that long or sent part of a message and no more.
    bool NextMessage(QByteArray &payload, int quietMs)
    {
        QElapsedTimer quiet;
        quiet.start();
        QElapsedTimer partial;
        for (;;) {
            try {
                if (wire::TakeFrame(buffer_, payload))
                    return true;
            } catch (const AutomationError &) {
                socket_->abort(); // out of step: nothing more from this server can be read
                return false;
            }
            if (socket_->state() != QLocalSocket::ConnectedState && socket_->bytesAvailable() == 0)
                return false;
            if (!buffer_.isEmpty() && !partial.isValid())
                partial.start();
            qint64 left = quietMs - quiet.elapsed();
            if (partial.isValid())
                left = std::min(left, wire::MessageTimeout() - partial.elapsed());
            if (left <= 0)
                return false;
            if (socket_->bytesAvailable() == 0)
                WaitForBytes(int(left));
            const QByteArray data = socket_->readAll();
            if (!data.isEmpty()) {
                buffer_.append(data);
                quiet.restart();
            }
        }
    }

    // Waits for the server's bytes. An answer that does not come at once (the server's user is
    // asked something) leaves the windows of the calling thread painted, as the platform's own
    // calls do: its events are handled meanwhile, all but the user's input, which waits for the
    // answer, so nothing the user does starts another command in between.
    void WaitForBytes(int ms)
    {
        const int atOnce = std::min(ms, kAnswerAtOnceMs);
        // A server gone meanwhile sends no more signals to wait for.
        if (socket_->waitForReadyRead(atOnce) || atOnce == ms || socket_->state() != QLocalSocket::ConnectedState)
            return;
        const QCoreApplication *application = QCoreApplication::instance();
        if (!application || application->thread() != QThread::currentThread()) {
            socket_->waitForReadyRead(ms - atOnce);
            return;
        }
        QElapsedTimer waited;
        waited.start();
        QEventLoop loop;
        QObject::connect(socket_.get(), &QLocalSocket::readyRead, &loop, &QEventLoop::quit);
        QObject::connect(socket_.get(), &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
        QTimer::singleShot(ms - atOnce, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        // An application that is quitting runs no event loop: wait as before.
        if (waited.elapsed() < 1 && socket_->bytesAvailable() == 0)
            socket_->waitForReadyRead(ms - atOnce);
    }

    quint32 IdOf(const Object &object);

    std::unique_ptr<QLocalSocket> socket_;
    QByteArray buffer_;
    QHash<quint32, std::weak_ptr<RemoteDispatch>> proxies_;
    QList<quint32> released_;
    quint32 nextCall_ = 1;
    bool broken_ = false;
    bool calling_ = false;
    Stage stage_ = Stage::Connected;
};

class RemoteDispatch : public Dispatch {
public:
    RemoteDispatch(std::shared_ptr<Connection> connection, quint32 id) : connection_(std::move(connection)), id_(id) {}
    ~RemoteDispatch() override { connection_->Forget(id_); }

    QVariant Invoke(CallKind kind, const QString &member, QVariantList &args) override
    {
        return connection_->Call(id_, kind, member, args);
    }

    const Connection *Owner() const { return connection_.get(); }
    quint32 Id() const { return id_; }

private:
    std::shared_ptr<Connection> connection_;
    quint32 id_;
};

Object Connection::ProxyFor(quint32 id)
{
    if (auto existing = proxies_.value(id).lock())
        return Object(existing);
    auto proxy = std::make_shared<RemoteDispatch>(shared_from_this(), id);
    proxies_.insert(id, proxy);
    return Object(proxy);
}

quint32 Connection::IdOf(const Object &object)
{
    // Only objects of this same server can be handed back to it.
    const auto *proxy = dynamic_cast<const RemoteDispatch *>(object.Target());
    if (!proxy || proxy->Owner() != this)
        throw AutomationError(kTypeMismatch);
    return proxy->Id();
}

} // namespace

AttachCancelled::AttachCancelled() : AutomationError(QStringLiteral("Attaching to a busy server was cancelled")) {}

namespace {

BusyServerWait &InstalledBusyWait()
{
    thread_local BusyServerWait wait;
    return wait;
}

} // namespace

ScopedBusyServerWait::ScopedBusyServerWait(BusyServerWait wait) : previous_(std::move(InstalledBusyWait()))
{
    InstalledBusyWait() = std::move(wait);
}

ScopedBusyServerWait::~ScopedBusyServerWait() { InstalledBusyWait() = std::move(previous_); }

Object ConnectToRunningServer(const QString &progId)
{
    if (!IsPrivateFolder(SocketFolder()))
        return Object();
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(SocketPath(progId));
    if (!socket->waitForConnected(kConnectTimeoutMs))
        return Object();
    // Someone else's server in our folder would be a fake one.
    if (!PeerIsThisUser(socket->socketDescriptor()))
        return Object();
    // The server serves only a client that says hello at once.
    socket->write(wire::Frame(wire::Hello()));
    socket->flush();
    auto connection = std::make_shared<Connection>(std::move(socket));
    using Stage = Connection::Stage;
    Stage stage = connection->Settle(kBusyNoticeMs);
    if (stage != Stage::Serving && stage != Stage::Gone) {
        // There, but its serving thread is busy: wait for it rather than report it missing.
        const BusyServerWait &wait = InstalledBusyWait();
        if (!wait) {
            stage = connection->Settle(ReplyTimeout());
        } else {
            const auto settled = [&] {
                stage = connection->Settle(50);
                return stage == Stage::Serving || stage == Stage::Gone;
            };
            if (!wait(settled))
                throw AttachCancelled();
        }
    }
    if (stage != Stage::Serving)
        return Object();
    return connection->ProxyFor(wire::kRootId);
}

} // namespace ax
