#pragma once
// The Marvold cutting export (.txt): eleven tab-separated fields per detail with the marks of
// its banded edges. Per material the first band met is kind one ("/"), the next different band
// kind two ("\"); the kinds are learnt in the order of the walk.
#include "platform/vcl/dialogs.h"

#include <QString>
#include <vector>

class TExportTextFile;

// The band kinds of one material; keys -1 and names empty until learnt.
struct TMrvKromka {
    int FPokr1 = -1;
    int FPokr2 = -1;
    QString FPokr1Name;
    QString FPokr2Name;
    int FDsp = 0;
};

// One record per sheet material of the current order.
class TMrvDsp {
public:
    // Reads the order's material query (closed again afterwards).
    TMrvDsp();
    // The index of the record of that material (the last one should there be several); -1 when none.
    int IndexOf(int dsp) const;

    int FCount = 0;
    std::vector<TMrvKromka> FItems;
};

void ExportMarvold(vcl::FileDialogOptions &dialog, bool wholeOrder);
void ExportMarvoldDetails(TExportTextFile &file, bool wholeOrder, TMrvDsp &materials);
