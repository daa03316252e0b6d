/*
 * Runs a modal band picker on the shared faces query, whose select the caller has put in
 * beforehand. FormShow binds the grid, attaches the rules and opens the query if it was closed;
 * FormClose posts the pending edit and undoes that opening. The query's current row is the result,
 * so nothing is copied out of the form. The bands editor can be run from inside the picker, after
 * which the query is run again.
 */
#include "catalogs/wselectface.h"

#include "settings/language.h"
#include "catalogs/editfaces.h"
#include "data/facedata.h"
#include "platform/vcl/dbgrid.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/guard.h"
#include <QHBoxLayout>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

TWSelectFace *WSelectFace = nullptr;

namespace {

// Turns a missing module into an error with a message instead of a null dereference. FormCreate
// tests FaceData itself, because the form may be built before the module exists.
TFaceData &Faces()
{
    if (!FaceData)
        throw db::Error(QStringLiteral("The bands and sheets module does not exist"));
    return *FaceData;
}

} // namespace

TWSelectFace::TWSelectFace(QWidget *parent) : THtmlForm(parent)
{
    setObjectName(QStringLiteral("WSelectFace"));
    setWindowTitle(tr("Select band"));

    DBGrid1 = new vcl::DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->SetOptions(vcl::GridOption::Editing | vcl::GridOption::Titles | vcl::GridOption::Indicator
                        | vcl::GridOption::ColumnResize | vcl::GridOption::ColLines | vcl::GridOption::RowLines
                        | vcl::GridOption::Tabs | vcl::GridOption::CancelOnExit);
    DBGrid1->OnDrawDataCell = [this](const vcl::DrawCellArgs &cell) { DBGrid1DrawDataCell(cell); };
    DBGrid1->OnDblClick = [this] { DBGrid1DblClick(); };

    Button3 = new QPushButton(tr("Edit bands"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button1 = new QPushButton(tr("Ok"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(tr("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    connect(Button3, &QPushButton::clicked, this, [this] { vcl::Guarded([this] { Button3Click(); }); });
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button3);
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(buttons);
    // The height stays at 300, as FormShow changes the width alone.
    setFixedSize(640, 300); // FormShow fits the width to the columns
    FormCreate();

    LoadLanguageLayout(*this);
}

void TWSelectFace::FormCreate()
{
    FieldList = QStringLiteral("FKey,FName,FLineType,FCadColor,FHight,FPrice");
    if (FaceData)
        DBGrid1->SetDataSource(&FaceData->SSelectFace);
}

void TWSelectFace::AttachBandRules()
{
    TFaceData &faces = Faces();
    db::Query &query = faces.QFaces;
    query.SetUpdateTable(QStringLiteral("TFaces"), QStringLiteral("FKey"));
    // The handlers keep a reference to the module, which also owns the query they are set on.
    query.BeforePost = [&faces](db::DataSet &dataSet) { faces.TFacesBeforePost(dataSet); };
    query.BeforeDelete = [&faces](db::DataSet &dataSet) { faces.TFacesBeforeDelete(dataSet); };
}

void TWSelectFace::FormShow()
{
    TFaceData &faces = Faces();
    if (DBGrid1->DataSource() != &faces.SSelectFace)
        DBGrid1->SetDataSource(&faces.SSelectFace);
    AttachBandRules();
    // Must be read before Open below, or FormClose would take the query for one that the caller
    // had open.
    queryWasOpen_ = faces.QFaces.Active();
    if (!queryWasOpen_)
        faces.QFaces.Open();
    const QMargins margins = layout()->contentsMargins();
    // With columns fitting in 700 and margins of 9 each side the width is 718; a fit of 300 is
    // raised to 480, and a very wide grid stops at the screen's width.
    setFixedWidth(std::clamp(DBGrid1->FittingWidth() + margins.left() + margins.right(), 480, vcl::ScreenWidth(*this)));
    // Qt sets WA_Moved once a window has been given a position, so a picker the user has placed is
    // not centred again.
    if (!testAttribute(Qt::WA_Moved))
        vcl::CentreOnScreen(*this);
    // The drawing program has the focus when the picker appears.
    ForceForegroundWindow(this);
}

void TWSelectFace::FormClose()
{
    db::Query &query = Faces().QFaces;
    // Comes before Close, and a refused post leaves by exception with the query still open.
    db::PostPending(query);
    if (!queryWasOpen_)
        query.Close();
}

void TWSelectFace::DBGrid1DblClick()
{
    accept();
}

void TWSelectFace::Button3Click()
{
    TFaceData &faces = Faces();
    db::Query &query = faces.QFaces;
    db::PostPending(query); // reopening below would drop it
    const bool bandsWereOpen = faces.TFaces.Active();
    vcl::MadeOnFirstUse(EditFaces).exec();
    // The editor closes the bands table; the callers' band choices need it as they had it.
    if (bandsWereOpen && !faces.TFaces.Active())
        faces.TFaces.Open();
    // Running the select again brings in what the editor changed. The query ends up open, so
    // queryWasOpen_ still tells FormClose the right thing.
    query.Close();
    query.Open();
}

void TWSelectFace::DBGrid1DrawDataCell(const vcl::DrawCellArgs &cell)
{
    TEditFaces::DrawBandCell(cell);
}

