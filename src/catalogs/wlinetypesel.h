#pragma once
// The line-type picker: one radio group of the six line types in the order of their codes.
// Callers set the group's position, show the picker modally and read the position after Ok.
#include "settings/htmlform.h"

class QPushButton;

namespace vcl {
class RadioGroup;
}

class TWLineTypeSel : public THtmlForm {
    Q_OBJECT
public:
    explicit TWLineTypeSel(QWidget *parent = nullptr);

    vcl::RadioGroup *RadioGroup1;
    QPushButton *Button1; // "Ok"
    QPushButton *Button2; // "Cancel"

protected:
    void FormShow() override;
};

// Made at program start (vcl::MadeOnFirstUse when the program has not made it).
extern TWLineTypeSel *WLineTypeSel;
