#pragma once
// The AutoCAD colour picker: the palette painted on the window, a spin edit with the chosen colour
// index and its preview, "By Layer", Ok and Cancel. Callers set ColorIndex, show the picker
// modally and read ColorIndex after Ok.
#include <QDialog>
#include <optional>

class QPushButton;

namespace vcl {
class SpinEdit;
}

class TWCADColors : public QDialog {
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

    void FormShow();
    void FormPaint(QPainter &canvas);
    void FormMouseDown(int x, int y);
    void Edit1Change();
    void Button3Click();
    // With Ok, takes the spin edit's value; false (the picker stays open) when it is no colour.
    bool FormClose(bool ok);

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void done(int result) override;

private:
    int previewIndex_ = 10;
};

extern TWCADColors *WCADColors;
// The picker made at start-up; made on first use when the program has not made it.
TWCADColors &CADColorsForm();
