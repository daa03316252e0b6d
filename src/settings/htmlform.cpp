/*
 * Gives forms their context help and their stored properties. An application-wide event filter
 * catches F1, finds the form that owns the widget and lets it look up a help context by walking
 * from the control towards its window. Properties pass through one ini file for all forms, in
 * which the form's own SaveProperties and LoadProperties overrides do the work.
 */
#include "settings/htmlform.h"

#include "platform/vcl/help.h"
#include "platform/win/inifile.h"
#include "platform/win/paths.h"
#include "settings/settings.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

namespace {

QString FormsPropertiesFileName() { return Settings.DataPath + QStringLiteral("forms_properties.ini"); }

THtmlForm *OwningForm(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *form = qobject_cast<THtmlForm *>(w))
            return form;
    }
    return nullptr;
}

bool IsWithin(const QWidget *widget, const QWidget *ancestor)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w == ancestor)
            return true;
    }
    return false;
}

// F1 goes to the window of the focused control or of the open menu, whatever the control
// would make of the key itself.
class HelpKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
            return false;
        // Objects that are not widgets also pass through here; the cast gives null, no form is
        // found and the event goes on its way.
        auto *widget = qobject_cast<QWidget *>(watched);
        THtmlForm *form = OwningForm(widget);
        if (!form)
            return false;
        if (auto *menu = qobject_cast<QMenu *>(widget))
            form->MenuHelp(menu, menu->activeAction());
        else
            form->WMHelp(widget);
        // Swallows the key, so neither the control nor a parent handles it a second time.
        return true;
    }
};

void InstallHelpKeyFilter()
{
    // Made once, with the first form that finds an application object. That object owns the
    // filter, so forms may come and go.
    static HelpKeyFilter *filter = nullptr;
    if (!filter && qApp) {
        filter = new HelpKeyFilter(qApp);
        qApp->installEventFilter(filter);
    }
}

} // namespace

THtmlForm::THtmlForm(QWidget *parent) : vcl::TForm(parent) { InstallHelpKeyFilter(); }

void THtmlForm::SaveProperties(win::IniFile &) {}

void THtmlForm::LoadProperties(win::IniFile &) {}

int THtmlForm::ReadPositiveInteger(const win::IniFile &ini, const QString &section, const QString &key, int defaultValue)
{
    // Zero and negative values, such as a stored width of 0, give the default; the default itself
    // is not checked.
    const int value = ini.ReadInteger(section, key, defaultValue);
    return value > 0 ? value : defaultValue;
}

// The form's name goes in front because forms share one file: "Form.List" and "Other.List" stay
// apart.
QString THtmlForm::ComponentKey(const QObject *component) const
{
    return objectName() + QLatin1Char('.') + component->objectName();
}

int THtmlForm::HelpContextOf(const QWidget *control) const
{
    // The control's own window is the last parent asked; a window it is shown over is not.
    for (const QWidget *w = control; w; w = w->parentWidget()) {
        if (const int context = vcl::HelpContext(w))
            return context;
        // Checked after the context, so the window's own one still counts as the last resort.
        if (w->isWindow())
            break;
    }
    return 0;
}

int THtmlForm::GetMenuHelpContext(const QMenu *menu, const QAction *item) const
{
    // A menu outside this form's parent chain gives context 0.
    if (!menu || !IsWithin(menu, this))
        return 0;
    if (const int context = vcl::HelpContext(item))
        return context;
    // An entry without a context of its own takes that of the menu holding it.
    return vcl::HelpContext(menu->menuAction());
}

void THtmlForm::WMHelp(const QWidget *control)
{
    vcl::ShowHelpContext(vcl::ApplicationHelpFile(), HelpContextOf(control));
}

void THtmlForm::MenuHelp(const QMenu *menu, const QAction *item)
{
    vcl::ShowHelpContext(vcl::ApplicationHelpFile(), GetMenuHelpContext(menu, item));
}

void SaveFormProperties(THtmlForm &form)
{
    win::IniFile ini(FormsPropertiesFileName());
    form.SaveProperties(ini);
    UpdateIniFile(ini);
}

void LoadFormProperties(THtmlForm &form)
{
    // With no file yet the form is not asked to load and keeps the state it was built with.
    if (!win::FileExists(win::MatchFileCase(FormsPropertiesFileName())))
        return;
    win::IniFile ini(FormsPropertiesFileName());
    form.LoadProperties(ini);
}

void ForceForegroundWindow(QWidget *window)
{
    if (!window)
        return;
    // Raising only changes the stacking; the keyboard focus has to be requested separately.
    window->raise();
    window->activateWindow();
}
