// The main window's commands that read the current article's details from the running AutoCAD:
// "Import from AutoCAD" and "Import more". The window hides itself while the user works in
// AutoCAD and comes back to the front afterwards, whatever happened.
#include "app/mainwindow.h"

#include "app/hiddenwhileinautocad.h"
#include "data/database.h"
#include "details/detlist.h"
#include "platform/vcl/guard.h"
#include "platform/win/sysutils.h"
#include "settings/messages.h"
#include "settings/settings.h"
#include "ui/wsettypepokr.h"

namespace {

// The import and the storing report their own failures; an AutoCAD that is not running ends
// them with a silent abort. What escapes them otherwise has not been shown yet.
void RunImport(const std::function<void()> &import)
{
    try {
        import();
    } catch (const win::SilentAbort &) {
    } catch (...) {
        vcl::ShowException(std::current_exception());
    }
}

} // namespace

void TForm1::N3Click()
{
    // A pending edit of a detail would only be lost under the imported rows.
    db::PostPending(DataBase->TDetails);
    db::PostPending(DataBase->TUnits);
    if (!DataBase->TUnits.Active() || DataBase->TUnits.IsEmpty()) {
        vcl::ShowMessage(LoadStr(msg::ErrNoArticle));
        return;
    }
    if (Settings.Napr.Dlg && Settings.Dettypes.Usepokr)
        SetTypePokrForm().exec(); // the import follows whatever the answer
    tDan list;
    HiddenWhileInAutocad hidden(*this);
    RunImport([&list] {
        list.FName = DataBase->TUnits.FieldByName(QStringLiteral("FName")).AsString();
        list.ImportFromDrawing();
        list.SaveToDatabase();
    });
}

void TForm1::N17Click()
{
    // The stored rows are loaded and written back: a pending edit of a detail goes in first.
    db::PostPending(DataBase->TDetails);
    db::PostPending(DataBase->TUnits);
    // Without an article the details would have nowhere to go, after the drawing was renumbered.
    if (!DataBase->TUnits.Active() || DataBase->TUnits.IsEmpty())
        return;
    HiddenWhileInAutocad hidden(*this);
    RunImport([] {
        tDan list;
        list.LoadFromDatabase();
        list.ImportFromDrawing();
        list.SaveToDatabase();
    });
}
