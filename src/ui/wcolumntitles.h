#pragma once
// The column headings dialog: one edit per visible column of a data-aware grid, holding the
// column field's display label. Ok writes the texts into the display labels (an empty one is
// refused); the program database module keeps them in columns.ini at shutdown.
#include "settings/htmlform.h"

#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QWidget;

namespace db {
class Field;
}
namespace vcl {
class DBGrid;
}

class TWColumnTitles : public THtmlForm {
    Q_OBJECT
public:
    explicit TWColumnTitles(QWidget *parent = nullptr);

    QScrollArea *ScrollBox = nullptr;
    QWidget *Panel1 = nullptr;
    QPushButton *Button2 = nullptr; // "Ok"
    QPushButton *Button1 = nullptr; // "Cancel"

    // Set by the caller before showing.
    vcl::DBGrid *Grid = nullptr;
    // One row per visible column, in column order; each row's field is Fields[k].
    QList<QLabel *> Labels;
    QList<QLineEdit *> Edits;
    QList<db::Field *> Fields;

    void FormShow();
    void BuildTitleEditors();
    // False (after the message, with the focus on that edit) while a heading is empty.
    bool FormCloseQuery();
    void ApplyTitles();

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
};
