#include "acadhost/hostsession.h"

#include "acadhost/commandpane.h"
#include "acadhost/hostwindow.h"

#include "platform/acad/application.h"
#include "platform/automation/remote.h"

#include <QDir>
#include <QSocketNotifier>
#include <QStandardPaths>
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
    try {
        server_->Listen();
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
    QObject::connect(server_.get(), &ax::RemoteServer::CallServed, window_.get(), &HostWindow::CallServed);
    QObject::connect(server_.get(), &ax::RemoteServer::ClientGone, window_.get(), &HostWindow::ClientGone);
    // Whoever started the host learns when the picture of a large drawing is complete.
    QObject::connect(window_.get(), &HostWindow::Shaded, [](int count) {
        std::printf("shaded %d solids\n", count);
        std::fflush(stdout);
    });
    window_->show();
    return true;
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
        for (ssize_t i = 0; i < n; ++i) {
            const char c = buffer[i];
            if (held_) {
                held_ = c != '\x11';
            } else if (c == '\x13') {
                held_ = true;
            } else if (c == '\x1b') {
                typed_.clear();
                window_->Escape();
            } else if (c == '\n') {
                const QString line = QString::fromLocal8Bit(typed_);
                typed_.clear();
                window_->Typed(line);
            } else {
                typed_.append(c);
            }
        }
        if (held_)
            Hold();
    });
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
