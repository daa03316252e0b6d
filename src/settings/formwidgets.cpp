/*
 * Builds named labels and the button row that dialogs share. Widgets belong to their Qt parent,
 * while the row's layout is returned without one.
 */
#include "settings/formwidgets.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

QLabel *NamedLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

OkCancelRow MakeOkCancelRow(QDialog &dialog, const char *okName, const char *cancelName, QWidget *parent)
{
    if (!parent)
        parent = &dialog;
    auto *ok = new QPushButton(QStringLiteral("Ok"), parent);
    ok->setObjectName(QLatin1String(okName));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), parent);
    cancel->setObjectName(QLatin1String(cancelName));
    cancel->setAutoDefault(false);
    // Connected to the dialog itself, so the buttons close it even when they sit in a nested
    // parent.
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    // The caller must add this layout to one of its own, which then owns it.
    auto *layout = new QHBoxLayout;
    layout->addStretch(1);
    layout->addWidget(ok);
    layout->addWidget(cancel);
    return {ok, cancel, layout};
}
