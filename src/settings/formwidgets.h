#pragma once
// Widgets the windows build alike. Each gets its component name, by which the language files
// and the tests find it.
#include <QString>

class QDialog;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

QLabel *NamedLabel(const QString &name, const QString &text, QWidget *parent);

// "Ok", the default button, and "Cancel" at the right of a row; they close the dialog accepted
// and rejected. Cancel takes no Return even when it has the focus: Return is always Ok.
struct OkCancelRow {
    QPushButton *ok;
    QPushButton *cancel;
    QHBoxLayout *layout;
};
// The buttons' parent is `parent`, else the dialog.
OkCancelRow MakeOkCancelRow(QDialog &dialog, const char *okName, const char *cancelName, QWidget *parent = nullptr);
