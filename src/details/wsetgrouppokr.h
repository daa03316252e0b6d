#pragma once
// "Bands" of group banding: one band per edge for all selected details. The boxes list the band
// list in its order, so an entry index is a position in the band list. Each edge button toggles
// its edges between the current band (CBLen) and the last band of the list. Created at start-up,
// kept for the run.
#include "settings/htmlform.h"

#include <QList>
#include <array>

class QComboBox;
class QFrame;
class QGroupBox;
class QPushButton;
class QToolBar;
class TPokrList;

class TWSetGroupPokr : public THtmlForm {
    Q_OBJECT
public:
    explicit TWSetGroupPokr(QWidget *parent = nullptr);

    // Every band name of the list, in list order, into CBLen and CBLen0..CBLen4.
    void FillBandCombos(const TPokrList &bands);
    // Selects entry i, or the box's last entry when i is selected already.
    void ToggleEdgeBand(QComboBox *box, int i);
    // Every edge box to entry i.
    void SetAllEdgeBands(int i);
    // An edge button or panel: toggles the edges in order with the current band.
    void ToggleEdges(const QList<int> &edges);
    // ToolButton21: every edge to the last band of the list.
    void ToolButton21Click();
    void FormShow();

    QGroupBox *GroupBox1 = nullptr;         // "Edges:"
    QComboBox *CBLen = nullptr;              // the current band
    std::array<QComboBox *, 5> CBLenEdge{};  // CBLen0..CBLen4: edges 0..4
    std::array<QFrame *, 4> TorPanel{};      // TorPanel0, 1, 2, 4: edges 0..3
    QToolBar *ToolSet1 = nullptr;
    QToolBar *ToolSet2 = nullptr;
    QPushButton *Button1 = nullptr; // "Ok"
    QPushButton *Button2 = nullptr; // "Cancel"

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

extern TWSetGroupPokr *WSetGroupPokr;
// The dialog, created when the program has not made it yet.
TWSetGroupPokr &SetGroupPokrForm();
