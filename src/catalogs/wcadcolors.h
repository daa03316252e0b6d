#pragma once
// The AutoCAD colour picker: the palette painted on the window, a spin edit with the chosen colour
// index and its preview, "By Layer", Ok and Cancel. Callers set ColorIndex, show the picker
// modally and read ColorIndex after Ok.
#include "platform/vcl/forms.h"

#include <optional>

class QPushButton;

namespace vcl {
class SpinEdit;
}

class TWCADColors : public vcl::TForm {
    Q_OBJECT
public:
    explicit TWCADColors(QWidget *parent = nullptr);

    int CellSize = 12;   // side of a palette square in pixels
    int ColorIndex = 10; // the chosen colour index; kept between showings

    vcl::SpinEdit *Edit1;
    QPushButton *Button3; // "By Layer"
    QPushButton *Button1; // "Ok"
    QPushButton *Button2; // "Cancel"

    // The colour index of the palette square at a point of the window; none outside the squares.
    std::optional<int> ColorAt(int x, int y) const;
    // Where the palette square of a colour index (1..249) lies.
    QRect ColorSquare(int colorIndex) const;
    // The preview rectangle right of the spin edit, and the index it shows now.
    QRect PreviewRect() const;
    int PreviewIndex() const { return previewIndex_; }

    void FormShow() override;
    void FormPaint(QPainter &canvas);
    void FormMouseDown(int x, int y);
    void Edit1Change();
    void Button3Click();
    // With Ok, takes the spin edit's value; when it is no colour, says so and the picker stays open.
    void FormClose() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    int previewIndex_ = 10;
};

// Made at program start (vcl::MadeOnFirstUse when the program has not made it).
extern TWCADColors *WCADColors;
