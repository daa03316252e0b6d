#pragma once
// The statistics window: the running metres of each band and the square metres of each sheet
// material of an article or of a whole order, with prices, sums and the two totals. Created at
// start-up and kept for the run; the main window's statistics commands bind the program
// database's SKromka and SDsp to their queries and show it modally.
#include "settings/htmlform.h"

class QGroupBox;
class QLabel;
class QPushButton;

namespace db {
class DataSource;
}
namespace vcl {
class DBGrid;
}

class TWStat : public THtmlForm {
    Q_OBJECT
public:
    explicit TWStat(QWidget *parent = nullptr);

    // Every time the window is shown: centred on the main window, both totals recomputed.
    void FormShow() override;
    // "Export to Excel": the bands and the sheet materials shown, with their totals as formulas,
    // in a new workbook.
    void Button2Click();

    QLabel *Panel1 = nullptr; // the title line the command sets
    QGroupBox *GroupBox1 = nullptr;
    vcl::DBGrid *DBGrid1 = nullptr; // bands (SKromka)
    QLabel *LSKromka = nullptr;
    QGroupBox *GroupBox2 = nullptr;
    vcl::DBGrid *DBGrid2 = nullptr; // sheet materials (SDsp)
    QLabel *LDSP = nullptr;
    QPushButton *Button2 = nullptr;   // "Export to Excel"
    QPushButton *Button1 = nullptr;   // "Ok"
    QPushButton *btnCancel = nullptr; // under Button1: Escape closes the window
};

// Made at program start (vcl::MadeOnFirstUse when the program has not made it).
extern TWStat *WStat;

// The sum of the field "FSumma" over every row of the data source's open data set (a null counts
// as 0), back on the first row afterwards; 0 without an open data set.
double SumOfSums(db::DataSource &source);
