#pragma once
// "Set bands": the five band keys and band lengths of the current detail row, edited in place,
// with a sketch of the detail that shows which row is which side. Created at start-up, kept for
// the run, so the check box keeps the user's last choice.
#include "settings/htmlform.h"

#include <array>

class QCheckBox;
class QFrame;
class QPushButton;
class QToolButton;

namespace vcl {
class DBEdit;
class DBLookupComboBox;
}

class TWSetPokr : public THtmlForm {
    Q_OBJECT
public:
    explicit TWSetPokr(QWidget *parent = nullptr);

    std::array<QFrame *, 4> TorPanel{};            // TorPanel0, 1, 2, 4: edges 0..3
    std::array<vcl::DBEdit *, 5> DBEdit{};          // DBEdit1..DBEdit5: FPokrLen0..FPokrLen4
    std::array<vcl::DBLookupComboBox *, 5> Band{}; // edges 0..4: DBLookupComboBox2, 1, 3, 4, 5
    std::array<QToolButton *, 9> ToolButton{};     // ToolButton1..ToolButton9
    QCheckBox *CheckBox1 = nullptr;                // "Make changes in the open drawing"
    QPushButton *Button1 = nullptr;                // "Ok"
    QPushButton *Button2 = nullptr;                // "Cancel"

    // Every band key of the row := key (an empty key counts as "No band").
    void SetAllEdgeBands(int key);
    // "Apply to all" of an edge's row.
    void ApplyToAll(int edge);
    // "Set for opposite side": the other edge of the pair gets this edge's band.
    void SetOpposite(int from, int to);
    // Ok posts the row (a refused post keeps the dialog open); any other close cancels it.
    void FormClose() override;
    void FormShow() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The band key of an edge of the current row; an empty key counts as "No band".
    int RowKey(int edge) const;
    void FitSize();
};

// Made at program start (vcl::MadeOnFirstUse when the program has not made it).
extern TWSetPokr *WSetPokr;
