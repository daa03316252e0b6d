/*
 * Shows a colour index as a painted, numbered panel, to tell the user that no band of that colour
 * was found. The caller sets ColorIndex first; FormShow then turns it into a screen colour through
 * NoBandPanelColor and repaints the panel, so one form serves any number of showings.
 */
#include "details/wnopokr.h"

#include "settings/language.h"

#include "data/cadcolors.h"
#include "platform/vcl/forms.h"
#include "settings/htmlform.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TWNoPokr *WNoPokr = nullptr;

QColor NoBandPanelColor(int colorIndex)
{
    // The greys continue where the colour table ends: with 250 table entries, index 252 takes
    // greys[2], which is 105. CadColorCount must not fall below 250, or index 255 would run past
    // the six greys. Other indexes go to CadColor.
    if (colorIndex >= CadColorCount && colorIndex <= 255) {
        static const int greys[6] = {51, 80, 105, 130, 190, 255};
        const int g = greys[colorIndex - CadColorCount];
        return QColor(g, g, g);
    }
    return CadColor(colorIndex);
}

TWNoPokr::TWNoPokr(QWidget *parent) : vcl::TForm(parent)
{
    setObjectName(QStringLiteral("WNoPokr"));
    setWindowTitle(QStringLiteral("No band"));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    auto *text = new QLabel(QStringLiteral("Cannot find the band of this color in the database: "), this);
    text->setObjectName(QStringLiteral("Label1"));
    row->addWidget(text);
    TorPanel0 = new QLabel(this);
    TorPanel0->setObjectName(QStringLiteral("TorPanel0"));
    TorPanel0->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    TorPanel0->setAlignment(Qt::AlignCenter);
    // Needed for the colour to show: FormShow sets the palette's Window role, which a label paints
    // only when it fills its background.
    TorPanel0->setAutoFillBackground(true);
    TorPanel0->setFixedSize(41, 25);
    row->addWidget(TorPanel0);
    layout->addLayout(row);
    auto *hint = new QLabel(QStringLiteral("Choose the band of different color."), this);
    hint->setObjectName(QStringLiteral("Label2"));
    layout->addWidget(hint);
    Button1 = new QPushButton(QStringLiteral("Ok"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    layout->addWidget(Button1, 0, Qt::AlignHCenter);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    LoadLanguageLayout(*this);
}

void TWNoPokr::FormShow()
{
    QPalette palette = TorPanel0->palette();
    const QColor colour = NoBandPanelColor(ColorIndex);
    palette.setColor(QPalette::Window, colour);
    // The number stays readable on dark and light colours alike.
    palette.setColor(QPalette::WindowText, colour.lightness() < 128 ? Qt::white : Qt::black);
    TorPanel0->setPalette(palette);
    TorPanel0->setText(QString::number(ColorIndex));
    adjustSize();
    vcl::CentreOnScreen(*this);
    ForceForegroundWindow(this);
}
