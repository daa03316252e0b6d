/*
 * Paints the AutoCAD palette and turns a click on it into a colour index. The spin edit is the
 * hub: FormShow loads it from ColorIndex, a palette click or the By Layer button writes to it, and
 * Edit1Change passes valid numbers on to the preview. This code assigns ColorIndex only in
 * FormClose after Ok, so Cancel keeps the earlier choice. ColorSquare and ColorAt map the same
 * grid in opposite directions and must be changed together.
 */
#include "catalogs/wcadcolors.h"

#include "settings/language.h"
#include "data/cadcolors.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/spinedit.h"
#include "platform/win/sysutils.h"
#include "settings/messages.h"
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

TWCADColors *WCADColors = nullptr;

// FormCreate: the fixed palette window; not scaled with the screen.
TWCADColors::TWCADColors(QWidget *parent) : vcl::TForm(parent)
{
    setObjectName(QStringLiteral("WCADColors"));
    setWindowTitle(tr("Select color"));
    setFixedSize(322, 216);

    Button3 = new QPushButton(tr("By Layer"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setGeometry(5, 181, 70, 25);
    Edit1 = new vcl::SpinEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(80, 182, 60, 23);
    Edit1->SetRange(0, 249);
    // Matches the initial ColorIndex and previewIndex_. OnChange is still unset here, so
    // Edit1Change does not run half-way through construction.
    Edit1->SetValue(10);
    Button1 = new QPushButton(tr("Ok"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(148, 181, 50, 25);
    Button1->setDefault(true);
    Button2 = new QPushButton(tr("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(202, 181, 52, 25);

    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    Edit1->OnChange = [this] { Edit1Change(); };

    LoadLanguageLayout(*this);
}

// ---- palette geometry ----

QRect TWCADColors::ColorSquare(int colorIndex) const
{
    const int c = CellSize + 1;
    if (colorIndex >= 1 && colorIndex <= 9)
        return QRect((colorIndex - 1) * c + 5, 160, CellSize, CellSize);
    // Ten shades share a column: even ones stack upwards from y 65 to 13, odd ones downwards from
    // y 83 to 135. Index 37 gives i 27 and v 7, so x is 2 * 13 + 5 = 31 and y is (3 + 6) * 13 + 5
    // = 122.
    const int i = colorIndex - 10;
    const int v = i % 10;
    const int y = v % 2 == 0 ? (5 - v / 2) * c : (v / 2 + 6) * c + 5;
    return QRect((i / 10) * c + 5, y, CellSize, CellSize);
}

std::optional<int> TWCADColors::ColorAt(int x, int y) const
{
    const int c = CellSize + 1;
    std::optional<int> value;
    if (5 < x && x < 24 * c + 5) {
        // Undoes ColorSquare: point (35, 125) lies in column 30 / 13 = 2 and gives (125 - 18) / 13
        // = 8, so 20 + 16 + 1 = 37. The one-pixel gap right of or below a square counts as that
        // square.
        const int column = (x - 5) / c;
        if (CellSize < y && y < 6 * c)
            value = column * 10 + 18 - 2 * ((y - c) / c); // a full colour
        else if (6 * c + 5 < y && y < 11 * c + 5)
            value = column * 10 + 2 * ((y - CellSize - 6) / c) + 1; // a half-saturated colour
    }
    if (160 < y && y < CellSize + 160) {
        const int n = (x - 5) / c; // rounds towards zero, as the window's arithmetic does
        if (0 <= n && n < 9)
            value = n + 1;
    }
    return value;
}

QRect TWCADColors::PreviewRect() const
{
    return QRect(260, Edit1->y(), 40, Edit1->height());
}

// ---- handlers ----

void TWCADColors::FormShow()
{
    // Centred on the screen, unless the caller has placed it.
    if (!testAttribute(Qt::WA_Moved))
        vcl::CentreOnScreen(*this);
    // Replaces a number left in the edit by a cancelled showing.
    Edit1->SetValue(ColorIndex);
}

void TWCADColors::FormPaint(QPainter &canvas)
{
    for (int i = 0; i < 240; ++i) {
        const QRect square = ColorSquare(10 + i);
        canvas.fillRect(square, CadColor(10 + i));
    }
    for (int k = 1; k <= 9; ++k)
        canvas.fillRect(ColorSquare(k), CadColor(k));
    canvas.fillRect(PreviewRect(), CadColor(previewIndex_));
}

void TWCADColors::FormMouseDown(int x, int y)
{
    if (const std::optional<int> value = ColorAt(x, y))
        Edit1->SetValue(*value);
}

void TWCADColors::Edit1Change()
{
    int value = 0;
    if (!Edit1->TryValue(value))
        return; // nothing typed yet
    // Leaving here keeps previewIndex_, so the preview still shows the last valid colour.
    if (value < 0 || value > 249) {
        vcl::ShowMessage(LoadStr(msg::ErrColorNumberRange));
        return;
    }
    previewIndex_ = value;
    update(PreviewRect());
}

void TWCADColors::Button3Click()
{
    Edit1->SetValue(0);
}

void TWCADColors::FormClose()
{
    if (result() != QDialog::Accepted)
        return;
    // A number outside the colour table would become a band's colour that nothing can paint.
    int value = 0;
    if (!Edit1->TryValue(value) || value < 0 || value > 249) {
        vcl::ShowMessage(LoadStr(msg::ErrColorNumberRange));
        Edit1->setFocus();
        throw win::SilentAbort();
    }
    ColorIndex = value;
}

// ---- the window's events ----

void TWCADColors::paintEvent(QPaintEvent *)
{
    QPainter canvas(this);
    FormPaint(canvas);
}

void TWCADColors::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    FormMouseDown(at.x(), at.y());
}
