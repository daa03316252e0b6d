#pragma once
// Automation across processes: a server process offers one root object under its registered
// name on a local socket that only its own user can reach; a client reaches it through proxy
// objects that forward every member call. Values, object references (as ids), out parameters
// and refusals (their text) cross unchanged. A server that dies or stops answering gives the
// caller an AutomationError, never a hang.
#include "platform/automation/automation.h"

#include <QObject>
#include <QString>

class QLocalServer;

namespace ax {

// How long a caller waits for any sign of life from the server during one call. The server
// sends a sign of life every kAliveIntervalMs while a call waits for its user, so only a server
// that is gone or stuck runs into this limit.
inline constexpr int kReplyTimeoutMs = 30000;
inline constexpr int kAliveIntervalMs = 1000;
// How long one message may take to arrive whole: a peer that sends part of one and stops is
// dropped after this.
inline constexpr int kMessageTimeoutMs = 30000;
// How long attaching waits for the server to accept and greet.
inline constexpr int kConnectTimeoutMs = 3000;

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
// Creates the folder when missing and makes sure it is a real folder of this user that nobody
// else may enter; raises an AutomationError when it cannot be made so.
void PrepareSocketFolder(const QString &folder);
// True when the folder exists, is a real folder owned by this user and closed to everyone else.
bool IsPrivateFolder(const QString &folder);

// Serves `root` under `progId` to clients of the same user. Calls run on the thread that owns
// the server, inside its event loop; a member that waits for a person (a nested event loop)
// keeps its caller alive with signs of life.
class RemoteServer : public QObject {
    Q_OBJECT
public:
    RemoteServer(const QString &progId, Object root, QObject *parent = nullptr);
    ~RemoteServer() override;

    // Starts listening; raises an AutomationError when the folder is not private or another
    // server already answers under that name.
    void Listen();
    QString Path() const { return path_; }
    int ConnectionCount() const;

signals:
    // After every call served (the host repaints then).
    void CallServed();

private:
    void Accept();

    QString progId_;
    Object root_;
    QString path_;
    QLocalServer *server_ = nullptr;
};

// Attaches to the server of `progId` in another process of this user; a null Object when none
// runs or it does not greet in time. Proxies belong to the calling thread.
Object ConnectToRunningServer(const QString &progId);

// Tests only: a shorter reply and message timeout (0 restores kReplyTimeoutMs and
// kMessageTimeoutMs).
void SetReplyTimeoutForTests(int milliseconds);

} // namespace ax
