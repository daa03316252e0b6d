/*
 * Lets the user pick one band for each of five edges, by combo box, edge button or colour panel.
 * FillBandCombos gives all six boxes the same entries, so an index taken from CBLen means the same
 * band in each edge box. Tool buttons and panel clicks both end in ToggleEdges, which applies the
 * current band edge by edge through ToggleEdgeBand. The result is simply the current index of each
 * box in CBLenEdge.
 */
#include "details/wsetgrouppokr.h"

#include "data/pokrlist.h"
#include "details/bandimages.h"
#include "details/edgetoolsets.h"
#include "platform/vcl/forms.h"
#include "settings/formwidgets.h"
#include "settings/language.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

TWSetGroupPokr *WSetGroupPokr = nullptr;

TWSetGroupPokr::TWSetGroupPokr(QWidget *parent) : THtmlForm(parent)
{
    setObjectName(QStringLiteral("WSetGroupPokr"));
    setWindowTitle(QStringLiteral("Bands"));
    auto *layout = new QVBoxLayout(this);

    GroupBox1 = new QGroupBox(QStringLiteral("Edges:"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *grid = new QGridLayout(GroupBox1);

    CBLen = new QComboBox(GroupBox1);
    CBLen->setObjectName(QStringLiteral("CBLen"));
    grid->addWidget(CBLen, 0, 0, 1, 3);
    // The callbacks look at the edge boxes only when a button is clicked, so the boxes can be
    // created further down.
    const TEdgeToolSets sets = CreateEdgeToolSets(
        GroupBox1, {QStringLiteral("ToolButton6"), QStringLiteral("ToolButton1"), QStringLiteral("ToolButton16"),
                    QStringLiteral("ToolButton21")},
        [this](const QList<int> &edges) { ToggleEdges(edges); }, [this] { ToolButton21Click(); });
    ToolSet1 = sets.ToolSet1;
    ToolSet2 = sets.ToolSet2;
    grid->addWidget(ToolSet1, 1, 0, 1, 3);
    grid->addWidget(ToolSet2, 2, 0, 1, 3);

    grid->addWidget(NamedLabel("Label1", QStringLiteral("Color:"), GroupBox1), 3, 0);
    grid->addWidget(NamedLabel("Label2", QStringLiteral("Size:"), GroupBox1), 3, 1);
    grid->addWidget(NamedLabel("Label3", QStringLiteral("Band:"), GroupBox1), 3, 2);
    // These are object names, not indexes: the panel of edge 3 is called TorPanel4 but is kept in
    // TorPanel[3].
    static const char *panelNames[4] = {"TorPanel0", "TorPanel1", "TorPanel2", "TorPanel4"};
    for (int edge = 0; edge < 5; ++edge) {
        // Rows 0 to 3 hold CBLen, the two tool sets and the headings, so edge 0 lands in row 4 and
        // edge 4 in row 8.
        const int row = edge + 4;
        if (edge < 4) {
            QFrame *panel = EdgeColorPanel(GroupBox1, panelNames[edge], edge, 40);
            // A frame has no clicked signal, so eventFilter watches for the mouse release instead.
            panel->installEventFilter(this);
            TorPanel[std::size_t(edge)] = panel;
            grid->addWidget(panel, row, 0);
        } else {
            grid->addWidget(NamedLabel("Label4", QStringLiteral("Cammed shape:"), GroupBox1), row, 0, 1, 2);
        }
        auto *box = new QComboBox(GroupBox1);
        box->setObjectName(QStringLiteral("CBLen%1").arg(edge));
        box->setMinimumWidth(180);
        CBLenEdge[std::size_t(edge)] = box;
        grid->addWidget(box, row, 2);
    }
    grid->setColumnStretch(2, 1);
    layout->addWidget(GroupBox1);

    const OkCancelRow buttons = MakeOkCancelRow(*this, "Button1", "Button2");
    Button1 = buttons.ok;
    Button2 = buttons.cancel;
    layout->addLayout(buttons.layout);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    LoadLanguageLayout(*this);
}

void TWSetGroupPokr::FillBandCombos(const TPokrList &bands)
{
    // Clearing first keeps a second fill from doubling the entries. It also drops the earlier
    // selection, so edge bands have to be selected after the fill, not before.
    for (QComboBox *box : {CBLen, CBLenEdge[0], CBLenEdge[1], CBLenEdge[2], CBLenEdge[3], CBLenEdge[4]}) {
        box->clear();
        for (int i = 0; i < bands.FCount(); ++i)
            box->addItem(bands.FItems(i).FName);
    }
}

void TWSetGroupPokr::ToggleEdgeBand(QComboBox *box, int i)
{
    // With five entries and i = 1, a box at 1 goes to 4, and the next call brings it back to 1.
    // When i is the last entry itself, the box stays there. In an empty box count() - 1 is -1,
    // which means no selection.
    if (box->currentIndex() != i)
        box->setCurrentIndex(i);
    else
        box->setCurrentIndex(box->count() - 1);
}

void TWSetGroupPokr::SetAllEdgeBands(int i)
{
    for (QComboBox *box : CBLenEdge)
        box->setCurrentIndex(i);
}

void TWSetGroupPokr::ToggleEdges(const QList<int> &edges)
{
    for (int edge : edges)
        ToggleEdgeBand(CBLenEdge.at(std::size_t(edge)), CBLen->currentIndex());
}

void TWSetGroupPokr::ToolButton21Click()
{
    SetAllEdgeBands(CBLen->count() - 1);
}

void TWSetGroupPokr::FormShow()
{
    vcl::CentreOn(*this, vcl::MainForm());
    // AutoCAD has the front when the dialog appears.
    ForceForegroundWindow(this);
}

bool TWSetGroupPokr::eventFilter(QObject *watched, QEvent *event)
{
    // The type is tested before the cast, because only a mouse event may be read as QMouseEvent.
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        for (int edge = 0; edge < 4; ++edge)
            if (watched == TorPanel[std::size_t(edge)]) {
                // Edge 4 has no panel, so a click can toggle edges 0 to 3 only. Returning true
                // ends the handling of the release here.
                ToggleEdges({edge});
                return true;
            }
    }
    return THtmlForm::eventFilter(watched, event);
}
