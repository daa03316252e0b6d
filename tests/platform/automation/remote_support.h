#pragma once
// A small automation server for the transport tests, served from its own thread so the test
// thread can block in calls as a client process would.
#include "platform/automation/members.h"
#include "platform/automation/remote.h"

#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <memory>

namespace remotetest {

// A node of a small object tree.
class Node : public ax::Dispatch, public std::enable_shared_from_this<Node> {
public:
    QVariant Invoke(ax::CallKind kind, const QString &member, QVariantList &args) override;

    QString name = QStringLiteral("root");
    std::shared_ptr<Node> child;
    // "Hang" blocks the serving thread until the test releases it.
    QSemaphore *hangUntil = nullptr;
    // "Linger" runs a nested event loop this long, as a prompt waiting for its user does.
    int lingerMs = 0;
    // "Ask" runs a nested event loop until the test releases `answer`, as a prompt does until
    // its user answers.
    QSemaphore *answer = nullptr;
};

// Serves a fresh Node tree under `progId` from a worker thread, with its socket in a private
// temporary folder (set as the folder of this process's sockets).
class ServedTree {
public:
    // `inFolder`: the folder of the sockets, a fresh private one when empty.
    explicit ServedTree(const QString &progId = QStringLiteral("Test.Server"), const QString &inFolder = QString());
    ~ServedTree();
    std::shared_ptr<Node> root;
    QString folder;
    QString path;
    QString error; // why listening failed, empty when it did not
    int Connections();
    // Keeps the serving thread busy (as a long job on it would) until `until` is released;
    // returns once the thread is held.
    void HoldServingThread(QSemaphore &until);

private:
    QTemporaryDir temp_;
    QThread thread_;
    QObject *worker_ = new QObject;
    ax::RemoteServer *server_ = nullptr;
};

} // namespace remotetest
