#pragma once
// The windows an import shows, as the program has them: a new detail properties dialog for each
// run, the "No band" form and the band picker, both kept for the whole run of the program.
#include "details/importwindows.h"

class TImportDialogs : public TImportWindows {
public:
    std::unique_ptr<TDetailDialog> CreateDetailDialog() override;
    void ShowNoBand(int colorIndex) override;
    void SelectBand() override;
};

// The one instance the program installs at start-up.
TImportDialogs &ImportDialogs();
