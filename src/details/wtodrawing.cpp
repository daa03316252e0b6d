/*
 * Collects the choices for a drawing run: whether to move details apart and how far, whether to
 * mark numbers, and whether to mark bands. FormShow rewrites the FIsVisible flags in FaceData's
 * TFaces so that they match the bands used by FPokrDaw, and Button1Click opens the bands editor
 * filtered on those flags. FormClose checks the distance, stores it in the settings and opens the
 * table again. All three share TFaces, and they change its filter only while it is closed.
 */
#include "details/wtodrawing.h"

#include "catalogs/editfaces.h"
#include "data/facedata.h"
#include "details/pokrdaw.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/guard.h"
#include "platform/vcl/help.h"
#include "platform/win/sysutils.h"
#include "settings/formwidgets.h"
#include "settings/language.h"
#include "settings/messages.h"
#include "settings/settings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TWToDrawing *WToDrawing = nullptr;

namespace {

// FaceData may be null, so it is tested before its connection. FormShow and FormClose both ask
// here and leave the table alone when there is none.
bool BandsConnected() { return FaceData && FaceData->FaceConnect.Connected(); }

// Sets the row's visibility flag unless it already has that value.
void SetVisible(db::Table &faces, bool visible)
{
    db::Field &field = faces.FieldByName(QStringLiteral("FIsVisible"));
    if (field.AsBoolean() == visible)
        return;
    // Edit and Post work on the current row, so the caller must already stand on the right one:
    // FormShow gets there by stepping through the table or by a Locate that succeeded.
    faces.Edit();
    field.SetAsBoolean(visible);
    faces.Post();
}

} // namespace

TWToDrawing::TWToDrawing(QWidget *parent) : THtmlForm(parent)
{
    setObjectName(QStringLiteral("WToDrawing"));
    setWindowTitle(tr("Drawing wizard"));
    vcl::SetHelpContext(this, 4);

    CheckBox1 = new QCheckBox(tr("Move details apart "), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setChecked(true);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setFixedWidth(60);
    Label1 = new QLabel(tr("mm."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    CheckBox2 = new QCheckBox(tr("Mark numbers of details"), this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox2->setChecked(true);
    CheckBox3 = new QCheckBox(tr("Mark bands"), this);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    CheckBox3->setChecked(true);
    Button1 = new QPushButton(tr("Bands"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Push buttons in a dialog are auto-default, so without this Enter could open the bands editor
    // instead of confirming the form.
    Button1->setAutoDefault(false);
    const OkCancelRow buttons = MakeOkCancelRow(*this, "Button2", "Button3");
    Button2 = buttons.ok;
    Button3 = buttons.cancel;

    auto *steps = new QGridLayout;
    steps->addWidget(CheckBox1, 0, 0);
    auto *distance = new QHBoxLayout;
    distance->addWidget(Edit1);
    distance->addWidget(Label1);
    distance->addStretch();
    steps->addLayout(distance, 0, 1);
    steps->addWidget(CheckBox2, 1, 0, 1, 2);
    steps->addWidget(CheckBox3, 2, 0);
    steps->addWidget(Button1, 2, 1, Qt::AlignLeft);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(steps);
    layout->addSpacing(8);
    layout->addLayout(buttons.layout);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The clicked signal comes from the user, not from setChecked, so FormShow calls both handlers
    // itself to bring the enabled states in line.
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    connect(CheckBox3, &QCheckBox::clicked, this, [this] { CheckBox3Click(); });
    connect(Button1, &QPushButton::clicked, this, [this] { vcl::Guarded([this] { Button1Click(); }); });

    LoadLanguageLayout(*this);
}

void TWToDrawing::FormShow()
{
    vcl::CentreOn(*this, vcl::MainForm());
    if (BandsConnected()) {
        db::Table &faces = FaceData->TFaces;
        faces.Close();
        // The filter must be off before the flags are reset, or rows it hides would keep the marks
        // of an earlier run.
        faces.SetFiltered(false);
        faces.Open();
        for (faces.First(); !faces.Eof(); faces.Next())
            SetVisible(faces, false);
        // Without a run every band stays unmarked. A key that has no row in the table is skipped,
        // and a band used on several edges is written once, since SetVisible ignores a flag
        // already set.
        if (FPokrDaw)
            for (const auto &det : FPokrDaw->FDets)
                for (const int key : det->FPokr)
                    if (faces.Locate(QStringLiteral("FKey"), key))
                        SetVisible(faces, true);
        // The table stays closed from here until Button1Click or FormClose opens it.
        faces.Close();
    }
    Edit1->setText(QString::number(Settings.Pokr.Allignwidth));
    CheckBox1Click();
    CheckBox3Click();
    ForceForegroundWindow(this);
}

void TWToDrawing::CheckBox1Click() { Edit1->setEnabled(CheckBox1->isChecked()); }

void TWToDrawing::CheckBox3Click() { Button1->setEnabled(CheckBox3->isChecked()); }

void TWToDrawing::Button1Click()
{
    if (!FaceData)
        return;
    db::Table &faces = FaceData->TFaces;
    faces.Close();
    faces.SetFilter(QStringLiteral("FIsVisible=true"));
    faces.SetFiltered(true);
    faces.Open();
    const bool none = faces.IsEmpty();
    // Called on both ways out, after a normal end and before an exception goes on, so that the
    // filter never outlives the editor.
    const auto unfilter = [&faces] {
        faces.Close();
        faces.SetFiltered(false);
        faces.Open();
    };
    try {
        if (none)
            vcl::ShowMessage(LoadStr(msg::ErrNoArticleBands));
        else
            vcl::MadeOnFirstUse(EditFaces).exec();
    } catch (...) {
        unfilter();
        throw;
    }
    unfilter();
}

bool TWToDrawing::FormCloseQuery(int result)
{
    // TryStrToInt needs somewhere to put the number, but only its success counts here; FormClose
    // reads the value again when it stores it. "12" passes with Ok, "12.5" does not.
    int distance = 0;
    if (result != QDialog::Accepted || win::TryStrToInt(Edit1->text(), distance))
        return true;
    vcl::ShowMessage(LoadStr(msg::ErrMoveApartInteger));
    return false;
}

void TWToDrawing::FormClose()
{
    if (!FormCloseQuery(result()))
        throw win::SilentAbort(); // the query has said why
    vcl::Guarded([this] {
        // The stored distance changes only on Ok with CheckBox1 ticked; otherwise the old value
        // stays and fills Edit1 at the next showing.
        int distance = 0;
        if (result() == QDialog::Accepted && CheckBox1->isChecked() && win::TryStrToInt(Edit1->text(), distance))
            Settings.Pokr.Allignwidth = distance;
        if (BandsConnected())
            FaceData->TFaces.Open();
    });
}
