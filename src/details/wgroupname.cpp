#include "details/wgroupname.h"

#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "settings/language.h"
#include "settings/messages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TWGroupName::TWGroupName(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("WGroupName"));
    setWindowTitle(QStringLiteral("Group name"));
    // AutoCAD has the front while the main window is hidden.
    setWindowFlag(Qt::WindowStaysOnTopHint);

    auto *row = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("Name:"), this);
    label->setObjectName(QStringLiteral("Label1"));
    groupEdit = new QLineEdit(this);
    groupEdit->setObjectName(QStringLiteral("groupEdit"));
    groupEdit->setMaxLength(100);
    groupEdit->setMinimumWidth(240);
    row->addWidget(label);
    row->addWidget(groupEdit, 1);

    auto *buttons = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("Ok"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    LoadLanguageLayout(*this);
}

void TWGroupName::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TWGroupName::FormShow()
{
    adjustSize();
    vcl::CentreOn(*this, vcl::MainForm());
    groupEdit->setFocus();
}

bool TWGroupName::FormCloseQuery(int result)
{
    if (result == QDialog::Rejected || !groupEdit->text().trimmed().isEmpty())
        return true;
    vcl::ShowMessage(LoadStr(msg::ErrGroupNameEmpty));
    return false;
}

void TWGroupName::done(int result)
{
    if (FormCloseQuery(result))
        QDialog::done(result);
}
