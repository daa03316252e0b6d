#pragma once
// The CuttingOptimizationPro export (.dbt): a head with the count of details rows, eleven lines
// per detail (size, quantity, material, code, the band names and thicknesses of the edges top,
// right, bottom, left) and a tail with the client.
#include "platform/vcl/dialogs.h"

class TExportTextFile;

void ExportCuttingOptimizationPro(vcl::FileDialogOptions &dialog, bool wholeOrder);
void ExportCuttingOptimizationProDetails(TExportTextFile &file, bool wholeOrder);
