/*
 * Builds a dialog with one line edit and an Ok/Cancel pair, and refuses Ok while the text is
 * blank. The constructor makes the widgets and FormShow sizes, places and focuses them. On
 * closing, FormClose hands the dialog result to FormCloseQuery and turns a refusal into an
 * exception, so the caller's closing steps do not go on.
 */
#include "details/wgroupname.h"

#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/win/sysutils.h"
#include "settings/formwidgets.h"
#include "settings/language.h"
#include "settings/messages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TWGroupName::TWGroupName(QWidget *parent) : vcl::TForm(parent)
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

    const OkCancelRow buttons = MakeOkCancelRow(*this, "Button1", "Button2");
    Button1 = buttons.ok;
    Button2 = buttons.cancel;

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons.layout);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    LoadLanguageLayout(*this);
}

void TWGroupName::FormShow()
{
    // Sized before centring, so that the position is worked out from the final size.
    adjustSize();
    vcl::CentreOn(*this, vcl::MainForm());
    groupEdit->setFocus();
}

bool TWGroupName::FormCloseQuery(int result)
{
    // Trimming serves the test only: Ok on two spaces is refused, while " A " passes and keeps its
    // spaces in groupEdit.
    if (result == QDialog::Rejected || !groupEdit->text().trimmed().isEmpty())
        return true;
    vcl::ShowMessage(LoadStr(msg::ErrGroupNameEmpty));
    return false;
}

void TWGroupName::FormClose()
{
    if (!FormCloseQuery(result()))
        throw win::SilentAbort(); // the query has said why
}
