#pragma once
// "Choose parameter": the column value names a line template may hold, one per row, for the
// settings dialog's template edit. The names of codes 0 and 1 ("Not display", "Empty") are left
// out, so row r holds the name of code r + 2.
#include "platform/vcl/forms.h"

class QPushButton;
class QTableWidget;

class TWParamSelect : public vcl::TForm {
    Q_OBJECT
public:
    explicit TWParamSelect(QWidget *parent = nullptr);

    QTableWidget *StringGrid1 = nullptr;
    QPushButton *Button1 = nullptr; // "Cancel"
    QPushButton *Button2 = nullptr; // "Ok"

    // The name in the current row; empty when no row is current.
    QString CurrentName() const;

    void FormCreate();
    void FormResize();
    void StringGrid1DblClick();

protected:
    void resizeEvent(QResizeEvent *event) override;
};

// Lives as long as the settings dialog that made it.
extern TWParamSelect *WParamSelect;
