#include "acadhost/hostsession.h"

#include "acadhost/commandpane.h"
#include "acadhost/hostwindow.h"

#include "platform/acad/application.h"
#include "platform/automation/remote.h"

#include <QDir>
#include <QStandardPaths>
#include <cstdio>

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
    QObject::connect(server_.get(), &ax::RemoteServer::CallServed, window_.get(), &HostWindow::ScheduleRefresh);
    window_->show();
    return true;
}

QString HostSession::SocketPath() const
{
    return server_ ? server_->Path() : QString();
}

} // namespace acadhost
