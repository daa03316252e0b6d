/*
 * Builds the language dialog and translates between list positions and locale identifiers.
 * FormShow preselects the language in use, and GetSelectedLCID reads the choice back. The dialog
 * itself changes no language; its caller acts on the result.
 */
#include "settings/wlanguage.h"

#include "platform/vcl/forms.h"
#include "settings/language.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TWLanguage *WLanguage = nullptr;

TWLanguage::TWLanguage(QWidget *parent) : vcl::TForm(parent)
{
    setObjectName(QStringLiteral("WLanguage"));
    setWindowTitle(QStringLiteral("Language"));

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // The order matters: IndexToLCID takes position 1 as Russian.
    ComboBox1->addItems({QStringLiteral("English"), QStringLiteral("Русский")});
    ComboBox1->setMinimumWidth(180);

    Button1 = new QPushButton(QStringLiteral("Ok"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ComboBox1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize); // a fixed dialog border

    LoadLanguageLayout(*this);
}

void TWLanguage::FormShow()
{
    const int language = CurrentLanguageId();
    // Searches from the last entry down and stops at 0 without testing it, so an unknown language
    // ends on English. With Russian in use it stops at once at 1.
    int position = ComboBox1->count() - 1;
    while (position >= 1 && IndexToLCID(position) != language)
        --position;
    ComboBox1->setCurrentIndex(position);

    adjustSize();
    vcl::CentreOn(*this, vcl::MainForm());
}

int TWLanguage::GetSelectedLCID() const { return IndexToLCID(ComboBox1->currentIndex()); }

// No selection, position -1, also gives English.
int TWLanguage::IndexToLCID(int position) { return position == 1 ? kLocaleRussian : kLocaleEnglish; }
