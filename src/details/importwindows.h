#pragma once
// The windows an import shows: the detail properties dialog for each solid, the "No band" form
// and the band picker when a face colour names no band or several. The program's windows
// implement these operations; tests install scripted ones.
#include <QString>
#include <memory>

class tDet;
class TPokrList;

// The detail properties dialog as the import uses it.
class TDetailDialog {
public:
    // The dialog's results.
    static constexpr int GrainAlongLength = 3; // the detail stays as measured
    static constexpr int GrainAlongWidth = 4;  // the import turns the detail
    static constexpr int Interrupt = 5;        // "Interrupt the process"

    virtual ~TDetailDialog() = default;
    // The six band choosers list the bands of the list, in its order.
    virtual void FillBandCombos(const TPokrList &bands) = 0;
    virtual void SetCurrentDetail(tDet *detail) = 0;
    // Modal; one of the results above.
    virtual int ShowModal() = 0;
    // +1 after "Next>>", -1 after "<<Back".
    virtual int Step() const = 0;
    // "Skip a detail" is ticked.
    virtual bool SkipDetail() const = 0;
    // Position in the band list chosen for edge 0..4.
    virtual int EdgeBandPosition(int edge) const = 0;
    // Text of the banded length field of edge 0..4.
    virtual QString EdgeLengthText(int edge) const = 0;
    // Text of the type chooser.
    virtual QString TypeText() const = 0;
};

class TImportWindows {
public:
    virtual ~TImportWindows() = default;
    // A new dialog for one import run (it loads the detail types).
    virtual std::unique_ptr<TDetailDialog> CreateDetailDialog() = 0;
    // The "No band" form: tells the user that no band has this AutoCAD colour.
    virtual void ShowNoBand(int colorIndex) = 0;
    // The band picker on the faces query of the bands-and-sheets module; the band chosen is the
    // query's current row when it returns, however it was closed.
    virtual void SelectBand() = 0;
};

// The windows in use; throws std::logic_error when none were installed.
TImportWindows &ImportWindows();
// Installs the windows (the main window at start-up, tests); nullptr removes them.
void SetImportWindows(TImportWindows *windows);
