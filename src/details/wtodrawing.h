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
    void FormShow();
    void CheckBox1Click();
    void CheckBox3Click();
    // The bands editor on the marked bands only.
    void Button1Click();
    // False (after the message) when Ok is pressed without a whole number in Edit1.
    bool FormCloseQuery(int result);
    void FormClose(int result);

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
};

extern TWToDrawing *WToDrawing;
// The dialog, created when the program has not made it yet.
TWToDrawing &ToDrawingForm();
