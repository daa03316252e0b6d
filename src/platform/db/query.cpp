/*
 * Turns SQL text with named parameters into a data set and writes edited rows back to one table.
 * SetSQL collects the names and drops the old values; values set afterwards are kept by name and
 * laid out by place when the rows are selected. The write methods build their statements from the
 * data fields and find the row by the key field, so SetUpdateTable has to be called before any
 * edit.
 */
#include "platform/db/query.h"
#include "platform/db/connection.h"
#include "platform/db/sqlhelpers.h"
#include <QSqlQuery>

namespace db {

Query::Query(Connection &connection, const QString &name, const QString &sql) : DataSet(connection, name)
{
    SetSQL(sql);
}

void Query::SetSQL(const QString &sql)
{
    Close();
    sql_ = sql;
    paramNames_.clear();
    params_.clear();
    for (const QString &name : detail::ToPositional(sql).names) {
        // A name used twice counts once, whatever its case: ":id" and ":ID" give one parameter,
        // spelled as it first appears.
        bool known = false;
        for (const QString &have : paramNames_)
            known = known || have.compare(name, Qt::CaseInsensitive) == 0;
        if (!known)
            paramNames_ << name;
    }
}

void Query::SetSQL(const QStringList &lines)
{
    SetSQL(lines.join(QLatin1Char('\n')));
}

// Returns the spelling used in the text, so that values set as "ID" and read as "id" share one
// entry in params_.
QString Query::CheckedName(const QString &name) const
{
    for (const QString &have : paramNames_)
        if (have.compare(name, Qt::CaseInsensitive) == 0)
            return have;
    throw Error(QStringLiteral("%1: Parameter '%2' not found").arg(Name(), name));
}

void Query::SetParam(const QString &name, const QVariant &value)
{
    params_.insert(CheckedName(name), value);
}

QVariant Query::Param(const QString &name) const
{
    return params_.value(CheckedName(name));
}

bool Query::SelectStatement(QString &sql, QVariantList &params) const
{
    if (sql_.trimmed().isEmpty())
        throw Error(QStringLiteral("%1 has no SQL text").arg(Name()));
    const detail::PositionalSql statement = detail::ToPositional(sql_);
    sql = statement.text;
    // One value for each place, not each name: a parameter used twice is added twice. One that was
    // never set gives an invalid variant, which is Null.
    for (const QString &name : statement.names)
        params << params_.value(CheckedName(name));
    return true;
}

int Query::ExecSQL()
{
    if (sql_.trimmed().isEmpty())
        throw Error(QStringLiteral("%1 has no SQL text").arg(Name()));
    return GetConnection().Execute(sql_, params_);
}

int Query::ExecSQL(const QString &sql, const QVariantMap &params)
{
    // Must come before the values are set, as it clears them and fixes which names are accepted.
    SetSQL(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        SetParam(it.key(), it.value());
    return ExecSQL();
}

void Query::SetUpdateTable(const QString &tableName, const QString &keyField)
{
    updateTable_ = tableName;
    keyField_ = keyField;
}

void Query::WriteInsert(Row &row)
{
    CheckCanModify();
    const Field &key = FieldByName(keyField_);
    QStringList names;
    QVariantList values;
    for (Field *field : Fields()) {
        if (field->Kind() != FieldKind::Data || row.values[field->Index()].isNull())
            continue; // the table's defaults fill what the row leaves empty
        const QVariant &value = row.values[field->Index()];
        names << detail::QuoteName(field->FieldName());
        values << detail::SqlValue(*field, value);
    }
    QSqlQuery &query = Statement(detail::InsertStatement(detail::QuoteName(updateTable_), names));
    detail::BindAll(query, values);
    detail::Exec(query);
    // A key given by the caller is kept; an empty one is filled from the database, so that later
    // updates and deletes can find the row.
    if (row.values[key.Index()].isNull())
        row.values[key.Index()] = key.Convert(query.lastInsertId());
}

void Query::WriteUpdate(Row &row, const std::vector<char> &changed)
{
    CheckCanModify();
    const Field &key = FieldByName(keyField_);
    // The where clause uses the row's present key, so a changed key would look for a row that does
    // not exist yet.
    if (changed[key.Index()])
        throw Error(QStringLiteral("%1: the key field '%2' cannot be changed").arg(Name(), keyField_));
    QStringList sets;
    QVariantList values;
    for (Field *field : Fields()) {
        if (field->Kind() != FieldKind::Data || !changed[field->Index()])
            continue;
        // The number of values so far is the next free place, which keeps names and values in
        // step. With two changed columns they take :p0 and :p1, and the key takes :p2.
        sets << detail::QuoteName(field->FieldName()) + QStringLiteral(" = ") + detail::Parameter(int(values.size()));
        values << detail::SqlValue(*field, row.values[field->Index()]);
    }
    // An update with an empty set list is not valid SQL, so a row without changed data fields
    // sends nothing.
    if (sets.isEmpty())
        return;
    QSqlQuery &query = Statement(QStringLiteral("update %1 set %2 where %3 = %4")
                                     .arg(detail::QuoteName(updateTable_), sets.join(QLatin1Char(',')),
                                          detail::QuoteName(keyField_), detail::Parameter(int(values.size()))));
    values << row.values[key.Index()];
    detail::BindAll(query, values);
    detail::Exec(query);
    // No row had this key, so the edit would be lost without notice.
    if (query.numRowsAffected() == 0)
        throw Error(QStringLiteral("The row to update is no longer in table %1").arg(updateTable_));
}

// The number of deleted rows is not looked at: a row that is already gone counts as deleted.
void Query::WriteDelete(const Row &row)
{
    CheckCanModify();
    const Field &key = FieldByName(keyField_);
    QSqlQuery &query = Statement(QStringLiteral("delete from %1 where %2 = %3")
                                     .arg(detail::QuoteName(updateTable_), detail::QuoteName(keyField_),
                                          detail::Parameter(0)));
    detail::Bind(query, 0, row.values[key.Index()]);
    detail::Exec(query);
}

} // namespace db
