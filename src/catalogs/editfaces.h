#pragma once
// The bands editor: a grid on the bands table with the colour and line type of each band drawn
// in their cells and picked with the pickers behind the cells' ellipsis buttons.
#include "settings/htmlform.h"

class QAction;
class QMenu;
class QPainter;
class QPushButton;

namespace vcl {
class DBGrid;
class DBNavigator;
struct DrawCellArgs;
} // namespace vcl

class TEditFaces : public THtmlForm {
    Q_OBJECT
public:
    explicit TEditFaces(QWidget *parent = nullptr);

    vcl::DBGrid *DBGrid1;
    QMenu *PopupMenu1;
    QAction *N1; // "Add band"
    QAction *N2; // "Delete band"
    QWidget *Panel1;
    vcl::DBNavigator *DBNavigator1;
    QPushButton *Button1; // "Ok"

    void FormShow() override;
    // Posts the pending edit (an untouched one is dropped) and closes the table; throws when the
    // post is refused, and the window then stays open with the row in edit.
    void FormClose() override;
    void N1Click();
    void N2Click();
    void DBGrid1DrawDataCell(const vcl::DrawCellArgs &cell);
    void DBGrid1EditButtonClick();

    // The colour or line type cell of a grid row of bands (any data set with those fields).
    static void DrawBandCell(const vcl::DrawCellArgs &cell);
    // The cell pictures, over what the grid drew; the canvas holds the cell's brush and text
    // colours. Colour 0 is "By Layer"; an index outside the colour table draws nothing.
    static void DrawColorCell(const QRect &rect, QPainter &canvas, int colorIndex);
    // 0 no line, 1 solid, 2 dashed, 3 dotted, 4 dash-dot, 5 zigzag; above 5 solid.
    static void DrawLineCell(const QRect &rect, QPainter &canvas, int lineType);
};

// Made at program start (vcl::MadeOnFirstUse when the program has not made it).
extern TEditFaces *EditFaces;
