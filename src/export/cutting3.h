#pragma once
// The Cutting3 export (.tc3): the sheet materials with their sheet counts, then one line per
// detail with its cut size, material number, quantity, rotation and label.
#include "platform/vcl/dialogs.h"

namespace db {
class DataSet;
}
class TExportTextFile;

// Asks for the file and writes the open material query (one row per material) and the
// details of the order (wholeOrder) or of the current article.
void ExportCutting3(vcl::FileDialogOptions &dialog, db::DataSet &materials, bool wholeOrder);
void ExportCutting3Details(TExportTextFile &file, bool wholeOrder);

// The sheets of a material: its area in square metres, the sheet's size in millimetres and k,
// the article quantity in an article export and 1 in an order export.
int Cutting3SheetCount(double area, int sheetWidth, int sheetHeight, int k);
// A cut size with up to two decimals, no trailing zeros, "." as separator.
QString Cutting3Size(double value);
