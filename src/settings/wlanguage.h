#pragma once
// The language dialog: English or Russian. Shown modally by the main window's "Change language";
// on Ok the main window switches to GetSelectedLCID.
#include "platform/vcl/forms.h"

class QComboBox;
class QPushButton;

class TWLanguage : public vcl::TForm {
    Q_OBJECT
public:
    explicit TWLanguage(QWidget *parent = nullptr);

    // Selects the entry of the language in use ("English" when none matches) and centres the
    // dialog on the main window.
    void FormShow() override;
    int GetSelectedLCID() const;
    // Entry 1 stands for Russian, every other one for English.
    static int IndexToLCID(int position);

    QComboBox *ComboBox1;
    QPushButton *Button1; // Ok
    QPushButton *Button2; // Cancel
};

extern TWLanguage *WLanguage;
