/*
 * Edits the sheet materials in a grid and navigator that share one data source of the bands and
 * sheets module. The constructor binds them if the module exists, and FormShow binds them
 * otherwise, fits the width and opens the Cutting3 names. FormClose posts the pending edit and
 * closes those names again.
 */
#include "catalogs/wdspedit.h"

#include "settings/language.h"
#include "data/facedata.h"
#include "platform/vcl/dbgrid.h"
#include "platform/vcl/dbnavigator.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/guard.h"
#include "platform/vcl/help.h"
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TWDSPEdit *WDSPEdit = nullptr;

TWDSPEdit::TWDSPEdit(QWidget *parent) : THtmlForm(parent)
{
    setObjectName(QStringLiteral("WDSPEdit"));
    setWindowTitle(tr("Sheet materials editor"));
    vcl::SetHelpContext(this, 5);

    DBGrid1 = new vcl::DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    DBNavigator1 = new vcl::DBNavigator(Panel1);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->SetConfirmDelete(false);
    Button1 = new QPushButton(tr("Ok"), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    if (FaceData) {
        DBGrid1->SetDataSource(&FaceData->SDSP);
        DBNavigator1->SetDataSource(&FaceData->SDSP);
    }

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
    setFixedSize(640, 320); // FormShow fits the width to the columns

    LoadLanguageLayout(*this);
}

void TWDSPEdit::FormShow()
{
    // Also covers a window built before the module existed.
    if (FaceData && DBGrid1->DataSource() != &FaceData->SDSP) {
        DBGrid1->SetDataSource(&FaceData->SDSP);
        DBNavigator1->SetDataSource(&FaceData->SDSP);
    }
    // Needs the grid bound first, as the width comes from its columns, and precedes the centring,
    // which depends on the size. A fitting width of 300 becomes 480; the height stays 320.
    setFixedWidth(std::clamp(DBGrid1->FittingWidth(), 480, vcl::ScreenWidth(*this)));
    vcl::CentreOn(*this, vcl::MainForm());
    if (!FaceData)
        throw db::Error(QStringLiteral("The bands and sheets module does not exist"));
    FaceData->TCutting3Names.Open();
}

void TWDSPEdit::FormClose()
{
    if (!FaceData)
        return;
    // Posting comes first, so a refused post leaves the Cutting3 names open for further editing.
    db::PostPending(FaceData->TDSP);
    FaceData->TCutting3Names.Close();
}

