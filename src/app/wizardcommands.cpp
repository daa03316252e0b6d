// The main window's "Drawing wizard": one wizard run on the current article.
#include "app/mainwindow.h"

#include "data/database.h"
#include "details/pokrdaw.h"

void TForm1::N38Click()
{
    if (!DataBase->TUnits.Active() || DataBase->TUnits.IsEmpty() || !DataBase->TDetails.Active() ||
        DataBase->TDetails.IsEmpty())
        return;
    // The number map is read from the stored rows; a refused post ends the command here.
    db::PostPending(DataBase->TDetails);
    db::PostPending(DataBase->TUnits);
    tPokrDaw run;
    run.Execute();
}
