#include "ui/wstat.h"

#include "data/database.h"
#include "export/excelexport.h"
#include "platform/excel/excel.h"
#include "platform/db/datasource.h"
#include "platform/vcl/dbgrid.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/guard.h"
#include "settings/language.h"
#include "platform/win/sysutils.h"
#include "settings/messages.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TWStat *WStat = nullptr;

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

// The name column takes what the figure columns leave of the grid's width (room for a scroll bar
// kept), so that the sums are never cut, whatever the language's titles.
void FitNameColumn(vcl::DBGrid &grid)
{
    QHeaderView &header = *grid.horizontalHeader();
    int figures = 0;
    for (int i = 1; i < grid.ColumnCount(); ++i) {
        header.resizeSection(i, std::max(grid.columnWidth(i), header.sectionSizeHint(i)));
        figures += grid.columnWidth(i);
    }
    const int room = grid.width() - 2 * grid.frameWidth() - grid.verticalHeader()->width() -
                     grid.verticalScrollBar()->sizeHint().width();
    header.resizeSection(0, std::max(room - figures, 40));
}

// The name column narrower than its field's 50 characters, so that the sums fit in the window.
std::vector<vcl::GridColumn> NameFirst(const QString &name, std::initializer_list<const char *> figures)
{
    std::vector<vcl::GridColumn> columns(1);
    columns[0].fieldName = name;
    columns[0].width = 120;
    for (const char *field : figures)
        columns.emplace_back().fieldName = QString::fromLatin1(field);
    return columns;
}

// One section of the statistics workbook: its texts and the fields of its rows.
struct StatSection {
    msg::Id title, name, amount, price, sum, total;
    const char *nameField, *amountField, *priceField;
};

const StatSection BandSection{msg::StatBand,      msg::StatBandName, msg::StatBandQty, msg::StatBandPrice,
                              msg::StatBandSum,   msg::StatBandTotal, "FPokrName",      "FPokrLen",
                              "FPokrPrice"};
const StatSection MaterialSection{msg::StatMaterial,    msg::StatMaterialName,  msg::StatMaterialArea,
                                  msg::StatMaterialPrice, msg::StatMaterialSum, msg::StatMaterialTotal,
                                  "DspName",              "FDspAmount",          "FPrice"};

double Money(const db::Field &field)
{
    return win::RoundHalfEven(field.AsFloat(), 2);
}

// Writes a section from `row` when the data set has rows: its title, the headings, one row per
// record and the total as a formula over the sums, stored with its result. Returns the total's
// row, 0 when nothing was written; `row` is left after the section.
int WriteStatSection(excel::Worksheet &sheet, int &row, db::DataSet *records, const StatSection &section,
                     double &total)
{
    if (!records || records->RecordCount() == 0)
        return 0;
    sheet.SetValue(row++, 3, LoadStr(section.title));
    const msg::Id headings[] = {section.name, section.amount, section.price, section.sum};
    for (int column = 1; column <= 4; ++column)
        sheet.SetValue(row, column, LoadStr(headings[column - 1]));
    const int first = ++row;
    total = 0;
    for (records->First(); !records->Eof(); records->Next()) {
        const auto field = [&](const char *name) -> const db::Field & {
            return records->FieldByName(QString::fromLatin1(name));
        };
        const double sum = Money(field("FSumma"));
        sheet.SetValue(row, 1, field(section.nameField).AsString());
        sheet.SetValue(row, 2, field(section.amountField).AsFloat());
        sheet.SetValue(row, 3, Money(field(section.priceField)));
        sheet.SetValue(row, 4, sum);
        total += sum;
        ++row;
    }
    sheet.SetValue(row, 3, LoadStr(section.total));
    sheet.SetFormula(row, 4, QStringLiteral("=sum(D%1:D%2)").arg(first).arg(row - 1), total);
    return row++;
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
    Button2 = new QPushButton(QStringLiteral("Export to Excel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);
    connect(Button2, &QPushButton::clicked, this, [this] { vcl::Guarded([this] { Button2Click(); }); });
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
    double sum = 0;
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) {
        const db::Field &field = dataSet->FieldByName(QStringLiteral("FSumma"));
        if (!field.IsNull())
            sum += field.AsFloat();
    }
    dataSet->First();
    return sum;
}

void TWStat::FormShow()
{
    vcl::CentreOn(*this, vcl::MainForm());
    layout()->activate();
    FitNameColumn(*DBGrid1);
    FitNameColumn(*DBGrid2);
    LSKromka->setText(FormatMsg(msg::StatTotalSum, {SumOfSums(DataBase->SKromka)}));
    LDSP->setText(FormatMsg(msg::StatTotalSum, {SumOfSums(DataBase->SDsp)}));
}

void TWStat::Button2Click()
{
    RunExcelExport(Panel1->text(), msg::StatExcelFailed, [](excel::Application &excel) {
        excel::Worksheet &sheet = excel.AddWorkbook().ActiveSheet();
        int row = 1;
        double bandSum = 0, materialSum = 0;
        const int bandTotal = WriteStatSection(sheet, row, DataBase->SKromka.GetDataSet(), BandSection, bandSum);
        ++row;
        const int materialTotal =
            WriteStatSection(sheet, row, DataBase->SDsp.GetDataSet(), MaterialSection, materialSum);
        if (bandTotal && materialTotal) {
            ++row;
            sheet.SetValue(row, 3, LoadStr(msg::StatGrandTotal));
            sheet.SetFormula(row, 4, QStringLiteral("=D%1+D%2").arg(bandTotal).arg(materialTotal),
                             bandSum + materialSum);
        }
    });
}

