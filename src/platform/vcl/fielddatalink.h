#pragma once
// What a data-aware control (edit, radio group, lookup combo) keeps of the data it shows: the
// data source, the field's name and the connections to the source. The connections go with the
// link; a destroyed source is forgotten.
#include "platform/db/datasource.h"
#include <QList>
#include <QMetaObject>
#include <functional>

namespace vcl {

class FieldDataLink {
public:
    // `changed` runs after each notification of the source after which the control may show
    // something else: another data set, opened or closed, other rows, another current row, another
    // state, a changed row (with the field when only that one changed, else null), and after the
    // source is destroyed (null). The connections are made in the control's thread and context.
    FieldDataLink(QObject *control, std::function<void(db::Field *changed)> changed);
    ~FieldDataLink();
    FieldDataLink(const FieldDataLink &) = delete;
    FieldDataLink &operator=(const FieldDataLink &) = delete;

    db::DataSource *DataSource() const { return source_; }
    void SetDataSource(db::DataSource *source);
    // Another connection to the present source, dropped with the others.
    void Add(const QMetaObject::Connection &connection) { connections_ << connection; }

    const QString &FieldName() const { return fieldName_; }
    void SetFieldName(const QString &fieldName) { fieldName_ = fieldName; }
    // The named field of the source's data set while that is open; null otherwise.
    db::Field *Field() const;

private:
    void Disconnect();

    QObject *control_;
    std::function<void(db::Field *)> changed_;
    db::DataSource *source_ = nullptr;
    QList<QMetaObject::Connection> connections_;
    QString fieldName_;
};

} // namespace vcl
