#pragma once
// "Substitute different bands": the main band and the secondary band of the working record
// TmpDSP, which the detail types' band rules put on a detail's edges in the detail properties
// dialog. Created at start-up, kept for the run.
#include "settings/htmlform.h"

class QPushButton;

namespace vcl {
class DBLookupComboBox;
}

class TWSetTypePokr : public THtmlForm {
    Q_OBJECT
public:
    explicit TWSetTypePokr(QWidget *parent = nullptr);

    vcl::DBLookupComboBox *DBLookupComboBox1 = nullptr; // main band, FPokr1
    vcl::DBLookupComboBox *DBLookupComboBox2 = nullptr; // secondary band, FPokr2
    QPushButton *Button1 = nullptr;                      // "Ok"

    // However the dialog closes: the working record gets both bands (an empty one as "No band")
    // and is posted. The dialog closes also when the post fails, after its message.
    void FormClose() override;
    void FormShow() override;

private:
    void FitSize();
};

// Made at program start (vcl::MadeOnFirstUse when the program has not made it).
extern TWSetTypePokr *WSetTypePokr;
