#include "ui/wcolumntitles.h"

#include "platform/db/field.h"
#include "platform/vcl/dbgrid.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "settings/language.h"
#include "settings/messages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kControlWidth = 100;
constexpr int kRowHeight = 24;

template <class Control>
Control *Place(Control *control, int left, int top)
{
    control->setGeometry(left, top, kControlWidth, control->sizeHint().height());
    return control;
}

} // namespace

TWColumnTitles::TWColumnTitles(QWidget *parent) : THtmlForm(parent)
{
    setObjectName(QStringLiteral("WColumnTitles"));
    setWindowTitle(QStringLiteral("Column headings"));

    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setWidget(new QWidget);
    ScrollBox->setWidgetResizable(false);
    ScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(41);
    Button2 = new QPushButton(QStringLiteral("Ok"), Panel1);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setDefault(true);
    connect(Button2, &QPushButton::clicked, this, &QDialog::accept);
    Button1 = new QPushButton(QStringLiteral("Cancel"), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout(Panel1);
    buttons->addStretch(1);
    buttons->addWidget(Button2);
    buttons->addWidget(Button1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ScrollBox, 1);
    layout->addWidget(Panel1);
    resize(260, 420);

    LoadLanguageLayout(*this);
}

void TWColumnTitles::showEvent(QShowEvent *event)
{
    FormShow();
    THtmlForm::showEvent(event);
}

void TWColumnTitles::FormShow()
{
    BuildTitleEditors();
    vcl::CentreOnScreen(*this);
}

void TWColumnTitles::BuildTitleEditors()
{
    if (!Grid || !Edits.isEmpty())
        return;
    QWidget *box = ScrollBox->widget();
    Place(new QLabel(LoadStr(msg::ColumnsLabel), box), 4, 10);
    Place(new QLabel(LoadStr(msg::HeadlinesLabel), box), 108, 10);
    int bottom = 40;
    for (int column = 0; column < Grid->ColumnCount(); ++column) {
        db::Field *field = Grid->ColumnField(column);
        if (!field || !field->Visible())
            continue;
        const int top = (int(Edits.size()) + 1) * kRowHeight + 10;
        QLabel *label = Place(new QLabel(field->DisplayLabel() + QLatin1Char(':'), box), 4, top);
        auto *edit = Place(new QLineEdit(field->DisplayLabel(), box), 108, top);
        Labels.append(label);
        Edits.append(edit);
        Fields.append(field);
        bottom = edit->geometry().bottom() + 8;
    }
    box->resize(216, bottom);
    // Exactly the two columns of controls fit.
    const int frame = ScrollBox->width() - ScrollBox->viewport()->width();
    resize(frame + 216, height());
}

bool TWColumnTitles::FormCloseQuery()
{
    for (qsizetype row = 0; row < Edits.size(); ++row) {
        if (Edits[row]->text().isEmpty()) {
            vcl::ShowMessage(FormatMsg(msg::ErrHeadlineEmpty, {Labels[row]->text()}));
            Edits[row]->setFocus();
            ScrollBox->ensureWidgetVisible(Edits[row]);
            return false;
        }
    }
    return true;
}

void TWColumnTitles::ApplyTitles()
{
    for (qsizetype row = 0; row < Edits.size(); ++row)
        if (!Edits[row]->text().isEmpty())
            Fields[row]->SetDisplayLabel(Edits[row]->text());
}

void TWColumnTitles::done(int result)
{
    if (result == QDialog::Accepted) {
        if (!FormCloseQuery())
            return;
        ApplyTitles();
    }
    THtmlForm::done(result);
}
