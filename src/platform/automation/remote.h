#pragma once
// Automation across processes: a server process offers one root object under its registered
// name on a local socket that only its own user can reach; a client reaches it through proxy
// objects that forward every member call. Values, object references (as ids), out parameters
// and refusals (their text) cross unchanged. A server that dies or stops answering gives the
// caller an AutomationError, never a hang.
#include "platform/automation/automation.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class QThread;

namespace ax {

// How long a caller waits for any sign of life from the server during one call. The server
// sends a sign of life every kAliveIntervalMs while a call waits for its user, so only a server
// that is gone or stuck runs into this limit.
inline constexpr int kReplyTimeoutMs = 30000;
inline constexpr int kAliveIntervalMs = 1000;
// How long one message may take to arrive whole: a peer that sends part of one and stops is
// dropped after this.
inline constexpr int kMessageTimeoutMs = 30000;
// How long attaching waits for the server to accept the connection. A server greets at once
// from a thread of its own, whatever its serving thread is doing.
inline constexpr int kConnectTimeoutMs = 3000;
// How long attaching waits for a server that is there (it accepted) to take the connection on
// its serving thread before the server counts as busy (opening a large drawing, say).
inline constexpr int kBusyNoticeMs = 1000;

// A client says hello as soon as it is connected; a connection whose hello has not come within
// this time is closed.
inline constexpr int kGreetingTimeoutMs = 10000;
// Connections not served yet (waiting for their client's hello, or greeted and waiting for a busy
// serving thread): beyond this many, after those whose peer has gone were let go, a new one takes
// the place of the one that has waited longest without saying hello, and is refused at once
// (closed without a hello) when every place is held by a client that said it.
inline constexpr int kMaxWaitingClients = 8;
// Connections in all, waiting and served: a new one beyond is refused at once, unless one waits
// without having said hello (it makes way as above).
inline constexpr int kMaxConnections = 64;
// Descriptors the server leaves to the rest of its process (files, dialogs, threads) unless told
// otherwise: a new connection that would leave fewer is refused at once.
inline constexpr int kReservedDescriptors = 32;

// Texts of the failures of the transport itself, raised as ConnectionLost.
extern const char *const kServerUnavailable; // "The RPC server is unavailable."
extern const char *const kCallFailed;        // "The remote procedure call failed."
// A call made while an earlier call to the same server still waits for its answer (from the
// events the caller's thread handles meanwhile) is refused with this text.
extern const char *const kCallWhileWaiting;
// An answer that takes longer than this keeps the calling thread's event loop running (its
// windows painted, the user's input held back until the answer came).
inline constexpr int kAnswerAtOnceMs = 50;

// The folder of the sockets: $KORTELO_AUTOMATION_DIR when set (tests), else
// $XDG_RUNTIME_DIR/kortelo, else /tmp/kortelo-<uid>.
QString SocketFolder();
// The socket of a registered name inside that folder.
QString SocketPath(const QString &progId);
// The folder of the sockets cannot be used: it cannot be made, is not a folder, or belongs to
// another user. The text names the folder and its owner, and, where the folder is the one used
// for lack of XDG_RUNTIME_DIR, that setting XDG_RUNTIME_DIR avoids it.
class SocketFolderError : public AutomationError {
public:
    using AutomationError::AutomationError;
};

// Creates the folder when missing and makes sure it is a real folder of this user that nobody
// else may enter; raises a SocketFolderError when it cannot be made so.
void PrepareSocketFolder(const QString &folder);
// True when the folder exists, is a real folder owned by this user and closed to everyone else.
bool IsPrivateFolder(const QString &folder);

// The client whose call runs on this thread now: the id its connection was given (from 1), 0
// outside a call from another process. What a client opens and must close again (an undo group)
// belongs to it by this id; RemoteServer::ClientGone tells when it went away.
quint64 CallingClient();

// Serves `root` under `progId` to clients of the same user. Calls run on the thread that owns
// the server, inside its event loop; a member that waits for a person (a nested event loop)
// keeps its caller alive with signs of life.
class RemoteServer : public QObject {
    Q_OBJECT
public:
    RemoteServer(const QString &progId, Object root, QObject *parent = nullptr);
    ~RemoteServer() override;

    // Descriptors to leave to the rest of the process (kReservedDescriptors unless set before
    // Listen).
    void ReserveDescriptors(int count) { reserved_ = count; }
    // Starts listening; raises an AutomationError when the folder is not private or another
    // server already answers under that name.
    void Listen();
    QString Path() const { return path_; }
    int ConnectionCount() const;

signals:
    // After every call served (the host repaints then).
    void CallServed();
    // A client's connection ended: closed, dropped as broken or stuck, or its process died.
    void ClientGone(quint64 client);

private:
    // Called on the greeting thread: the connections waiting for Adopt, after those whose peer
    // has gone were let go (only the greeting thread adds to them), and those being served; and
    // for each connection whose greeting is done.
    int Waiting();
    int Served() const { return served_; }
    void Greeted(qintptr socketDescriptor);
    // On this server's thread: serves the connections greeted meanwhile.
    void Adopt();

    QString progId_;
    Object root_;
    QString path_;
    // Accepts, checks and greets on a thread of its own (where the listening socket lives), so
    // that a client learns at once that the server is there even while this server's thread is
    // busy.
    std::unique_ptr<QThread> greeting_;
    std::mutex greetedMutex_;
    QList<qintptr> greeted_;
    std::atomic<int> served_{0}; // connections this thread serves now
    quint64 clientsServed_ = 0;
    int reserved_ = kReservedDescriptors;
};

// Attaching found the server there but busy, and the wait for it was given up.
class AttachCancelled : public AutomationError {
public:
    AttachCancelled();
};

// Called when attaching finds the server there (it accepted and greeted, or at least accepted)
// but not yet free to serve after kBusyNoticeMs. `settled` waits a moment and is true once the
// server serves or is gone; the wait returns false when it gives up (its user cancelled).
using BusyServerWait = std::function<bool(const std::function<bool()> &settled)>;

// While it lives, attaching on this thread waits for a busy server through `wait`. Without one,
// attaching waits for a busy server as long as for a reply (kReplyTimeoutMs).
class ScopedBusyServerWait {
public:
    explicit ScopedBusyServerWait(BusyServerWait wait);
    ~ScopedBusyServerWait();
    ScopedBusyServerWait(const ScopedBusyServerWait &) = delete;
    ScopedBusyServerWait &operator=(const ScopedBusyServerWait &) = delete;

private:
    BusyServerWait previous_;
};

// Attaches to the server of `progId` in another process of this user; a null Object when none
// runs, it does not accept in time, or it is busy for longer than the wait allows (see
// ScopedBusyServerWait). Raises AttachCancelled when the wait was given up. Proxies belong to
// the calling thread.
Object ConnectToRunningServer(const QString &progId);

// Tests only: a shorter reply, message and greeting timeout (0 restores kReplyTimeoutMs,
// kMessageTimeoutMs and kGreetingTimeoutMs).
void SetReplyTimeoutForTests(int milliseconds);

} // namespace ax
