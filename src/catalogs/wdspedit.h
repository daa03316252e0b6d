#pragma once
// The sheet materials editor: a grid on the sheets table with the Cutting3 name as a drop-down,
// a navigator with insert and delete, and Ok.
#include "settings/htmlform.h"

class QPushButton;

namespace vcl {
class DBGrid;
class DBNavigator;
} // namespace vcl

class TWDSPEdit : public THtmlForm {
    Q_OBJECT
public:
    explicit TWDSPEdit(QWidget *parent = nullptr);

    vcl::DBGrid *DBGrid1;
    QWidget *Panel1;
    vcl::DBNavigator *DBNavigator1;
    QPushButton *Button1; // "Ok"

    void FormShow() override;
    // Posts the pending edit (an untouched new row is dropped) and closes the Cutting3 names; the
    // sheets table stays open. Throws when the post is refused; the window then stays open.
    void FormClose() override;
};

// Made at program start (vcl::MadeOnFirstUse when the program has not made it).
extern TWDSPEdit *WDSPEdit;
