/*
 * Shows one measured detail and lets the user choose its bands, band lengths, material, type and
 * grain direction. The caller fills the band combos, sets the current detail and runs ShowModal;
 * FormShow then loads the controls. Next and Back set the step and go through CloseDialog, which
 * checks the input, posts the material and ends in FormClose, where the result and the next index
 * are set. The form lives on between details, so a detail measured like the previous one finds the
 * earlier choices still in place.
 */
#include "details/form2.h"

#include "settings/formwidgets.h"
#include "settings/language.h"

#include "data/database.h"
#include "data/pokrlist.h"
#include "details/bandimages.h"
#include "details/edgetoolsets.h"
#include "platform/vcl/dblookupcombo.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/guard.h"
#include "platform/vcl/help.h"
#include "platform/win/sysutils.h"
#include "settings/messages.h"
#include "settings/settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TForm2::TForm2(QWidget *parent) : THtmlForm(parent)
{
    setObjectName(QStringLiteral("Form2"));
    // A dialog border without border icons: it closes only through its buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Detail properties"));
    vcl::SetHelpContext(this, 12);
    CreateControls();

    // FormCreate
    FDetTypes = std::make_unique<TDetTypes>();
    // Starts with zero length and width, so the first real detail does not count as a repeat and
    // FormShow fills the controls for it.
    FPrevDetail = std::make_unique<tDet>();
    FStep = 1;
    FDetailIndex = 0;

    // Comes last because it works on the finished form with all its controls.
    LoadLanguageLayout(*this);
}

TForm2::~TForm2() = default;

void TForm2::CreateControls()
{
    auto *layout = new QVBoxLayout(this);

    // The edges of a button are toggled one by one, each by its own state. With the current band
    // on edge 0 and none on edge 3, the button for both swaps them. ToolButton21 sets key 1, "No
    // band", everywhere.
    const TEdgeToolSets sets = CreateEdgeToolSets(
        this, {QStringLiteral("ToolButton6"), QStringLiteral("ToolButton1"), QStringLiteral("ToolButton16"),
               QStringLiteral("ToolButton18"), QStringLiteral("TbLobzik"), QStringLiteral("ToolButton21")},
        [this](const QList<int> &edges) {
            for (int edge : edges)
                ToggleEdgeBand(edge);
        },
        [this] { SetAllEdgeBands(1); });
    ToolSet1 = sets.ToolSet1;
    ToolSet2 = sets.ToolSet2;

    CBLen = new QComboBox(this);
    CBLen->setObjectName(QStringLiteral("CBLen"));
    auto *tools = new QGridLayout;
    tools->addWidget(ToolSet1, 0, 0);
    tools->addWidget(ToolSet2, 1, 0);
    tools->addWidget(CBLen, 0, 1, 2, 1, Qt::AlignVCenter);
    tools->setColumnStretch(1, 1);
    layout->addLayout(tools);

    auto *edges = new QGroupBox(QStringLiteral("Edges:"), this);
    edges->setObjectName(QStringLiteral("GroupBox2"));
    auto *grid = new QGridLayout(edges);
    grid->addWidget(NamedLabel("Label1", QStringLiteral("Color:"), edges), 0, 1);
    grid->addWidget(NamedLabel("Label2", QStringLiteral("Size:"), edges), 0, 2);
    grid->addWidget(NamedLabel("Label3", QStringLiteral("Band:"), edges), 0, 3);
    // The object names skip TorPanel3: edge 3 is TorPanel4 and edge 4 is TorPanel5. The array
    // index, not the name, gives the edge.
    static const char *panelNames[5] = {"TorPanel0", "TorPanel1", "TorPanel2", "TorPanel4", "TorPanel5"};
    for (int edge = 0; edge < 5; ++edge) {
        QFrame *panel = EdgeColorPanel(edges, panelNames[edge], edge, 40);
        // A plain frame has no click signal, so eventFilter turns a mouse release on it into
        // TorPanelClick.
        panel->installEventFilter(this);
        TorPanel[std::size_t(edge)] = panel;

        auto *length = new QLineEdit(edges);
        length->setObjectName(QStringLiteral("ELen%1").arg(edge));
        length->setFixedWidth(60);
        ELen[std::size_t(edge)] = length;

        auto *band = new QComboBox(edges);
        band->setObjectName(QStringLiteral("CBLen%1").arg(edge));
        band->setMinimumWidth(180);
        CBLenEdge[std::size_t(edge)] = band;

        const int row = edge + 1;
        if (edge == 4)
            grid->addWidget(NamedLabel("Label4", QStringLiteral("Cammed shape:"), edges), row, 0);
        grid->addWidget(panel, row, 1);
        grid->addWidget(length, row, 2);
        grid->addWidget(band, row, 3);
    }
    grid->setColumnStretch(3, 1);
    layout->addWidget(edges);

    auto *fields = new QGridLayout;
    fields->addWidget(NamedLabel("Label5", QStringLiteral("Mat-l:"), this), 0, 0);
    DBLookupComboBox1 = new vcl::DBLookupComboBox(this);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    // The choice goes straight into the FDSP field of the working record, not into the detail;
    // CloseDialog posts it.
    DBLookupComboBox1->SetDataSource(&DataBase->STempDSP);
    DBLookupComboBox1->SetDataField(QStringLiteral("FDSP"));
    DBLookupComboBox1->SetListSource(&FaceData->SDSP);
    DBLookupComboBox1->SetKeyField(QStringLiteral("FKey"));
    DBLookupComboBox1->SetListField(QStringLiteral("FName"));
    fields->addWidget(DBLookupComboBox1, 0, 1);
    fields->addWidget(NamedLabel("Label6", QStringLiteral("Type:"), this), 1, 0);
    TypeComboBox = new QComboBox(this);
    TypeComboBox->setObjectName(QStringLiteral("TypeComboBox"));
    TypeComboBox->setEditable(true);
    TypeComboBox->setInsertPolicy(QComboBox::NoInsert);
    TypeComboBox->lineEdit()->setMaxLength(50);
    // The activated signal comes only from a choice by the user, not from setCurrentIndex, so
    // filling the combo does not apply the rules of a type.
    connect(TypeComboBox, &QComboBox::activated, this, &TForm2::TypeComboBoxSelect);
    fields->addWidget(TypeComboBox, 1, 1);
    fields->setColumnStretch(1, 1);
    layout->addLayout(fields);

    GroupBox1 = new QGroupBox(QStringLiteral("Grain direction:"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *grain = new QHBoxLayout(GroupBox1);
    RadioButton1 = new QRadioButton(LoadStr(msg::GrainAlongZ), GroupBox1);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(LoadStr(msg::GrainAlongY), GroupBox1);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    grain->addWidget(RadioButton1);
    grain->addWidget(RadioButton2);
    layout->addWidget(GroupBox1);

    auto *layer = new QHBoxLayout;
    layer->addWidget(NamedLabel("Label7", QStringLiteral("Layer:"), this));
    LayerLabel = new QLabel(this);
    LayerLabel->setObjectName(QStringLiteral("LayerLabel"));
    layer->addWidget(LayerLabel, 1);
    layout->addLayout(layer);

    auto *checks = new QHBoxLayout;
    CheckBox2 = new QCheckBox(QStringLiteral("Skip a detail"), this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox1 = new QCheckBox(QStringLiteral("Interrupt the process"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    checks->addWidget(CheckBox2);
    checks->addWidget(CheckBox1);
    layout->addLayout(checks);

    auto *buttons = new QHBoxLayout;
    Button2 = new QPushButton(QStringLiteral("<<Back"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    // In a dialog, Enter would otherwise press an auto default button; typing a length and
    // pressing Enter must not move on to another detail.
    Button2->setAutoDefault(false);
    Button1 = new QPushButton(QStringLiteral("Next>>"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(Button2);
    buttons->addWidget(Button1);
    layout->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);

    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TForm2::FillBandCombos(const TPokrList &bands)
{
    // Only the address is kept, so the list has to outlive its use by the form. The combos are
    // filled in list order, which lets an index in the list serve directly as a combo position.
    FBands = &bands;
    std::array<QComboBox *, 6> combos{CBLen, CBLenEdge[0], CBLenEdge[1], CBLenEdge[2], CBLenEdge[3], CBLenEdge[4]};
    for (QComboBox *combo : combos) {
        combo->clear();
        for (int i = 0; i < bands.FCount(); ++i)
            combo->addItem(bands.FItems(i).FName);
        // Filling selects the first band; the current band starts as "No band" on showing.
        combo->setCurrentIndex(-1);
    }
}

void TForm2::SetCurrentDetail(tDet *detail) { FCurDetail = detail; }

int TForm2::ShowModal()
{
    // Where the user left it (or where it first opened), not placed anew from a guess at the
    // window manager's frame: "Next>>" stays under the mouse from one detail to the next.
    if (FShownAt)
        move(*FShownAt);
    return exec();
}

bool TForm2::SkipDetail() const { return CheckBox2->isChecked(); }

int TForm2::EdgeBandPosition(int edge) const { return CBLenEdge.at(std::size_t(edge))->currentIndex(); }

QString TForm2::EdgeLengthText(int edge) const { return ELen.at(std::size_t(edge))->text(); }

QString TForm2::TypeText() const { return TypeComboBox->currentText(); }

int TForm2::PositionOfKey(int key) const { return FBands ? FBands->IndexOfId(key) : -1; }

bool TForm2::InsideCombo(const QComboBox *combo, int position) const
{
    return position >= 0 && position < combo->count();
}

bool TForm2::IsSameAsPrevious() const
{
    if (!FCurDetail)
        return false;
    // When bands come from colours with this priority, two solids of equal size may still carry
    // different bands. The comparison below does not look at band keys, so the controls are filled
    // anew each time.
    if (Settings.Pok.Ispokrbycolor && Settings.Pkr.Priority == 1)
        return false;
    const tDet &cur = *FCurDetail;
    const tDet &prev = *FPrevDetail;
    // The sizes are compared exactly, without a tolerance. A detail that already has a type counts
    // as new, so that its own data is shown instead of the earlier choices.
    return cur.Fx == prev.Fx && cur.Fy == prev.Fy && cur.Fh == prev.Fh && cur.Ftip == prev.Ftip
        && cur.FPokrLen == prev.FPokrLen && cur.FType.isEmpty();
}

void TForm2::FormShow()
{
    // For a repeat this block is skipped and the controls keep what the user chose last; only the
    // Back button and the layer are brought up to date.
    if (FCurDetail && !IsSameAsPrevious()) {
        const tDet &det = *FCurDetail;
        // Grain can only run along the two axes that are not the thickness: a detail with
        // thickness along Y offers Z and X. TypeComboBoxSelect relies on which button stands for
        // which axis.
        switch (det.Ftip) {
        case 1:
            RadioButton1->setText(LoadStr(msg::GrainAlongZ));
            RadioButton2->setText(LoadStr(msg::GrainAlongY));
            break;
        case 2:
            RadioButton1->setText(LoadStr(msg::GrainAlongZ));
            RadioButton2->setText(LoadStr(msg::GrainAlongX));
            break;
        case 3:
            RadioButton1->setText(LoadStr(msg::GrainAlongX));
            RadioButton2->setText(LoadStr(msg::GrainAlongY));
            break;
        }

        // Set only while nothing is selected, so the current band the user picked stays from one
        // detail to the next.
        if (CBLen->currentIndex() < 0)
            CBLen->setCurrentIndex(PositionOfKey(1));
        for (int edge = 0; edge < 5; ++edge) {
            QComboBox *combo = CBLenEdge[std::size_t(edge)];
            const int position = PositionOfKey(det.FPokr[std::size_t(edge)]);
            combo->setCurrentIndex(InsideCombo(combo, position) ? position : PositionOfKey(1));
            // Rounded because FormCloseQuery accepts whole numbers only: 597.4 is shown as 597.
            ELen[std::size_t(edge)]->setText(QString::number(win::RoundToInt(det.FPokrLen[std::size_t(edge)])));
        }

        // Selecting a type here does not apply its rules.
        const QSignalBlocker blocker(TypeComboBox);
        TypeComboBox->setCurrentIndex(-1);
        // Plane codes equal the thickness axis, so Ftip puts the matching types first. This also
        // rebuilds FOrder, which TypeComboBoxSelect needs for the new positions.
        FDetTypes->FillCombo(TypeComboBox, det.Ftip);
        int match = -1;
        for (int i = 0; i < TypeComboBox->count(); ++i)
            if (TypeComboBox->itemText(i) == det.FType)
                match = i;
        if (match >= 0)
            TypeComboBox->setCurrentIndex(match);
        else {
            TypeComboBox->setCurrentIndex(-1);
            // A type name that is not in the list is kept as typed text, so it is not lost when
            // the dialog closes.
            TypeComboBox->setEditText(det.FType);
        }
    }
    Button2->setEnabled(FDetailIndex != 0);
    LayerLabel->setText(FCurDetail ? FCurDetail->FLayer : QString());
    ForceForegroundWindow(this);
}

void TForm2::ToggleEdgeBand(int edge)
{
    QComboBox *combo = CBLenEdge.at(std::size_t(edge));
    // An edge that has the current band goes to "No band", any other gets the current band. While
    // the current band is itself "No band", the edge ends there either way.
    if (combo->currentIndex() == CBLen->currentIndex())
        combo->setCurrentIndex(PositionOfKey(1));
    else
        combo->setCurrentIndex(CBLen->currentIndex());
}

void TForm2::TorPanelClick(int edge)
{
    QComboBox *combo = CBLenEdge.at(std::size_t(edge));
    // Here the second click goes to the last entry of the band list, position 7 of 8, whereas
    // ToggleEdgeBand looks for key 1.
    if (combo->currentIndex() == CBLen->currentIndex())
        combo->setCurrentIndex(FBands ? FBands->FCount() - 1 : -1);
    else
        combo->setCurrentIndex(CBLen->currentIndex());
}

void TForm2::SetAllEdgeBands(int key)
{
    for (QComboBox *combo : CBLenEdge)
        combo->setCurrentIndex(PositionOfKey(key));
}

bool TForm2::eventFilter(QObject *watched, QEvent *event)
{
    // Acts on the release of the left button and consumes that event; all other events go on to
    // the base class.
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        for (int edge = 0; edge < 5; ++edge)
            if (watched == TorPanel[std::size_t(edge)]) {
                TorPanelClick(edge);
                return true;
            }
    }
    return THtmlForm::eventFilter(watched, event);
}

int TForm2::WorkingRecordBand(const QString &field) const
{
    db::Table &record = DataBase->TmpDSP;
    // Without a working record there is no main or secondary band to take, so the answer is key 1,
    // "No band".
    if (!record.Active() || record.IsEmpty())
        return 1;
    const db::Field &value = record.FieldByName(field);
    // No band has key 0: an empty choice is "No band".
    const int key = value.IsNull() ? 0 : value.AsInteger();
    return key == 0 ? 1 : key;
}

void TForm2::ApplyTypeBandRule(int edge, int rule)
{
    // Stays 1 for every rule other than 0 and 1, so a preset's -1 clears the edge.
    int key = 1;
    if (rule == 0)
        key = WorkingRecordBand(QStringLiteral("FPokr1"));
    else if (rule == 1)
        key = WorkingRecordBand(QStringLiteral("FPokr2"));
    QComboBox *combo = CBLenEdge.at(std::size_t(edge));
    // A key that is not in the combo falls back to "No band" instead of leaving the edge without a
    // selection.
    const int position = PositionOfKey(key);
    combo->setCurrentIndex(InsideCombo(combo, position) ? position : PositionOfKey(1));
}

void TForm2::TypeComboBoxSelect(int index)
{
    if (!Settings.Dettypes.Usepokr || index < 0 || index >= FDetTypes->FOrderSize)
        return;
    // The combo position is not the item index, because FillCombo puts the types of the detail's
    // plane first; -1 marks a position without an item.
    const int item = FDetTypes->FOrder[std::size_t(index)];
    if (item < 0)
        return;
    const TDetType &type = FDetTypes->FItems[std::size_t(item)];
    vcl::Guarded([&] {
        for (int edge = 0; edge < 5; ++edge)
            ApplyTypeBandRule(edge, type.FPokr[std::size_t(edge)]);
    });
    const int axis = FCurDetail ? FCurDetail->Ftip : 1;
    // True when the preset's grain code names the axis of the second button: Y (1) for thickness X
    // or Z, X (0) for thickness Y. Any other code, -1 included, selects the first button.
    const bool second = (axis == 1 && type.FNapr == 1) || (axis == 2 && type.FNapr == 0)
        || (axis == 3 && type.FNapr == 1);
    (second ? RadioButton2 : RadioButton1)->setChecked(true);
}

void TForm2::Button1Click()
{
    // The step has to be set before closing, since FormClose adds it to the detail index. If the
    // check refuses to close, the next click sets it again.
    FStep = 1;
    CloseDialog();
}

void TForm2::Button2Click()
{
    FStep = -1;
    CloseDialog();
}

bool TForm2::FormCloseQuery()
{
    // The input of a skipped detail need not be valid, so none of the checks below apply.
    if (CheckBox2->isChecked())
        return true;
    bool canClose = true;
    // Does not stop at the first bad length: each one gets its message, and the focus ends on the
    // last control that failed.
    for (QLineEdit *length : ELen) {
        int value = 0;
        if (!win::TryStrToInt(length->text(), value)) {
            vcl::ShowMessage(LoadStr(msg::ErrBandLengthInteger));
            length->setFocus();
            canClose = false;
        }
    }
    // Interrupting waives only the choice of a grain direction; the lengths, and the type where
    // the settings demand one, are still checked.
    if (!CheckBox1->isChecked() && !RadioButton1->isChecked() && !RadioButton2->isChecked()) {
        vcl::ShowMessage(LoadStr(msg::ErrSelectGrain));
        RadioButton1->setFocus();
        canClose = false;
    }
    if (Settings.Dettype.Empty && TypeComboBox->currentText().isEmpty()) {
        vcl::ShowMessage(LoadStr(msg::ErrSelectDetailType));
        TypeComboBox->setFocus();
        canClose = false;
    }
    return canClose;
}

void TForm2::StorePreviousDetail()
{
    if (!FCurDetail)
        return;
    // Copies the values instead of keeping the pointer, as the detail may change or go away before
    // the next showing. Lengths typed in the dialog are not in the detail yet, so the next solid
    // is compared with measured lengths. Band keys and type are left out because IsSameAsPrevious
    // does not read them from here.
    FPrevDetail->Fx = FCurDetail->Fx;
    FPrevDetail->Fy = FCurDetail->Fy;
    FPrevDetail->Fh = FCurDetail->Fh;
    FPrevDetail->Ftip = FCurDetail->Ftip;
    FPrevDetail->FPokrLen = FCurDetail->FPokrLen;
}

void TForm2::FormClose()
{
    // Its frame's place while it still shows: once hidden, the window has no frame to place.
    FShownAt = pos();
    StorePreviousDetail();
    // Interrupt outranks the grain buttons. Skipping is not part of the result; the caller has to
    // ask SkipDetail for it.
    int result = TDetailDialog::GrainAlongWidth;
    if (CheckBox1->isChecked())
        result = TDetailDialog::Interrupt;
    else if (RadioButton1->isChecked())
        result = TDetailDialog::GrainAlongLength;
    setResult(result);
    // Back from index 3 gives 2. Button2 is disabled at index 0, so the index does not become
    // negative that way.
    FDetailIndex += FStep;
}

void TForm2::CloseDialog()
{
    // A refused check leaves the dialog open, before the material is posted and before FormClose
    // can move the index.
    if (!FormCloseQuery())
        return;
    // The material chosen is kept for the next detail and the next run.
    vcl::Guarded([] { db::PostPending(DataBase->TmpDSP); });
    done(result()); // runs FormClose
}
