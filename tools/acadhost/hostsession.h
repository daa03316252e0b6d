#pragma once
// One run of the host: the drawing program's application, its window, and the server that lets
// programs of this user attach to it.
#include <QByteArray>
#include <QString>
#include <Qt>
#include <memory>

class QAction;
class QSocketNotifier;
class QWidget;

namespace acad {
class Application;
}
namespace ax {
class RemoteServer;
}

namespace acadhost {

class HostWindow;

class HostSession {
public:
    HostSession();
    ~HostSession();

    // Starts serving, opens the drawing (when given) and shows the window. False with the reason,
    // before any window or drawing, when another host already serves. A folder of the sockets
    // that cannot be used leaves the host without serving: it says why on its window and on
    // standard error.
    // A drawing that cannot be read is reported in the window; the host runs on without it.
    bool Start(const QString &drawing, QString &error);
    // Programs can attach.
    bool Serving() const { return server_ != nullptr; }
    QString SocketPath() const;
    // Standard input types into the command line as well: each line is typed and ends with
    // Enter, an Escape character (0x1B) is the Escape key. For whoever drives the host as a
    // process; the end of the input ends nothing. The character 0x13 (XOFF) holds the window's
    // thread, as a long job on it would, until 0x11 (XON) arrives; the host prints "held" first.
    // Any other control character from 0x01 to 0x1A presses Ctrl with its letter in the window
    // (0x0F is Ctrl+O, File > Open); while a dialog is open, lines and Escape go to it.
    void TypeFromStandardInput();

    acad::Application &App() const { return *app_; }
    HostWindow &Window() const { return *window_; }

private:
    void TellNotServing(const QString &why);
    void TakeInput();
    QAction *ShortcutOf(char c) const;
    void Enter(const QString &line);
    void Escape();
    static void PressKey(QWidget *widget, Qt::Key key);
    void Hold();

    std::shared_ptr<acad::Application> app_;
    std::unique_ptr<HostWindow> window_;
    std::unique_ptr<ax::RemoteServer> server_;
    std::unique_ptr<QSocketNotifier> input_;
    QByteArray pending_; // read from standard input, not taken yet
    QByteArray typed_;
    bool continuing_ = false;
    bool held_ = false;
};

// The folder where programs put the files the drawing program loads, made when missing:
// <user data folder>/acadhost/support.
QString DefaultSupportFolder();

} // namespace acadhost
