#pragma once
// The BazisSoft cutting export (.obl, one file per sheet material) and the 2D-Place text file
// with Tab delimiter.
#include "platform/vcl/dialogs.h"

#include <QString>

namespace db {
class DataSet;
}
class TExportTextFile;

// Asks for the file and writes one file per row of the open material query.
void ExportBazisSoft(vcl::FileDialogOptions &dialog, db::DataSet &materials, bool wholeOrder);
void ExportBazisSoftDetails(TExportTextFile &file, int dsp, bool wholeOrder);
// The file of one material when there are several: the chosen name without any ".obl", "_",
// the material name and ".obl", in the chosen file's folder. A material name that would name
// another folder raises win::FileError.
QString BazisSoftMaterialFile(const QString &chosen, const QString &materialName);

void Export2DPlaceText(vcl::FileDialogOptions &dialog, bool wholeOrder);
void Export2DPlaceTextDetails(TExportTextFile &file, bool wholeOrder);
