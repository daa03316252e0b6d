/*
 * Offers the line types as radio buttons and leaves the result in the group's position. Nothing
 * here sets or resets that position, so the caller's choice is what first appears, and after
 * Cancel the group may hold a position the caller must ignore.
 */
#include "catalogs/wlinetypesel.h"

#include "settings/language.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/radiogroup.h"
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TWLineTypeSel *WLineTypeSel = nullptr;

TWLineTypeSel::TWLineTypeSel(QWidget *parent) : THtmlForm(parent)
{
    setObjectName(QStringLiteral("WLineTypeSel"));
    setWindowTitle(tr("Choose line type"));

    RadioGroup1 = new vcl::RadioGroup(tr("Line types:"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    // The position is the line type code, from 0 for no line to 5 for the zigzag, so reordering
    // the items would change the meaning of stored codes.
    RadioGroup1->SetItems({tr("without line"), QStringLiteral("______________"), QStringLiteral("_ _ _ _ _ _ _ _"),
                           QStringLiteral("..............................."), QStringLiteral("_._._._._._._."),
                           QStringLiteral("\\/\\/\\/\\/\\/\\/\\/")});
    Button1 = new QPushButton(tr("Ok"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(tr("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(RadioGroup1);
    layout->addLayout(buttons);
    RadioGroup1->setMinimumWidth(200);
    layout->setSizeConstraint(QLayout::SetFixedSize); // a fixed dialog border, sized to its contents

    LoadLanguageLayout(*this);
}

void TWLineTypeSel::FormShow()
{
    // A window the caller has already moved keeps its place.
    if (!testAttribute(Qt::WA_Moved))
        vcl::CentreOnScreen(*this);
}
