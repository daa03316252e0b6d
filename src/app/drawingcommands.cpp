// The main window's commands that write the current article's details into the running AutoCAD
// or look at one detail there. The window stays visible throughout.
#include "app/mainwindow.h"

#include "data/database.h"
#include "details/detlist.h"
#include "details/drawingoutput.h"
#include "settings/htmlform.h"
#include "ui/wsetpokr.h"

#include <QCheckBox>

namespace {

bool HasArticle()
{
    return DataBase->TUnits.Active() && !DataBase->TUnits.IsEmpty();
}

bool HasDetail()
{
    return HasArticle() && DataBase->TDetails.Active() && !DataBase->TDetails.IsEmpty();
}

// Loads the current article's details into a fresh list named with its code and runs the
// operation on it; the list goes when the command ends, however it ends.
void RunOnArticleList(void (tDan::*operation)())
{
    if (!HasDetail())
        return;
    db::PostPending(DataBase->TDetails);
    db::PostPending(DataBase->TUnits);
    tDan list;
    list.LoadFromDatabase();
    list.FName = DataBase->TUnits.FieldByName(QStringLiteral("FName")).AsString();
    (list.*operation)();
}

} // namespace

void TForm1::N8Click()
{
    RunOnArticleList(&tDan::PutNumbersToDrawing);
}

void TForm1::N16Click()
{
    RunOnArticleList(&tDan::PutListToDrawing);
}

void TForm1::N43Click()
{
    RunOnArticleList(&tDan::PutListToTable);
}

void TForm1::ToolButton3Click()
{
    if (!HasDetail())
        return;
    db::PostPending(DataBase->TDetails);
    ShowDetailInDrawing(DataBase->TDetails.FieldByName(QStringLiteral("FCadNum")).AsInteger());
    ForceForegroundWindow(this);
}

void TForm1::ToolButton5Click()
{
    if (!HasDetail())
        return;
    db::PostPending(DataBase->TDetails);
    TWSetPokr &dialog = vcl::MadeOnFirstUse(WSetPokr);
    if (dialog.exec() == QDialog::Accepted && dialog.CheckBox1->isChecked())
        WriteBandsToDrawing();
}
