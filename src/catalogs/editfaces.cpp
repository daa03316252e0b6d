/*
 * Edits the bands table in a grid with a navigator and a small popup menu. FormShow binds the grid
 * to the data module and opens the table; FormClose posts what is pending and closes it, so the
 * commands in between rely on an open table. The fields FCadColor and FLineType hold plain
 * numbers: their cells are painted as a colour or a line sample, and their button or a double
 * click opens a picker dialog whose choice is written into the current row.
 */
#include "catalogs/editfaces.h"

#include "settings/language.h"
#include "catalogs/wcadcolors.h"
#include "catalogs/wlinetypesel.h"
#include "data/cadcolors.h"
#include "data/facedata.h"
#include "platform/vcl/dbgrid.h"
#include "platform/vcl/dbnavigator.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/guard.h"
#include "platform/vcl/help.h"
#include "platform/vcl/radiogroup.h"
#include "settings/messages.h"
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

TEditFaces *EditFaces = nullptr;

namespace {

bool IsField(const db::Field &field, const char *name)
{
    return field.FieldName().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// The constructor accepts a missing data module, so this is where its absence turns into an error
// and not a null access.
db::Table &Faces()
{
    if (!FaceData)
        throw db::Error(QStringLiteral("The bands and sheets module does not exist"));
    return FaceData->TFaces;
}

} // namespace

TEditFaces::TEditFaces(QWidget *parent) : THtmlForm(parent)
{
    setObjectName(QStringLiteral("EditFaces"));
    setWindowTitle(tr("Bands editor"));
    vcl::SetHelpContext(this, 13);

    DBGrid1 = new vcl::DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->SetOptions(vcl::GridOption::Editing | vcl::GridOption::Titles | vcl::GridOption::Indicator
                        | vcl::GridOption::ColumnResize | vcl::GridOption::ColLines | vcl::GridOption::RowLines
                        | vcl::GridOption::Tabs | vcl::GridOption::CancelOnExit);
    if (FaceData)
        DBGrid1->SetDataSource(&FaceData->SFaces);
    DBGrid1->OnDrawDataCell = [this](const vcl::DrawCellArgs &cell) { DBGrid1DrawDataCell(cell); };
    DBGrid1->OnEditButtonClick = [this] { DBGrid1EditButtonClick(); };
    // A double click does the same as the cell's button; in columns without a picker the handler
    // does nothing.
    DBGrid1->OnDblClick = [this] { DBGrid1EditButtonClick(); };

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(tr("Add band"));
    N1->setObjectName(QStringLiteral("N1"));
    N2 = PopupMenu1->addAction(tr("Delete band"));
    N2->setObjectName(QStringLiteral("N2"));
    connect(N1, &QAction::triggered, this, [this] { vcl::Guarded([this] { N1Click(); }); });
    connect(N2, &QAction::triggered, this, [this] { vcl::Guarded([this] { N2Click(); }); });
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scrolling widget reports the position in viewport coordinates, so it is mapped from the
    // viewport and not from the grid, which would shift the menu.
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(at)); });

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    DBNavigator1 = new vcl::DBNavigator(Panel1);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    // The navigator deletes a row without asking, as N2Click does.
    DBNavigator1->SetConfirmDelete(false);
    if (FaceData)
        DBNavigator1->SetDataSource(&FaceData->SFaces);
    Button1 = new QPushButton(tr("Ok"), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    auto *panel = new QHBoxLayout(Panel1);
    panel->setContentsMargins(4, 4, 4, 4);
    panel->addWidget(DBNavigator1);
    panel->addStretch();
    panel->addWidget(Button1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(DBGrid1, 1);
    layout->addWidget(Panel1);
    setFixedSize(640, 330); // FormShow fits the width to the columns

    LoadLanguageLayout(*this);
}

// ---- opening and closing ----

void TEditFaces::FormShow()
{
    db::Table &faces = Faces();
    // The module may have been created after this dialog, or be another one by now, so the binding
    // is checked on each showing.
    if (DBGrid1->DataSource() != &FaceData->SFaces) {
        DBGrid1->SetDataSource(&FaceData->SFaces);
        DBNavigator1->SetDataSource(&FaceData->SFaces);
    }
    faces.Open();
    // Only the width changes here, between 480 and the screen's width: columns that need 300 still
    // give 480. The height stays as the constructor fixed it.
    setFixedWidth(std::clamp(DBGrid1->FittingWidth(), 480, vcl::ScreenWidth(*this)));
    for (const char *name : {"FLineType", "FCadColor"}) {
        const int index = DBGrid1->FindColumn(QLatin1String(name));
        if (index < 0)
            continue;
        // The column is a local copy, so the new button style takes effect only through SetColumn.
        vcl::GridColumn column = DBGrid1->Column(index);
        column.buttonStyle = vcl::ColumnButtonStyle::Ellipsis;
        DBGrid1->SetColumn(index, column);
    }
    // Qt sets this attribute once a window has been given a position, so a dialog shown again
    // stays where it was.
    if (!testAttribute(Qt::WA_Moved))
        vcl::CentreOnScreen(*this);
}

void TEditFaces::FormClose()
{
    db::Table &faces = Faces();
    // Must come before Close, because a closed table can no longer take the row being edited.
    db::PostPending(faces);
    faces.Close();
}


// ---- commands ----

void TEditFaces::N1Click()
{
    Faces().Insert();
}

void TEditFaces::N2Click()
{
    Faces().Delete();
}

// The selected field only tells which column is meant; the field to write to is fetched from the
// table, since the grid's pointer is const. Without a selected field, or in any other column,
// nothing happens.
void TEditFaces::DBGrid1EditButtonClick()
{
    const db::Field *selected = DBGrid1->SelectedField();
    if (!selected)
        return;
    db::Table &faces = Faces();
    if (IsField(*selected, "FCadColor")) {
        db::Field &color = faces.FieldByName(QStringLiteral("FCadColor"));
        TWCADColors &picker = vcl::MadeOnFirstUse(WCADColors);
        // The picker object is reused, so for a row without a colour it opens with the index it
        // last had.
        if (!color.IsNull())
            picker.ColorIndex = color.AsInteger();
        vcl::CentreOn(picker, this);
        if (picker.exec() == QDialog::Accepted) {
            // The row enters edit state only after Ok, so a cancelled picker leaves it untouched.
            faces.Edit();
            color.SetAsInteger(picker.ColorIndex);
        }
    } else if (IsField(*selected, "FLineType")) {
        db::Field &lineType = faces.FieldByName(QStringLiteral("FLineType"));
        TWLineTypeSel &picker = vcl::MadeOnFirstUse(WLineTypeSel);
        // A row without a line type starts at item 1, which DrawLineCell shows as a solid line.
        picker.RadioGroup1->SetItemIndex(lineType.IsNull() ? 1 : lineType.AsInteger());
        vcl::CentreOn(picker, this);
        if (picker.exec() == QDialog::Accepted) {
            faces.Edit();
            lineType.SetAsInteger(picker.RadioGroup1->ItemIndex());
        }
    }
}

// ---- cell pictures ----

void TEditFaces::DBGrid1DrawDataCell(const vcl::DrawCellArgs &cell)
{
    DrawBandCell(cell);
}

// Other columns return before anything is painted and keep the grid's own text. The value comes
// from the row being painted, which need not be the current one, and the brush set here is the
// background both helpers wipe with.
void TEditFaces::DrawBandCell(const vcl::DrawCellArgs &cell)
{
    const bool color = IsField(cell.field, "FCadColor");
    if (!color && !IsField(cell.field, "FLineType"))
        return;
    cell.canvas.setBrush(cell.brushColor);
    cell.canvas.setPen(cell.textColor);
    const int value = cell.field.ValueAt(cell.row).toInt();
    if (color)
        DrawColorCell(cell.rect, cell.canvas, value);
    else
        DrawLineCell(cell.rect, cell.canvas, value);
}

// Rectangles here are a cell's pixels; "right" and "bottom" below are one past the last pixel,
// as the window's arithmetic counts them.
void TEditFaces::DrawColorCell(const QRect &rect, QPainter &canvas, int colorIndex)
{
    const int left = rect.left();
    const int top = rect.top();
    const int right = rect.right() + 1;
    const int bottom = rect.bottom() + 1;
    if (colorIndex > 0 && IsCadColorIndex(colorIndex)) {
        // Both corner points belong to the rectangle. A cell 20 pixels wide at left 10 has right
        // 30, so pixels 11 to 28 are filled and one pixel on each side keeps the grid's
        // background.
        canvas.fillRect(QRect(QPoint(left + 1, top + 1), QPoint(right - 2, bottom - 2)), CadColor(colorIndex));
    } else if (colorIndex == 0) {
        canvas.fillRect(rect, canvas.brush());
        const QFontMetrics metrics(canvas.font());
        // drawText places the baseline, so the ascent is added to put the top of the letters one
        // pixel below the cell's top.
        canvas.drawText(QPoint(left + 1, top + 1 + metrics.ascent()), LoadStr(msg::ByLayer));
    }
    // Negative, or beyond the colour table: the grid's own text (the number) stays.
}

// Types 1 to 4 are a solid, dashed, dotted and dash-dotted line, 5 is a zigzag and anything above
// 5 is solid again. Zero and negative values leave the cell wiped, with only its white frame.
void TEditFaces::DrawLineCell(const QRect &rect, QPainter &canvas, int lineType)
{
    const int left = rect.left();
    const int top = rect.top();
    const int right = rect.right() + 1;
    const int bottom = rect.bottom() + 1;
    // Wipe the cell's text.
    canvas.fillRect(QRect(QPoint(left + 1, top + 1), QPoint(right - 2, bottom - 2)), canvas.brush());
    canvas.setPen(Qt::white);
    canvas.setBrush(Qt::NoBrush);
    // An outline with a thin pen covers one pixel more than the rectangle's width and height,
    // hence the 3: the frame ends on the last pixel of the wiped area.
    canvas.drawRect(QRect(left + 1, top + 1, right - left - 3, bottom - top - 3));

    QPen pen(Qt::black);
    if (lineType == 2)
        pen.setStyle(Qt::DashLine);
    else if (lineType == 3)
        pen.setStyle(Qt::DotLine);
    else if (lineType == 4)
        pen.setStyle(Qt::DashDotLine);
    canvas.setPen(pen);

    const int y = (top + bottom) / 2;
    if ((lineType >= 1 && lineType <= 4) || lineType > 5)
        canvas.drawLine(left + 1, y, right - 2, y);
    if (lineType == 5) {
        // In a cell 20 high and 60 wide at 0, 0, step is 9, amplitude 4 and y 10: six strokes run
        // from (1, 6) to (10, 14), then to (19, 6), and end at X = 55. The lower limit of 1 keeps
        // a very low cell from causing a division by zero.
        const int step = std::max(1, (bottom - top - 2) / 2);
        const int amplitude = step / 2;
        QPoint from(left + 1, y - amplitude);
        for (int i = 1; i <= (right - left) / step; ++i) {
            const QPoint to(left + 1 + i * step, i % 2 == 1 ? y + amplitude : y - amplitude);
            canvas.drawLine(from, to);
            from = to;
        }
    }
}
