#pragma once
// The data-aware edit: shows a field of the current row (its display text, or its plain text
// while focused), puts the row into edit at the first typed character and writes the text into
// the field when the edit is left, Return is pressed or the data set asks for pending edits.
// Escape gives back the field's text.
#include "platform/vcl/fielddatalink.h"
#include <QLineEdit>

namespace vcl {

class DBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DBEdit(QWidget *parent = nullptr);

    void SetDataSource(db::DataSource *source);
    void SetDataField(const QString &fieldName);
    db::Field *Field() const;

    // Writes typed text into the field; throws when the field refuses it.
    void UpdateData();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void ShowValue();
    void Typed();
    void WriteGuarded();

    bool modified_ = false;
    bool writing_ = false;
    FieldDataLink link_; // last: its connections go first
};

} // namespace vcl
