#pragma once
// Small helpers the data layer shares: quoting names, running statements, error texts.
#include "platform/db/error.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace db {
class Field;
}

namespace db::detail {

// "name" with embedded quotes doubled, so any table or column name is taken literally.
QString QuoteName(const QString &name);

// The text of a failed statement: the database's own message.
QString ErrorText(const QSqlError &error);
// The error to throw for it, with the database's own code.
Error DatabaseError(const QSqlError &error);

// "insert into table (names) values (?, ...)" for the quoted table and column names; with no
// names, a row of the table's defaults.
QString InsertStatement(const QString &quotedTable, const QStringList &quotedNames);
// A field's value as the file stores it: Null stays Null, a boolean is 1 or 0.
QVariant SqlValue(const Field &field, const QVariant &value);

// Prepares the statement or throws with the database's message.
void Prepare(QSqlQuery &query, const QString &sql);
// Executes a prepared statement or throws.
void Exec(QSqlQuery &query);
// Binds the values of the names (see ToPositional) from the map, by name without regard to case;
// a name missing from the map is bound as Null.
void BindNamed(QSqlQuery &query, const QStringList &names, const QVariantMap &params);

} // namespace db::detail

namespace db::detail {

// Statement text with ":name" parameters turned into "?" and the names in their order
// (a name used twice appears twice). Quoted text and names are left alone.
struct PositionalSql {
    QString text;
    QStringList names;
};
PositionalSql ToPositional(const QString &sql);

} // namespace db::detail
