/*
 * Shows one field of the data source's current row in a line edit and carries typed text back to
 * it. Signals of the link and the source lead to ShowValue, which takes text, limits and enabled
 * state from the field. The first typed character leads to Typed, which puts the row into edit.
 * UpdateData writes the text, called by the source's updateRecord or, through WriteGuarded, by
 * Return and by the loss of focus. modified_ marks text not yet written; writing_ holds off
 * refreshes during the write.
 */
#include "platform/vcl/dbedit.h"
#include "platform/db/dataset.h"
#include "platform/vcl/guard.h"
#include "platform/win/sysutils.h"
#include "platform/win/userformat.h"
#include <QKeyEvent>

namespace vcl {

DBEdit::DBEdit(QWidget *parent)
    : QLineEdit(parent), link_(this, [this](db::Field *changed) {
          if (!changed || changed == Field())
              ShowValue();
      })
{
    connect(this, &QLineEdit::textEdited, this, [this] { Typed(); });
    connect(this, &QLineEdit::returnPressed, this, [this] { WriteGuarded(); });
}

void DBEdit::SetDataSource(db::DataSource *source)
{
    link_.SetDataSource(source);
    if (source) {
        link_.Add(connect(source, &db::DataSource::layoutChanged, this, [this] { ShowValue(); }));
        link_.Add(connect(source, &db::DataSource::updateRecord, this, [this] { UpdateData(); }));
    }
    ShowValue();
}

void DBEdit::SetDataField(const QString &fieldName)
{
    link_.SetFieldName(fieldName);
    ShowValue();
}

db::Field *DBEdit::Field() const
{
    return link_.Field();
}

void DBEdit::ShowValue()
{
    // Edit() in UpdateData can show the field again before text() is read there; without this test
    // the old value would replace the typed text.
    if (writing_)
        return;
    const db::Field *field = Field();
    modified_ = false;
    if (!field) {
        setText(QString());
        setEnabled(false);
        return;
    }
    setEnabled(true);
    setReadOnly(field->ReadOnly() || !field->Owner().CanModify() || field->Kind() != db::FieldKind::Data);
    setMaxLength(field->DataType() == db::FieldType::String && field->Size() > 0 ? field->Size() : 32767);
    if (hasFocus()) {
        const QVariant value = field->Value();
        // Edited without the display format, with the user's decimal separator.
        setText(value.isNull() ? QString()
                : field->DataType() == db::FieldType::Float
                    ? win::WithUserDecimalSeparator(win::FloatToStr(value.toDouble()))
                    : field->AsString());
    } else {
        setText(field->DisplayText());
    }
}

void DBEdit::Typed()
{
    db::Field *field = Field();
    if (!field)
        return;
    const QString typed = text();
    const int cursor = cursorPosition();
    if (!modified_) {
        // The row goes into edit at the first character; a refusal gives the old text back.
        if (!Guarded([field] { field->Owner().Edit(); })) {
            ShowValue();
            return;
        }
        setText(typed); // going into edit showed the field again
        setCursorPosition(cursor);
    }
    // Set last, because the refresh that Edit() causes goes through ShowValue, which clears the
    // flag.
    modified_ = true;
}

void DBEdit::UpdateData()
{
    db::Field *field = Field();
    if (!modified_ || !field)
        return;
    writing_ = true;
    try {
        field->Owner().Edit();
        field->SetAsString(text());
    } catch (...) {
        writing_ = false;
        throw;
    }
    writing_ = false;
    // Reached when the field took the text. After a throw modified_ stays set, so the text is
    // still pending and the next Return or loss of focus tries again.
    modified_ = false;
}

void DBEdit::WriteGuarded()
{
    if (writing_)
        return;
    if (!Guarded([this] { UpdateData(); })) {
        setFocus();
        selectAll();
    }
}

void DBEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (!modified_)
        ShowValue();
}

void DBEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // Another window taking the focus (a message box) is no leaving of the edit.
    if (modified_ && event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        WriteGuarded();
    // A written text gives way to the field's display text; a refused one is still modified and
    // stays as typed.
    if (!modified_)
        ShowValue();
}

void DBEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && modified_) {
        ShowValue();
        selectAll();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace vcl
