/*
 * Lists the column value names in a one-column grid and hands out the chosen one through
 * CurrentName. The constructor builds the controls and then calls FormCreate to fill the list, so
 * the window is ready for use once constructed. A double click goes through Button2 and so ends
 * the dialog the same way as "Ok".
 */
#include "ui/wparamselect.h"

#include "details/columnvalues.h"
#include "platform/vcl/forms.h"
#include "settings/language.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TWParamSelect *WParamSelect = nullptr;

TWParamSelect::TWParamSelect(QWidget *parent) : vcl::TForm(parent)
{
    setObjectName(QStringLiteral("WParamSelect"));
    setWindowTitle(QStringLiteral("Choose parameter"));

    StringGrid1 = new QTableWidget(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setColumnCount(1);
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid1->verticalHeader()->setDefaultSectionSize(18);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this, [this] { StringGrid1DblClick(); });

    Button1 = new QPushButton(QStringLiteral("Cancel"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // A push button in a dialog is auto-default and would take over Enter when focused; this keeps
    // Enter with "Ok".
    Button1->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    Button2 = new QPushButton(QStringLiteral("Ok"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setDefault(true);
    connect(Button2, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(StringGrid1);
    layout->addLayout(buttons);
    resize(247, 401);
    vcl::CentreOnScreen(*this);

    LoadLanguageLayout(*this);
    FormCreate();
}

void TWParamSelect::FormCreate()
{
    QStringList names;
    GetTableValueNames(names);
    // Needs at least two names in the list, as the end of the erased range is not checked. 30
    // names leave rows 0 to 27, row 0 holding code 2.
    names.erase(names.begin(), names.begin() + 2); // "Not display" and "Empty"
    StringGrid1->setRowCount(int(names.size()));
    for (int row = 0; row < names.size(); ++row)
        StringGrid1->setItem(row, 0, new QTableWidgetItem(names[row]));
    // Makes a row current from the start, so "Ok" without a click yields the first name.
    StringGrid1->setCurrentCell(0, 0);
}

QString TWParamSelect::CurrentName() const
{
    // With no current row the index is -1, for which the table returns a null item.
    const QTableWidgetItem *item = StringGrid1->item(StringGrid1->currentRow(), 0);
    return item ? item->text() : QString();
}

void TWParamSelect::FormResize()
{
    // Leaves 20 pixels of the grid free: 229 gives a column of 209. A grid narrower than 20 would
    // give a negative width, hence the lower bound of 0.
    StringGrid1->setColumnWidth(0, std::max(0, StringGrid1->width() - 20));
}

// click() emits the button's clicked signal, which is connected to accept(), and does nothing
// while the button is disabled.
void TWParamSelect::StringGrid1DblClick() { Button2->click(); }

void TWParamSelect::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    FormResize();
}
