#include "ui/wsettypepokr.h"

#include "settings/formwidgets.h"
#include "settings/language.h"

#include "data/database.h"
#include "data/facedata.h"
#include "platform/vcl/dblookupcombo.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/guard.h"
#include "platform/vcl/help.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

TWSetTypePokr *WSetTypePokr = nullptr;

namespace {

vcl::DBLookupComboBox *BandCombo(QWidget *parent, const QString &name, const QString &field)
{
    auto *combo = new vcl::DBLookupComboBox(parent);
    combo->setObjectName(name);
    combo->SetDataSource(&DataBase->STempDSP);
    combo->SetDataField(field);
    combo->SetListSource(&FaceData->SFaces);
    combo->SetKeyField(QStringLiteral("FKey"));
    combo->SetListField(QStringLiteral("FName"));
    return combo;
}

} // namespace

TWSetTypePokr::TWSetTypePokr(QWidget *parent) : THtmlForm(parent)
{
    setObjectName(QStringLiteral("WSetTypePokr"));
    setWindowTitle(QStringLiteral("Substitute different bands"));
    vcl::SetHelpContext(this, 3);
    auto *grid = new QGridLayout(this);
    grid->addWidget(NamedLabel("Label1", QStringLiteral("Main band:"), this), 0, 0);
    DBLookupComboBox1 = BandCombo(this, QStringLiteral("DBLookupComboBox1"), QStringLiteral("FPokr1"));
    grid->addWidget(DBLookupComboBox1, 0, 1);
    grid->addWidget(NamedLabel("Label2", QStringLiteral("Secondary band:"), this), 1, 0);
    DBLookupComboBox2 = BandCombo(this, QStringLiteral("DBLookupComboBox2"), QStringLiteral("FPokr2"));
    grid->addWidget(DBLookupComboBox2, 1, 1);
    Button1 = new QPushButton(QStringLiteral("Ok"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    grid->addWidget(Button1, 2, 1, Qt::AlignRight);
    grid->setColumnStretch(1, 1);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    LoadLanguageLayout(*this);

    FitSize();
    vcl::CentreOn(*this, vcl::MainForm());
}

void TWSetTypePokr::FitSize()
{
    // A fixed dialog: at least its design size, as large as the language's texts and the band
    // names need.
    vcl::FixSize(*this, QSize(291, 112));
}

void TWSetTypePokr::FormShow()
{
    // The bands are listed once their database is open, after the window was made.
    FitSize();
}

void TWSetTypePokr::FormClose()
{
    vcl::Guarded([] {
        db::Table &record = DataBase->TmpDSP;
        record.Edit(); // appends the row to an empty table
        // No band has key 0: an empty choice is "No band".
        for (const QString &name : {QStringLiteral("FPokr1"), QStringLiteral("FPokr2")}) {
            db::Field &band = record.FieldByName(name);
            if (band.IsNull() || band.AsInteger() == 0)
                band.SetAsInteger(1);
        }
        record.Post();
    });
}
