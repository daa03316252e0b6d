#pragma once
// The base of the program's windows: context help on F1 and two operations that keep a window's
// geometry in forms_properties.ini; and the foreground routine. The lifecycle (FormShow and
// FormClose inside the command boundary) is the toolkit form's, vcl::TForm.
#include "platform/vcl/forms.h"

#include <QString>

class QAction;
class QMenu;

namespace win {
class IniFile;
}

// Every window, control and menu item may carry a help context number (vcl::SetHelpContext,
// 0 = none). F1 on a control opens the application's help file at the context of the nearest of
// the control, its parents and the window that has one; F1 on a highlighted menu item opens it
// at the item's context, or at the context of the item that opens its menu.
// The object name is the component name ("Form1").
class THtmlForm : public vcl::TForm {
    Q_OBJECT
public:
    explicit THtmlForm(QWidget *parent = nullptr);

    // Empty here; a window that keeps its geometry overrides both.
    virtual void SaveProperties(win::IniFile &ini);
    virtual void LoadProperties(win::IniFile &ini);

    // The integer read with that default when it is above 0, else the default.
    static int ReadPositiveInteger(const win::IniFile &ini, const QString &section, const QString &key, int defaultValue);
    // The form's name + "." + the component's name ("Form1.Panel1").
    QString ComponentKey(const QObject *component) const;

    // The help context for a control: its own, else the nearest parent's up to its window;
    // 0 when none has one.
    int HelpContextOf(const QWidget *control) const;
    // The context of a menu item of this window: its own, else that of the item opening its menu;
    // 0 when the menu is not this window's.
    int GetMenuHelpContext(const QMenu *menu, const QAction *item) const;

    // F1: show the help file at the context of a control or of a highlighted menu item.
    void WMHelp(const QWidget *control);
    void MenuHelp(const QMenu *menu, const QAction *item);
};

// forms_properties.ini in the data folder: read when it exists, SaveProperties, write it whole.
// Throws win::FileError when it cannot be written.
void SaveFormProperties(THtmlForm &form);
// Only when forms_properties.ini exists: LoadProperties with it.
void LoadFormProperties(THtmlForm &form);

// Brings one of the program's windows to the front and gives it the focus (while another
// program, the drawing program, has it).
void ForceForegroundWindow(QWidget *window);
