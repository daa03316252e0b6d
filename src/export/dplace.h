#pragma once
// The 2D-Place 3.9 project export: a project file (.2dp) naming a dBASE part table beside it,
// made from 2D-Place's pattern table with one row per detail. Materials and bands go in as
// 2D-Place's own codes, looked up by name in its material and border tables, where missing ones
// are added.
#include "export/dbftable.h"
#include "platform/vcl/dialogs.h"

#include <QHash>
#include <QString>

// One export's lookups in 2D-Place's tables.
class TDplaceExport {
public:
    // The material code of a sheet material: the first row of the material table with its name,
    // else a new row with the next code.
    int GetTypeCode(int dspKey, const QString &name);
    // The border code of a band: 0 for "No band"; else the first row of the border table with its
    // name and allowance and a code other than 0, else a new row with the next code.
    int GetBorderCode(int bandKey, const QString &name, int pripusk, quint32 color);

    QHash<int, int> FTypeCodes;   // material key -> material code, for this export
    QHash<int, int> FBorderCodes; // band key -> border code, for this export
    TDbfTable FBorders;
    TDbfTable FTypes;
    TDbfTable FParts;
};

// Names of 2D-Place's tables are compared upper-cased in the letters a to z only.
QString UpperLatin(QString text);
// A file below 2D-Place's folder (the [dlp] exepath setting), given as 2D-Place names it
// ("Sheets\\Types.DBF"); folders and names match without regard to case, a drive letter leads into
// the Wine prefix.
QString TwoDPlaceFile(const QString &relativeName);
// True while a window of 2D-Place's main window title (in the interface language) is open.
bool TwoDPlaceRunning();

void Export2DPlace2dp(vcl::FileDialogOptions &dialog, bool wholeOrder);
// The part table's rows of the current article's details.
void Export2DPlaceDbfRows(TDplaceExport &dplace, bool wholeOrder);
