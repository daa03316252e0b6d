#include "acadhost/hostsession.h"

#include "acadhost/commandpane.h"
#include "acadhost/hostwindow.h"

#include "platform/acad/application.h"
#include "platform/automation/remote.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

namespace acadhost {

QString DefaultSupportFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/acadhost/support");
    QDir().mkpath(folder);
    return QDir::cleanPath(folder);
}

HostSession::HostSession() : app_(acad::Application::Create()) {}

HostSession::~HostSession()
{
    // Stop serving before the window and the drawing go.
    input_.reset();
    server_.reset();
    window_.reset();
}

bool HostSession::Start(const QString &drawing, QString &error)
{
    // Serving comes first, so that a second host ends before it reads a drawing or makes a window.
    server_ = std::make_unique<ax::RemoteServer>(QString::fromLatin1(acad::Application::kProgId), app_->Ref());
    // However many programs attach, opening and saving files, the file dialogs' threads and the
    // mesher's workers always find a descriptor.
    server_->ReserveDescriptors(ax::kReservedDescriptors + QThread::idealThreadCount());
    QString unserved;
    try {
        server_->Listen();
    } catch (const ax::SocketFolderError &e) {
        // The drawing program still opens for its user, who learns why programs cannot attach.
        unserved = e.Text();
        server_.reset();
    } catch (const ax::AutomationError &e) {
        error = e.Text();
        server_.reset();
        return false;
    }
    if (app_->SupportPath().isEmpty())
        app_->SetSupportPath(DefaultSupportFolder());
    window_ = std::make_unique<HostWindow>(app_);
    // The command line goes to standard output as well, for whoever started the host.
    QObject::connect(window_->Pane(), &CommandPane::LineAdded, [](const QString &line) {
        std::printf("%s\n", line.toLocal8Bit().constData());
        std::fflush(stdout);
    });
    if (!drawing.isEmpty())
        window_->OpenDrawing(drawing, true);
    if (server_) {
        QObject::connect(server_.get(), &ax::RemoteServer::CallServed, window_.get(), &HostWindow::CallServed);
        QObject::connect(server_.get(), &ax::RemoteServer::ClientGone, window_.get(), &HostWindow::ClientGone);
    }
    // Whoever started the host learns when the picture of a large drawing is complete.
    QObject::connect(window_.get(), &HostWindow::Shaded, [](int count) {
        std::printf("shaded %d solids\n", count);
        std::fflush(stdout);
    });
    window_->show();
    if (!unserved.isEmpty())
        TellNotServing(unserved);
    return true;
}

void HostSession::TellNotServing(const QString &why)
{
    std::fprintf(stderr, "acadhost: %s\n", why.toLocal8Bit().constData());
    window_->Pane()->Append(why);
    auto *box = new QMessageBox(QMessageBox::Warning, window_->windowTitle(), why, QMessageBox::Ok, window_.get());
    box->setObjectName(QStringLiteral("NotServing"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void HostSession::TypeFromStandardInput()
{
    input_ = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(input_.get(), &QSocketNotifier::activated, [this] {
        char buffer[4096];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input_->setEnabled(false);
            return;
        }
        input_->setEnabled(false);
        pending_.append(buffer, qsizetype(n));
        TakeInput();
        input_->setEnabled(true);
    });
}

void HostSession::TakeInput()
{
    // A shortcut's window opens before what follows the shortcut is taken, so it goes there.
    if (continuing_)
        return;
    while (!pending_.isEmpty()) {
        const char c = pending_.front();
        pending_.remove(0, 1);
        if (held_) {
            held_ = c != '\x11';
        } else if (c == '\x13') {
            held_ = true;
        } else if (c == '\x1b') {
            typed_.clear();
            Escape();
        } else if (c == '\n') {
            const QString line = QString::fromLocal8Bit(typed_);
            typed_.clear();
            Enter(line);
        } else if (QAction *action = ShortcutOf(c)) {
            continuing_ = true;
            QTimer::singleShot(0, action, &QAction::trigger);
            QTimer::singleShot(0, window_.get(), [this] {
                continuing_ = false;
                TakeInput();
            });
            return;
        } else {
            typed_.append(c);
        }
    }
    if (held_)
        Hold();
}

QAction *HostSession::ShortcutOf(char c) const
{
    if (c < '\x01' || c > '\x1a' || c == '\t' || c == '\r')
        return nullptr;
    const QKeySequence keys(QKeyCombination(Qt::ControlModifier, Qt::Key(Qt::Key_A + (c - 1))));
    for (QAction *action : window_->findChildren<QAction *>())
        if (action->isEnabled() && action->shortcuts().contains(keys))
            return action;
    return nullptr;
}

void HostSession::Enter(const QString &line)
{
    // A dialog takes the line into its field that has the focus, and Enter.
    if (QWidget *dialog = QApplication::activeModalWidget()) {
        QWidget *field = dialog->focusWidget() ? dialog->focusWidget() : dialog;
        QKeyEvent text(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, line);
        QApplication::sendEvent(field, &text);
        PressKey(field, Qt::Key_Return);
        return;
    }
    window_->Typed(line);
}

void HostSession::Escape()
{
    if (QWidget *dialog = QApplication::activeModalWidget())
        PressKey(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Escape);
    else
        window_->Escape();
}

void HostSession::PressKey(QWidget *widget, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

void HostSession::Hold()
{
    std::printf("held\n");
    std::fflush(stdout);
    // One character at a time, so that what follows XON stays for the command line.
    while (held_) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (poll(&input, 1, -1) < 0 && errno != EINTR)
            break;
        char c = 0;
        const ssize_t n = read(STDIN_FILENO, &c, 1);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            break; // the input ended: nothing can free the thread any more
        if (n == 1)
            held_ = c != '\x11';
    }
    held_ = false;
}

QString HostSession::SocketPath() const
{
    return server_ ? server_->Path() : QString();
}

} // namespace acadhost
