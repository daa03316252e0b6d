/*
 * Shows a dialog with a read-only text on top, a list of layers below it and one Ok button. The
 * constructor builds the widgets and leaves text and list empty; both are public members, so code
 * outside the class can fill them and read the list after the dialog closes. FormShow centres the
 * window.
 */
#include "cad/wlocklayers.h"

#include "settings/language.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TWLockLayers *WLockLayers = nullptr;

TWLockLayers::TWLockLayers(QWidget *parent) : THtmlForm(parent)
{
    setObjectName(QStringLiteral("WLockLayers"));
    setWindowTitle(tr("Locked layers"));
    resize(330, 320);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    // The viewport paints its own background, so it gets the role as well; otherwise the text
    // would stand on a white field.
    Memo1->setBackgroundRole(QPalette::Button);
    Memo1->viewport()->setBackgroundRole(QPalette::Button);
    Memo1->setFixedHeight(60);

    GroupBox1 = new QGroupBox(tr("Choose layers which can be unlocked:"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    CheckListBox1 = new QListWidget(GroupBox1);
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
    auto *groupLayout = new QVBoxLayout(GroupBox1);
    groupLayout->addWidget(CheckListBox1);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Button1 = new QPushButton(tr("Ok"), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    auto *panelLayout = new QHBoxLayout(Panel1);
    panelLayout->addStretch();
    panelLayout->addWidget(Button1);
    panelLayout->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Memo1);
    layout->addWidget(GroupBox1, 1);
    layout->addWidget(Panel1);

    // Comes last, when the widgets and their object names exist.
    LoadLanguageLayout(*this);
}

void TWLockLayers::FormShow()
{
    // Centred on the screen.
    if (const QScreen *screen = this->screen()) {
        // move() places the frame, not the inner area, so the centring uses the frame's rectangle,
        // title bar included.
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}
