#pragma once
// The band picker: the bands of the faces query in a grid (editable, under the bands table's
// rules), "Edit bands" for the bands editor, Ok and Cancel. The caller puts its select into the
// query (the FieldList columns), shows the picker modally and reads the query's current row
// after Ok.
#include "settings/htmlform.h"

class QPushButton;

namespace vcl {
class DBGrid;
struct DrawCellArgs;
} // namespace vcl

class TWSelectFace : public THtmlForm {
    Q_OBJECT
public:
    explicit TWSelectFace(QWidget *parent = nullptr);

    QString FieldList; // the columns callers select from TFaces into the query

    vcl::DBGrid *DBGrid1;
    QPushButton *Button3; // "Edit bands"
    QPushButton *Button1; // "Ok"
    QPushButton *Button2; // "Cancel"

    void FormCreate();
    void FormShow() override;
    // Posts the grid's pending edit and puts the query back open or closed as it was found;
    // throws when the post is refused, and the picker then stays open with the row in edit.
    void FormClose() override;
    void DBGrid1DblClick();
    void DBGrid1DrawDataCell(const vcl::DrawCellArgs &cell);
    void Button3Click();

private:
    // The query writes its rows into the bands table, under that table's rules.
    void AttachBandRules();

    bool queryWasOpen_ = false;
};

// Made at program start (vcl::MadeOnFirstUse when the program has not made it).
extern TWSelectFace *WSelectFace;
