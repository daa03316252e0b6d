/*
 * Builds the statistics window, with bands above sheet materials and a total under each grid, and
 * fills in those totals. The constructor binds the grids to two data sources of the program
 * database, so DataBase must exist before the form is made. A show event leads to FormShow, where
 * SumOfSums walks the same data sources the grids display. The wanted data sets must therefore be
 * open behind them before the window is shown, or the totals read 0.
 */
#include "ui/wstat.h"

#include "data/database.h"
#include "platform/db/datasource.h"
#include "platform/vcl/dbgrid.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/guard.h"
#include "settings/language.h"
#include "settings/messages.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TWStat *WStat = nullptr;

// Returns the form already held in WStat, or makes one without a parent and stores it there, so
// later calls get the same window.
TWStat &StatForm()
{
    if (!WStat)
        WStat = new TWStat;
    return *WStat;
}

namespace {

QLabel *TotalLabel(const char *name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// A read-only grid on a data source, with the total label under it.
QGroupBox *GridBox(const char *name, const QString &title, const char *gridName, db::DataSource &source,
                   const std::vector<vcl::GridColumn> &columns, vcl::DBGrid *&grid, QLabel *&total,
                   const char *totalName, QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    box->setObjectName(QString::fromLatin1(name));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 4, 4, 4);
    // The parameters grid and total are references to the caller's pointers: the widgets made here
    // land directly in the form's members, while the box owns them as Qt children.
    grid = new vcl::DBGrid(box);
    grid->setObjectName(QString::fromLatin1(gridName));
    grid->SetOptions(vcl::GridOption::Titles | vcl::GridOption::Indicator | vcl::GridOption::ColumnResize |
                     vcl::GridOption::ColLines | vcl::GridOption::RowLines | vcl::GridOption::Tabs);
    grid->SetDataSource(&source);
    grid->SetColumns(columns);
    layout->addWidget(grid, 1);
    total = TotalLabel(totalName, box);
    total->setFixedHeight(22);
    layout->addWidget(total);
    return box;
}

// The name column narrower than its field's 50 characters, so that the sums fit in the window.
std::vector<vcl::GridColumn> NameFirst(const QString &name, std::initializer_list<const char *> figures)
{
    // One column exists from the start, so the name stands at index 0 and the figures follow in
    // the order given. The bands get four columns: FPokrName, 120 wide, then FPokrLen, FPokrPrice
    // and FSumma.
    std::vector<vcl::GridColumn> columns(1);
    columns[0].fieldName = name;
    columns[0].width = 120;
    for (const char *field : figures)
        columns.emplace_back().fieldName = QString::fromLatin1(field);
    return columns;
}

} // namespace

TWStat::TWStat(QWidget *parent) : THtmlForm(parent)
{
    setObjectName(QStringLiteral("WStat"));
    setWindowTitle(QStringLiteral("Statistics"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(2);

    Panel1 = new QLabel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(33);
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    layout->addWidget(Panel1);

    GroupBox1 = GridBox("GroupBox1", QStringLiteral("Bands:"), "DBGrid1", DataBase->SKromka,
                        NameFirst(QStringLiteral("FPokrName"), {"FPokrLen", "FPokrPrice", "FSumma"}), DBGrid1, LSKromka,
                        "LSKromka", this);
    GroupBox1->setFixedHeight(184);
    layout->addWidget(GroupBox1);
    GroupBox2 = GridBox("GroupBox2", QStringLiteral("Sheet materials:"), "DBGrid2", DataBase->SDsp,
                        NameFirst(QStringLiteral("DspName"), {"FDspAmount", "FPrice", "FSumma"}), DBGrid2, LDSP,
                        "LDSP", this);
    layout->addWidget(GroupBox2, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 0, 4, 0);
    // The export to a workbook is hooked to Button2 by the workbook layer's command.
    Button2 = new QPushButton(QStringLiteral("Export to Excel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    // Otherwise Qt would make this the default button while it has the focus, and Enter would
    // start the export instead of pressing Ok.
    Button2->setAutoDefault(false);
    Button1 = new QPushButton(QStringLiteral("Ok"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    buttons->addWidget(Button2);
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    layout->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

    // Escape's button lies under Ok: the user never sees it.
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    btnCancel->hide();
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // A fixed size in pixels, whatever the screen's resolution.
    setFixedSize(424, 422);

    LoadLanguageLayout(*this);
}

double SumOfSums(db::DataSource &source)
{
    db::DataSet *dataSet = source.GetDataSet();
    if (!dataSet || !dataSet->Active())
        return 0;
    // Null sums are skipped: rows of 10.5, null and 4.5 give 15.
    double sum = 0;
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) {
        const db::Field &field = dataSet->FieldByName(QStringLiteral("FSumma"));
        if (!field.IsNull())
            sum += field.AsFloat();
    }
    // The loop ends past the last row, and a grid may be showing this data set, so the cursor is
    // brought back.
    dataSet->First();
    return sum;
}

void TWStat::FormShow()
{
    vcl::CentreOn(*this, vcl::MainForm());
    LSKromka->setText(FormatMsg(msg::StatTotalSum, {SumOfSums(DataBase->SKromka)}));
    LDSP->setText(FormatMsg(msg::StatTotalSum, {SumOfSums(DataBase->SDsp)}));
}

void TWStat::showEvent(QShowEvent *event)
{
    THtmlForm::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored; they leave the position and the totals as they were.
    if (!event->spontaneous())
        vcl::Guarded([this] { FormShow(); });
}
