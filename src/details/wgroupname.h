#pragma once
// "Group name": asks for the name that set group writes into the selected solids. Made for the
// command and freed after it; it does not close with Ok while the name is blank.
#include <QDialog>

class QLineEdit;
class QPushButton;

class TWGroupName : public QDialog {
    Q_OBJECT
public:
    explicit TWGroupName(QWidget *parent = nullptr);

    QLineEdit *groupEdit = nullptr;
    QPushButton *Button1 = nullptr; // "Ok"
    QPushButton *Button2 = nullptr; // "Cancel"

    void FormShow();
    // False (after the message) when the dialog closes with anything but Cancel on a blank name.
    bool FormCloseQuery(int result);

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
};
