#pragma once
// The data-aware lookup combo box: lists the rows of one data set (the list source: its key field
// and the field shown) and writes the chosen row's key into a field of another data set (the data
// source), which may sit on another connection. It shows the list row whose key the field holds,
// and nothing when no row has it.
#include "platform/db/datasource.h"
#include <QComboBox>

namespace vcl {

class DBLookupComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DBLookupComboBox(QWidget *parent = nullptr);
    ~DBLookupComboBox() override;

    void SetDataSource(db::DataSource *source);
    void SetDataField(const QString &fieldName);
    void SetListSource(db::DataSource *source);
    void SetKeyField(const QString &fieldName);
    void SetListField(const QString &fieldName);
    db::DataSource *DataSource() const { return source_; }
    const QString &DataField() const { return dataField_; }

    // The field the key goes into, when its data set is open and has it.
    db::Field *Field() const;
    // The key of the row shown; Null when none.
    QVariant KeyValue() const;
    // Chooses the list row with this key as a user's pick does; false when the pick was refused
    // (shown) or no row has the key.
    bool SelectKey(const QVariant &key);

private:
    void Connect(db::DataSource *source, QList<QMetaObject::Connection> &connections, void (DBLookupComboBox::*update)());
    void RefillList();
    void ShowValue();
    void Choose(int index);

    db::DataSource *source_ = nullptr;
    db::DataSource *listSource_ = nullptr;
    QList<QMetaObject::Connection> sourceConnections_;
    QList<QMetaObject::Connection> listConnections_;
    QString dataField_;
    QString keyField_;
    QString listField_;
    bool showing_ = false;
};

} // namespace vcl
