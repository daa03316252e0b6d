#pragma once
// The locked-layers dialog: which locked layers a command may unlock.
#include "settings/htmlform.h"

class QGroupBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QWidget;

class TWLockLayers : public THtmlForm {
    Q_OBJECT
public:
    explicit TWLockLayers(QWidget *parent = nullptr);

    QPlainTextEdit *Memo1;
    QGroupBox *GroupBox1;
    QListWidget *CheckListBox1;
    QWidget *Panel1;
    QPushButton *Button1;

protected:
    void FormShow() override;
};

// Made at program start (vcl::MadeOnFirstUse when the program has not made it).
extern TWLockLayers *WLockLayers;
