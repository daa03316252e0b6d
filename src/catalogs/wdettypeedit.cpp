/*
 * Edits detail types through data-bound controls that share one data source, so the row chosen in
 * the grid decides what the drop-downs and radio groups show and change. The constructor builds
 * the controls and draws the panel picture; Bind attaches them to the data module, at once if it
 * exists and otherwise on the first FormShow that finds it. FormShow opens the tables afresh, and
 * FormClose posts the pending edit before closing them. The swatch colours, the picture's edge
 * colours and the field list in Bind together say which edge is which, so a change to one needs
 * the others changed too.
 */
#include "catalogs/wdettypeedit.h"

#include "settings/language.h"
#include "data/database.h"
#include "platform/vcl/dbgrid.h"
#include "platform/vcl/dblookupcombo.h"
#include "platform/vcl/dbnavigator.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/guard.h"
#include "platform/vcl/help.h"
#include "platform/vcl/radiogroup.h"
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

TWDetTypeEdit *WDetTypeEdit = nullptr;

namespace {

// Makes a small square that keys a drop-down to an edge of the picture; the parent widget owns it.
QFrame *Swatch(QWidget *parent, const char *name, const QColor &color)
{
    auto *swatch = new QFrame(parent);
    swatch->setObjectName(QLatin1String(name));
    swatch->setFixedSize(16, 16);
    swatch->setFrameShape(QFrame::Box);
    // Without this Qt would not fill the child with the palette's Window colour set below.
    swatch->setAutoFillBackground(true);
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window, color);
    swatch->setPalette(palette);
    return swatch;
}

// Makes an edge's drop-down with no data behind it; Bind supplies its list and field later.
vcl::DBLookupComboBox *EdgeChoice(QWidget *parent, const char *name)
{
    auto *choice = new vcl::DBLookupComboBox(parent);
    choice->setObjectName(QLatin1String(name));
    choice->setMinimumWidth(120);
    return choice;
}

// A panel seen from the front: its four edges in the colours of the swatches, and the cammed
// shape cut into one corner.
QPixmap PanelPicture()
{
    QPixmap picture(170, 120);
    // A new pixmap starts with undefined pixels. The transparent fill also lets the window's
    // background show around the panel.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // Spans x 20 to 150 and y 15 to 105, which leaves a margin of 15 to 20 pixels for the edge
    // stripes drawn outside it.
    const QRectF panel(20, 15, 130, 90);
    QPainterPath outline;
    outline.moveTo(panel.left(), panel.top());
    outline.lineTo(panel.right() - 30, panel.top());
    // Rounds off the top right corner, from (120, 15) to (150, 45).
    outline.quadTo(panel.right() - 5, panel.top() + 5, panel.right(), panel.top() + 30);
    outline.lineTo(panel.right(), panel.bottom());
    outline.lineTo(panel.left(), panel.bottom());
    outline.closeSubpath();
    painter.fillPath(outline, QColor(0xE8, 0xD2, 0xA6));
    painter.setPen(QPen(QColor(0x99, 0x77, 0x44), 1));
    painter.drawPath(outline);
    // The 4 pixel pen runs 4 pixels outside the panel, so a stripe covers the band 2 to 6 pixels
    // from the outline. Flat caps end it exactly at the given points.
    const auto edge = [&painter](const QColor &color, QPointF from, QPointF to) {
        painter.setPen(QPen(color, 4, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(from, to);
    };
    // By the fields set in Bind, red at the bottom is FPokr0, magenta at the top FPokr1, green at
    // the left FPokr2 and blue at the right FPokr3. The top and right stripes stop short of the
    // cut corner.
    edge(Qt::red, {panel.left(), panel.bottom() + 4}, {panel.right(), panel.bottom() + 4});
    edge(Qt::magenta, {panel.left(), panel.top() - 4}, {panel.right() - 32, panel.top() - 4});
    edge(Qt::green, {panel.left() - 4, panel.top()}, {panel.left() - 4, panel.bottom()});
    edge(Qt::blue, {panel.right() + 4, panel.top() + 32}, {panel.right() + 4, panel.bottom()});
    // The dashed curve along the cut corner stands for the cammed shape, FPokr4, which has a label
    // instead of a swatch.
    painter.setPen(QPen(Qt::black, 2, Qt::DashLine));
    QPainterPath cam;
    cam.moveTo(panel.right() - 30, panel.top() - 4);
    cam.quadTo(panel.right() + 1, panel.top() - 1, panel.right() + 4, panel.top() + 30);
    painter.drawPath(cam);
    return picture;
}

} // namespace

TWDetTypeEdit::TWDetTypeEdit(QWidget *parent) : THtmlForm(parent)
{
    setObjectName(QStringLiteral("WDetTypeEdit"));
    setWindowTitle(tr("Detail types"));
    vcl::SetHelpContext(this, 3);

    DBGrid1 = new vcl::DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    vcl::GridColumn type;
    type.fieldName = QStringLiteral("FName");
    type.width = 205;
    DBGrid1->SetColumns({type});
    DBGrid1->setMinimumWidth(235);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(PanelPicture());
    Image1->setAlignment(Qt::AlignCenter);

    GroupBox1 = new QGroupBox(tr("Properties:"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox2 = new QGroupBox(tr("Edges:"), GroupBox1);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    Shape1 = Swatch(GroupBox2, "Shape1", Qt::red);
    Shape2 = Swatch(GroupBox2, "Shape2", Qt::green); // the toolkit's "lime"
    Shape3 = Swatch(GroupBox2, "Shape3", Qt::magenta); // "fuchsia"
    Shape4 = Swatch(GroupBox2, "Shape4", Qt::blue);
    Label1 = new QLabel(tr("Cammed shape:"), GroupBox2);
    Label1->setObjectName(QStringLiteral("Label1"));
    DBLookupComboBox1 = EdgeChoice(GroupBox2, "DBLookupComboBox1");
    DBLookupComboBox2 = EdgeChoice(GroupBox2, "DBLookupComboBox2");
    DBLookupComboBox3 = EdgeChoice(GroupBox2, "DBLookupComboBox3");
    DBLookupComboBox4 = EdgeChoice(GroupBox2, "DBLookupComboBox4");
    DBLookupComboBox5 = EdgeChoice(GroupBox2, "DBLookupComboBox5");
    auto *edges = new QGridLayout(GroupBox2);
    // Each swatch sits just left of its own drop-down: edges 0 and 2 in the first row, 1 and 3 in
    // the second.
    edges->addWidget(Shape1, 0, 0);
    edges->addWidget(DBLookupComboBox1, 0, 1);
    edges->addWidget(Shape2, 0, 2);
    edges->addWidget(DBLookupComboBox2, 0, 3);
    edges->addWidget(Shape3, 1, 0);
    edges->addWidget(DBLookupComboBox3, 1, 1);
    edges->addWidget(Shape4, 1, 2);
    edges->addWidget(DBLookupComboBox4, 1, 3);
    edges->addWidget(Label1, 2, 1, Qt::AlignRight);
    edges->addWidget(DBLookupComboBox5, 2, 3);

    DBRadioGroup1 = new vcl::DBRadioGroup(tr("Orientation:"), GroupBox1);
    DBRadioGroup1->setObjectName(QStringLiteral("DBRadioGroup1"));
    DBRadioGroup1->SetItems({tr("XY Plane"), tr("XZ Plane"), tr("YZ Plane"), tr("Differentially")});
    // Values pair with the captions by position, so both lists must keep the same order and
    // length: "XY Plane" is 3, "YZ Plane" is 1 and "Differentially" is -1.
    DBRadioGroup1->SetValues({QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("-1")});
    DBRadioGroup2 = new vcl::DBRadioGroup(tr("Grain direction:"), GroupBox1);
    DBRadioGroup2->setObjectName(QStringLiteral("DBRadioGroup2"));
    DBRadioGroup2->SetItems({tr("Along X"), tr("Along Y"), tr("Along Z"), tr("Differentially")});
    // Paired by position as well, but counted upwards from 0: "Along Z" is 2.
    DBRadioGroup2->SetValues({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("-1")});
    auto *radios = new QHBoxLayout;
    radios->addWidget(DBRadioGroup1);
    radios->addWidget(DBRadioGroup2);
    auto *properties = new QVBoxLayout(GroupBox1);
    properties->addWidget(GroupBox2);
    properties->addLayout(radios);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    DBNavigator1 = new vcl::DBNavigator(Panel1);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->SetConfirmDelete(true);
    Button1 = new QPushButton(tr("Ok"), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    auto *panel = new QHBoxLayout(Panel1);
    panel->setContentsMargins(4, 4, 4, 4);
    panel->addWidget(DBNavigator1);
    panel->addStretch();
    panel->addWidget(Button1);

    auto *right = new QVBoxLayout;
    right->addWidget(Image1);
    right->addWidget(GroupBox1, 1);
    auto *body = new QHBoxLayout;
    body->addWidget(DBGrid1);
    body->addLayout(right, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(Panel1);
    Bind();
    layout->setSizeConstraint(QLayout::SetFixedSize); // a fixed dialog border, sized to its contents

    LoadLanguageLayout(*this);
}

// Runs from both the constructor and FormShow; bound_ makes the work happen once. With no data
// module it returns with bound_ still false, so a later call can try again.
void TWDetTypeEdit::Bind()
{
    if (bound_ || !DataBase)
        return;
    bound_ = true;
    DBGrid1->SetDataSource(&DataBase->SDetTypes);
    DBNavigator1->SetDataSource(&DataBase->SDetTypes);
    // The fields do not follow the numbering of the controls: the second drop-down takes FPokr2
    // and the third FPokr1, to match the green and magenta swatches beside them.
    const std::pair<vcl::DBLookupComboBox *, const char *> choices[] = {
        {DBLookupComboBox1, "FPokr0"}, {DBLookupComboBox2, "FPokr2"}, {DBLookupComboBox3, "FPokr1"},
        {DBLookupComboBox4, "FPokr3"}, {DBLookupComboBox5, "FPokr4"}};
    for (const auto &[choice, field] : choices) {
        choice->SetListSource(&DataBase->SDetTypePokr);
        // The list shows FName, while the detail type's own field holds the FKey of the chosen
        // rule.
        choice->SetKeyField(QStringLiteral("FKey"));
        choice->SetListField(QStringLiteral("FName"));
        choice->SetDataSource(&DataBase->SDetTypes);
        choice->SetDataField(QLatin1String(field));
    }
    DBRadioGroup1->SetDataSource(&DataBase->SDetTypes);
    DBRadioGroup1->SetDataField(QStringLiteral("FPlane"));
    DBRadioGroup2->SetDataSource(&DataBase->SDetTypes);
    DBRadioGroup2->SetDataField(QStringLiteral("FNapr"));
}

void TWDetTypeEdit::FormShow()
{
    vcl::CentreOn(*this, vcl::MainForm());
    if (!DataBase)
        throw db::Error(QStringLiteral("The program database module does not exist"));
    // Does nothing if the constructor has already bound the controls.
    Bind();
    // Closed and opened again to show changes made elsewhere.
    DataBase->TDetTypes.Close();
    DataBase->TDetTypes.Open();
    // Fills the lists of the five edge drop-downs.
    DataBase->TDetTypePokr.Open();
}

void TWDetTypeEdit::FormClose()
{
    // Without the data module FormShow has opened nothing, so there is nothing to post or close.
    if (!DataBase)
        return;
    // Has to come before the closes: if it throws, both tables are still open and the row can be
    // corrected.
    db::PostPending(DataBase->TDetTypes);
    DataBase->TDetTypes.Close();
    DataBase->TDetTypePokr.Close();
}

