// The settings commands of the main window: the settings dialog and the column headings dialog.
#include "app/mainwindow.h"

#include "settings/messages.h"
#include "settings/settings.h"
#include "ui/form3.h"
#include "ui/wcolumntitles.h"

void TForm1::N9Click()
{
    {
        TForm3 dialog(this);
        dialog.exec();
    }
    // Whatever the dialog's result.
    SaveKdIniSettings();
}

void TForm1::N47Click()
{
    TWColumnTitles dialog(this);
    dialog.setWindowTitle(LoadStr(msg::ColumnTitlesCaption));
    dialog.Grid = DBGrid3;
    dialog.exec();
}
