#pragma once
// The main window hides while the user works in AutoCAD and comes back to the front when the
// command ends, whatever happened.
#include "settings/htmlform.h"

#include <QWidget>

class HiddenWhileInAutocad {
public:
    explicit HiddenWhileInAutocad(QWidget &window) : window_(window) { window_.hide(); }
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
