/*
 * Edits the band and length of the five edges of the current record of DataBase->TDetails. The
 * edits and combos are bound to that record through SDetails, and the row buttons change the same
 * record directly, so both kinds of change stay in one pending edit until FormClose cancels or
 * completes it. DataBase and FaceData have to exist before the window is constructed, because the
 * controls are tied to their data sources there. The sketch above the controls is painted from the
 * record's Fx and Fy.
 */
#include "ui/wsetpokr.h"

#include "settings/formwidgets.h"
#include "settings/language.h"

#include "data/database.h"
#include "data/facedata.h"
#include "details/bandimages.h"
#include "platform/vcl/dbedit.h"
#include "platform/vcl/dblookupcombo.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/guard.h"
#include "platform/win/sysutils.h"
#include "ui/bandsketch.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TWSetPokr *WSetPokr = nullptr;

namespace {

// Edges 0 to 4 map to FPokr0 to FPokr4; the combos and the buttons both get the name here, so they
// address the same fields.
QString KeyField(int edge) { return QStringLiteral("FPokr%1").arg(edge); }

// number only forms the object name, while image selects the icon; the two are independent.
QToolButton *ImageButton(QWidget *parent, int number, int image, const QString &hint)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("ToolButton%1").arg(number));
    button->setIcon(BandImage(image));
    button->setToolTip(hint);
    button->setFixedSize(22, 22);
    return button;
}

} // namespace

TWSetPokr::TWSetPokr(QWidget *parent) : THtmlForm(parent)
{
    setObjectName(QStringLiteral("WSetPokr"));
    setWindowTitle(QStringLiteral("Set bands"));
    auto *layout = new QVBoxLayout(this);
    // The top margin keeps the child controls off the strip where paintEvent draws the band
    // sketch.
    layout->setContentsMargins(4, BandSketchArea.height(), 4, 4);

    auto *edges = new QGroupBox(QStringLiteral("Edges:"), this);
    edges->setObjectName(QStringLiteral("GroupBox1"));
    auto *grid = new QGridLayout(edges);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(3);
    grid->addWidget(NamedLabel("Label1", QStringLiteral("Color:"), edges), 0, 0);
    grid->addWidget(NamedLabel("Label2", QStringLiteral("Size:"), edges), 0, 1);
    grid->addWidget(NamedLabel("Label3", QStringLiteral("Band:"), edges), 0, 2);
    // Object names do not follow the edge numbers: edge 3 has "TorPanel4" and edge 0 has
    // "DBLookupComboBox2". The member arrays are indexed by edge, so use those to reach a row's
    // controls.
    static const char *panelNames[4] = {"TorPanel0", "TorPanel1", "TorPanel2", "TorPanel4"};
    static const int comboNumbers[5] = {2, 1, 3, 4, 5};
    for (int edge = 0; edge < 5; ++edge) {
        const int row = edge + 1;
        // Edge 4, the cammed shape, gets a label in place of a colour panel, so TorPanel is filled
        // for edges 0 to 3 only.
        if (edge < 4) {
            QFrame *panel = EdgeColorPanel(edges, panelNames[edge], edge, 44);
            TorPanel[std::size_t(edge)] = panel;
            grid->addWidget(panel, row, 0);
        } else {
            auto *label = NamedLabel("Label4", QStringLiteral("Cammed shape:"), edges);
            label->setWordWrap(true);
            grid->addWidget(label, row, 0);
        }
        auto *length = new vcl::DBEdit(edges);
        length->setObjectName(QStringLiteral("DBEdit%1").arg(edge + 1));
        length->SetDataSource(&DataBase->SDetails);
        length->SetDataField(QStringLiteral("FPokrLen%1").arg(edge));
        length->setFixedWidth(40);
        DBEdit[std::size_t(edge)] = length;
        grid->addWidget(length, row, 1);

        auto *band = new vcl::DBLookupComboBox(edges);
        band->setObjectName(QStringLiteral("DBLookupComboBox%1").arg(comboNumbers[edge]));
        // The combo ties the record's FPokr field to FKey in the band list and shows FName, so the
        // record holds a key and not a name.
        band->SetDataSource(&DataBase->SDetails);
        band->SetDataField(KeyField(edge));
        band->SetListSource(&FaceData->SFaces);
        band->SetKeyField(QStringLiteral("FKey"));
        band->SetListField(QStringLiteral("FName"));
        Band[std::size_t(edge)] = band;
        grid->addWidget(band, row, 2);
    }
    grid->setColumnStretch(2, 1);

    // Per row "Apply to all" and, for edges 0..3, "Set for opposite side".
    struct RowButtons {
        // apply and opposite are the numbers in the buttons' object names; to is the edge that
        // receives the band.
        int edge, apply, opposite, to;
    };
    // Edges 0 and 1 are opposite each other, as are 2 and 3. {2, 5, 6, 3} reads: on edge 2,
    // ToolButton5 applies to all and ToolButton6 copies to edge 3. Edge 4 has no opposite; its 0
    // skips the second button, so the -1 is never used as an edge.
    static const RowButtons rows[5] = {{0, 1, 2, 1}, {1, 3, 4, 0}, {2, 5, 6, 3}, {3, 7, 8, 2}, {4, 9, 0, -1}};
    static const int oppositeImage[4] = {5, 5, 7, 7};
    for (const RowButtons &r : rows) {
        QToolButton *apply = ImageButton(edges, r.apply, 16, QStringLiteral("Apply to all"));
        // Button numbers start at 1 and the array at 0: ToolButton9 is stored at index 8.
        ToolButton[std::size_t(r.apply - 1)] = apply;
        grid->addWidget(apply, r.edge + 1, 3);
        // r is captured by value, so each button keeps its own row's numbers after the loop has
        // moved on.
        connect(apply, &QToolButton::clicked, this, [this, r] { vcl::Guarded([this, r] { ApplyToAll(r.edge); }); });
        if (r.opposite == 0)
            continue;
        QToolButton *opposite =
            ImageButton(edges, r.opposite, oppositeImage[r.edge], QStringLiteral("Set for opposite side"));
        ToolButton[std::size_t(r.opposite - 1)] = opposite;
        grid->addWidget(opposite, r.edge + 1, 4);
        connect(opposite, &QToolButton::clicked, this,
                [this, r] { vcl::Guarded([this, r] { SetOpposite(r.edge, r.to); }); });
    }
    layout->addWidget(edges);

    CheckBox1 = new QCheckBox(QStringLiteral("Make changes in the open drawing"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setChecked(true);
    layout->addWidget(CheckBox1);
    layout->addStretch(1);

    const OkCancelRow buttons = MakeOkCancelRow(*this, "Button1", "Button2");
    Button1 = buttons.ok;
    Button2 = buttons.cancel;
    layout->addLayout(buttons.layout);

    // Loaded before FitSize, so the size is worked out from the texts in the chosen language, and
    // before centring, which needs the final size.
    LoadLanguageLayout(*this);

    FitSize();
    vcl::CentreOn(*this, vcl::MainForm());
}

void TWSetPokr::FitSize()
{
    // A fixed dialog in pixels, whatever the screen's resolution: at least its design size, as
    // large as the language's texts and the band names need.
    vcl::FixSize(*this, QSize(268, 445));
}

void TWSetPokr::FormShow()
{
    // The bands are listed once their database is open, after the window was made, and may have
    // been renamed since it last showed.
    FitSize();
}

// Never returns 0: a null or zero field gives 1 and a stored 7 gives 7. The buttons therefore copy
// an explicit key even from an edge that was never set.
int TWSetPokr::RowKey(int edge) const
{
    const db::Field &field = DataBase->TDetails.FieldByName(KeyField(edge));
    // No band has key 0: an empty key is "No band".
    const int key = field.IsNull() ? 0 : field.AsInteger();
    return key == 0 ? 1 : key;
}

// Writes all five edges, the cammed one included, and leaves the lengths alone. Nothing is posted
// here, so "Cancel" can still undo it.
void TWSetPokr::SetAllEdgeBands(int key)
{
    db::Table &details = DataBase->TDetails;
    details.Edit();
    for (int edge = 0; edge < 5; ++edge)
        details.FieldByName(KeyField(edge)).SetAsInteger(key == 0 ? 1 : key);
}

void TWSetPokr::ApplyToAll(int edge)
{
    DataBase->TDetails.Edit();
    // The source key is read before the first write, as the loop also overwrites the edge it came
    // from.
    SetAllEdgeBands(RowKey(edge));
}

void TWSetPokr::SetOpposite(int from, int to)
{
    db::Table &details = DataBase->TDetails;
    details.Edit();
    // Copies the band key only, not the length. If edge 0 holds 7, edge 1 gets 7; if edge 0 is
    // empty, edge 1 gets 1.
    details.FieldByName(KeyField(to)).SetAsInteger(RowKey(from));
}

void TWSetPokr::FormClose()
{
    db::Table &details = DataBase->TDetails;
    // Any result but Accepted, closing the window by its frame included, drops the typed values
    // together with what the buttons wrote.
    if (result() != QDialog::Accepted)
        details.Cancel();
    else
        details.CheckBrowseMode(); // refused: the row stays in edit for the user to correct or cancel
}

void TWSetPokr::paintEvent(QPaintEvent *event)
{
    THtmlForm::paintEvent(event);
    // Active is tested before IsEmpty, and both before the fields are read: without an open table
    // and a record there are no Fx and Fy to draw from.
    if (!DataBase || !DataBase->TDetails.Active() || DataBase->TDetails.IsEmpty())
        return;
    QPainter canvas(this);
    PaintBandSketch(canvas, DataBase->TDetails.FieldByName(QStringLiteral("Fx")).AsFloat(),
                    DataBase->TDetails.FieldByName(QStringLiteral("Fy")).AsFloat(), font());
}
