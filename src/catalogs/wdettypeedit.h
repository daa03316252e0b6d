#pragma once
// The detail types editor: the types in a grid; for the current type the band rule of each edge,
// its plane and its grain direction; a picture of a panel showing which edge is which.
#include "settings/htmlform.h"

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;

namespace vcl {
class DBGrid;
class DBLookupComboBox;
class DBNavigator;
class DBRadioGroup;
} // namespace vcl

class TWDetTypeEdit : public THtmlForm {
    Q_OBJECT
public:
    explicit TWDetTypeEdit(QWidget *parent = nullptr);

    vcl::DBGrid *DBGrid1;
    QLabel *Image1;
    QGroupBox *GroupBox1; // "Properties:"
    QGroupBox *GroupBox2; // "Edges:"
    QFrame *Shape1;       // red, edge 0
    QFrame *Shape2;       // lime, edge 2
    QFrame *Shape3;       // fuchsia, edge 1
    QFrame *Shape4;       // blue, edge 3
    QLabel *Label1;       // "Cammed shape:"
    vcl::DBLookupComboBox *DBLookupComboBox1; // FPokr0
    vcl::DBLookupComboBox *DBLookupComboBox2; // FPokr2
    vcl::DBLookupComboBox *DBLookupComboBox3; // FPokr1
    vcl::DBLookupComboBox *DBLookupComboBox4; // FPokr3
    vcl::DBLookupComboBox *DBLookupComboBox5; // FPokr4
    vcl::DBRadioGroup *DBRadioGroup1;         // "Orientation:", FPlane
    vcl::DBRadioGroup *DBRadioGroup2;         // "Grain direction:", FNapr
    QWidget *Panel1;
    vcl::DBNavigator *DBNavigator1;
    QPushButton *Button1; // "Ok"

    void FormShow() override;
    // Posts the pending edit and closes the types and the band rule names; throws when the post
    // is refused, and the window then stays open with the row in edit.
    void FormClose() override;

private:
    void Bind();
    bool bound_ = false;
};

// Made at program start (vcl::MadeOnFirstUse when the program has not made it).
extern TWDetTypeEdit *WDetTypeEdit;
