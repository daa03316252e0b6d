#pragma once
// "No band": tells the user during an import that no band has the colour found on a solid's
// face, before the band picker lets them choose one. Created at start-up, kept for the run.
#include "platform/vcl/forms.h"

class QFrame;
class QLabel;
class QPushButton;

class TWNoPokr : public vcl::TForm {
    Q_OBJECT
public:
    explicit TWNoPokr(QWidget *parent = nullptr);

    // The AutoCAD colour index found on the solid; the caller sets it before showing.
    int ColorIndex = 0;

    QLabel *TorPanel0 = nullptr; // the colour, captioned with its index
    QPushButton *Button1 = nullptr;

    void FormShow() override;
};

// The screen colour the form shows for a colour index: the AutoCAD colour table's, and for the
// six grey shades 250..255 that the table leaves out, those greys.
QColor NoBandPanelColor(int colorIndex);

// Made at program start (vcl::MadeOnFirstUse when the program has not made it).
extern TWNoPokr *WNoPokr;
