#pragma once
// The main window hides while the user works in AutoCAD and comes back to the front when the
// command ends, whatever happened.
#include "settings/htmlform.h"

#include <QWidget>

class HiddenWhileInAutocad {
public:
    explicit HiddenWhileInAutocad(QWidget &window) : window_(window)
    {
        // The menu the command was chosen from has just closed, and the window has not painted
        // over it yet: a drawing program that is busy could not paint its own window there, and
        // the menu would stay on the screen, behind the notice that it is busy.
        window_.repaint();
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
