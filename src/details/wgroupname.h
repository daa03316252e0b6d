#pragma once
// "Group name": asks for the name that set group writes into the selected solids. Made for the
// command and freed after it; it does not close with Ok while the name is blank.
#include "platform/vcl/forms.h"

class QLineEdit;
class QPushButton;

class TWGroupName : public vcl::TForm {
    Q_OBJECT
public:
    explicit TWGroupName(QWidget *parent = nullptr);

    QLineEdit *groupEdit = nullptr;
    QPushButton *Button1 = nullptr; // "Ok"
    QPushButton *Button2 = nullptr; // "Cancel"

    void FormShow() override;
    // False (after the message) when the dialog closes with anything but Cancel on a blank name.
    bool FormCloseQuery(int result);
    // A refused query keeps the dialog open.
    void FormClose() override;
};
