#pragma once
// The data-aware lookup combo box: lists the rows of one data set (the list source: its key field
// and the field shown) and writes the chosen row's key into a field of another data set (the data
// source), which may sit on another connection. It shows the list row whose key the field holds,
// and nothing when no row has it.
#include "platform/vcl/fielddatalink.h"
#include <QComboBox>

namespace vcl {

class DBLookupComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DBLookupComboBox(QWidget *parent = nullptr);

    void SetDataSource(db::DataSource *source);
    void SetDataField(const QString &fieldName);
    void SetListSource(db::DataSource *source);
    void SetKeyField(const QString &fieldName);
    void SetListField(const QString &fieldName);
    db::DataSource *DataSource() const { return link_.DataSource(); }
    const QString &DataField() const { return link_.FieldName(); }

    // The field the key goes into, when its data set is open and has it.
    db::Field *Field() const;
    // The key of the row shown; Null when none.
    QVariant KeyValue() const;
    // Chooses the list row with this key as a user's pick does; false when the pick was refused
    // (shown) or no row has the key.
    bool SelectKey(const QVariant &key);

private:
    void RefillList();
    void ShowValue();
    void Choose(int index);

    QString keyField_;
    QString listField_;
    bool showing_ = false;
    // Last: their connections go first.
    FieldDataLink link_;     // the field the key goes into
    FieldDataLink listLink_; // the rows listed (no field of its own)
};

} // namespace vcl
