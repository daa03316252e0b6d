/*
 * Backs the import's window operations with real forms; since the "No band" form is reused between
 * calls, its colour index is set again before each modal run.
 */
#include "details/importdialogs.h"

#include "catalogs/wselectface.h"
#include "details/form2.h"
#include "details/wnopokr.h"

std::unique_ptr<TDetailDialog> TImportDialogs::CreateDetailDialog()
{
    return std::make_unique<TForm2>();
}

void TImportDialogs::ShowNoBand(int colorIndex)
{
    TWNoPokr &form = vcl::MadeOnFirstUse(WNoPokr);
    form.ColorIndex = colorIndex;
    form.exec();
}

void TImportDialogs::SelectBand()
{
    vcl::MadeOnFirstUse(WSelectFace).exec();
}

TImportDialogs &ImportDialogs()
{
    static TImportDialogs dialogs;
    return dialogs;
}
