#pragma once
// Other programs' top-level windows: listing them with their titles and bringing one to the front.
// Goes through the X display; with no display there are no windows and nothing happens.
#include <QList>
#include <QString>

namespace win {

struct TopLevelWindow {
    quint64 id = 0;
    QString title;
};

class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    // Top-level windows from the front to the back.
    virtual QList<TopLevelWindow> TopLevelWindows() = 0;
    virtual void SetForegroundWindow(quint64 id) = 0;
};

// The X display named by $DISPLAY (or the one given).
class X11WindowSystem : public WindowSystem {
public:
    explicit X11WindowSystem(const QString &displayName = QString());
    QList<TopLevelWindow> TopLevelWindows() override;
    void SetForegroundWindow(quint64 id) override;

private:
    QString displayName_;
};

WindowSystem &CurrentWindowSystem();
// Replaces the window system for the rest of the run (tests); nullptr restores the X display.
void SetWindowSystem(WindowSystem *system);

} // namespace win
