/*
 * Runs a small scripted object tree behind an automation socket inside the test process. The
 * constructor points the socket folder at its own place, then creates the server on a worker
 * thread, where client calls reach Node::Invoke and are looked up in one shared table. Creating,
 * querying and deleting the server are blocking calls posted to that thread, so they take turns
 * with the calls it serves.
 */
#include "remote_support.h"

#include <QDate>
#include <QEventLoop>
#include <QTimer>

namespace remotetest {

namespace {

const ax::Members<Node> &Table()
{
    static const ax::Members<Node> table = [] {
        ax::Members<Node> t;
        t.Get("Name", [](Node &n) { return QVariant(n.name); });
        t.Put("Name", [](Node &n, const QVariant &v) { n.name = ax::ToString(v); });
        t.Get("Child", [](Node &n) {
            // Created on first read and then kept, so later reads refer to the same node.
            if (!n.child) {
                n.child = std::make_shared<Node>();
                n.child->name = QStringLiteral("child");
            }
            return ax::FromObject(ax::Object(n.child));
        });
        t.Method("Echo", [](Node &, QVariantList &args) { return ax::Arg(args, 0); });
        // Out parameters: swaps its two arguments in place.
        t.Method("Swap", [](Node &, QVariantList &args) {
            ax::RequireArgs(args, 2, 2);
            std::swap(args[0], args[1]);
            return QVariant(2);
        });
        t.Method("IsChild", [](Node &n, QVariantList &args) {
            const ax::Object o = ax::ToObject(ax::Arg(args, 0));
            // Compares addresses, so an equal name is not enough; false while no child exists.
            return QVariant(n.child && o.Target() == n.child.get());
        });
        t.Method("Fail", [](Node &, QVariantList &) -> QVariant { throw ax::AutomationError(QStringLiteral("On locked layer")); });
        t.Method("Odd", [](Node &, QVariantList &) { return QVariant(QDate(2024, 1, 2)); });
        t.Method("Hang", [](Node &n, QVariantList &) {
            // Blocks without an event loop, so the thread handles nothing else meanwhile;
            // hangUntil must be set beforehand.
            n.hangUntil->acquire();
            return QVariant(true);
        });
        t.Method("Linger", [](Node &n, QVariantList &) {
            QEventLoop loop;
            QTimer::singleShot(n.lingerMs, &loop, &QEventLoop::quit);
            loop.exec();
            return QVariant(n.lingerMs);
        });
        t.Method("Ask", [](Node &n, QVariantList &) {
            QEventLoop loop;
            QTimer answered;
            QObject::connect(&answered, &QTimer::timeout, [&] {
                // Polled every 10 ms because a semaphore released on another thread cannot wake an
                // event loop. One permit answers one call.
                if (n.answer->tryAcquire())
                    loop.quit();
            });
            answered.start(10);
            loop.exec();
            return QVariant(true);
        });
        return t;
    }();
    return table;
}

} // namespace

QVariant Node::Invoke(ax::CallKind kind, const QString &member, QVariantList &args)
{
    QVariant result;
    if (!Table().Invoke(*this, kind, member, args, result))
        throw ax::AutomationError(ax::kUnknownName);
    return result;
}

ServedTree::ServedTree(const QString &progId, const QString &inFolder) : root(std::make_shared<Node>())
{
    folder = inFolder.isEmpty() ? temp_.path() + QStringLiteral("/sockets") : inFolder;
    qputenv("KORTELO_AUTOMATION_DIR", folder.toUtf8());
    ax::SetActiveObjectResolver(ax::ConnectToRunningServer);
    worker_->moveToThread(&thread_);
    thread_.start();
    // Blocking, so server_ and error are settled before the constructor reads the path.
    QMetaObject::invokeMethod(worker_, [this, progId] {
        server_ = new ax::RemoteServer(progId, ax::Object(root));
        try {
            // Caught here because exceptions must not pass through Qt's event loop.
            server_->Listen();
        } catch (const ax::AutomationError &e) {
            error = e.Text();
        }
    }, Qt::BlockingQueuedConnection);
    path = server_->Path();
}

ServedTree::~ServedTree()
{
    // Must finish before quit(), as the blocking call needs a running loop.
    QMetaObject::invokeMethod(worker_, [this] { delete server_; }, Qt::BlockingQueuedConnection);
    worker_->deleteLater();
    thread_.quit();
    thread_.wait();
    qputenv("KORTELO_AUTOMATION_DIR", "/nonexistent/kortelo-tests");
}

int ServedTree::Connections()
{
    int n = 0;
    QMetaObject::invokeMethod(worker_, [this, &n] { n = server_->ConnectionCount(); }, Qt::BlockingQueuedConnection);
    return n;
}

void ServedTree::HoldServingThread(QSemaphore &until)
{
    QSemaphore held;
    // Queued, since a blocking call would keep the caller from ever releasing `until`.
    QMetaObject::invokeMethod(worker_, [&held, &until] {
        held.release();
        until.acquire();
    }, Qt::QueuedConnection);
    held.acquire();
}

} // namespace remotetest
