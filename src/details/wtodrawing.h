#pragma once
// "Drawing wizard": the steps of one wizard run and the distance to move the panels apart.
// Made once at start-up and kept, so the check boxes keep their states between runs.
#include "settings/htmlform.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class tPokrDaw;

class TWToDrawing : public THtmlForm {
    Q_OBJECT
public:
    explicit TWToDrawing(QWidget *parent = nullptr);

    QCheckBox *CheckBox1 = nullptr; // move details apart
    QLineEdit *Edit1 = nullptr;     // the distance
    QLabel *Label1 = nullptr;
    QCheckBox *CheckBox2 = nullptr; // mark numbers
    QCheckBox *CheckBox3 = nullptr; // mark bands
    QPushButton *Button1 = nullptr; // "Bands"
    QPushButton *Button2 = nullptr; // "Ok"
    QPushButton *Button3 = nullptr; // "Cancel"

    // The run being configured; set by the run before showing.
    tPokrDaw *FPokrDaw = nullptr;

    // Marks the bands the collected panels use (FIsVisible) and fills the distance.
    void FormShow() override;
    void CheckBox1Click();
    void CheckBox3Click();
    // The bands editor on the marked bands only.
    void Button1Click();
    // False (after the message) when Ok is pressed without a whole number in Edit1.
    bool FormCloseQuery(int result);
    // A refused query keeps the dialog open; what follows it closes the dialog also when it fails.
    void FormClose() override;
};

// Made at program start (vcl::MadeOnFirstUse when the program has not made it).
extern TWToDrawing *WToDrawing;
