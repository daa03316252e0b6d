#pragma once
// The main window hides while the user works in AutoCAD and comes back to the front when the
// command ends, whatever happened.
#include "settings/htmlform.h"

#include <QCoreApplication>
#include <QWidget>

class HiddenWhileInAutocad {
public:
    explicit HiddenWhileInAutocad(QWidget &window) : window_(window)
    {
        // The menu the command was chosen from has closed, but the screen under it shows it until
        // the window's picture reaches the display. Once the window hides, a busy drawing program
        // beneath cannot paint either, and the menu would stay drawn behind the notice that it is
        // busy. The window paints now, and its pending update (not the user's input) is handled so
        // that the picture is on the screen before it hides.
        window_.repaint();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        window_.hide();
    }
    ~HiddenWhileInAutocad()
    {
        window_.show();
        ForceForegroundWindow(&window_);
    }
    HiddenWhileInAutocad(const HiddenWhileInAutocad &) = delete;
    HiddenWhileInAutocad &operator=(const HiddenWhileInAutocad &) = delete;

private:
    QWidget &window_;
};
