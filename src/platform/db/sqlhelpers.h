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

// Our statements take their values by position: the place of value i is named Parameter(i)
// (":p0", ":p1", ...) and Bind fills it. Qt's SQLite driver hands SQLite named places anyway (it
// renames each "?" so), and Qt's binding by number makes that name anew for every value bound,
// which costs as much as SQLite's own insert of the row; a name made once costs a look-up.
QString Parameter(int position);
// "place0,place1,..." for count values.
QString ParameterList(int count);
void Bind(QSqlQuery &query, int position, const QVariant &value);
void BindAll(QSqlQuery &query, const QVariantList &values);

// "insert into table (names) values (places)" for the quoted table and column names; with no
// names, a row of the table's defaults.
QString InsertStatement(const QString &quotedTable, const QStringList &quotedNames);
// A field's value as the file stores it: Null stays Null, a boolean is 1 or 0.
QVariant SqlValue(const Field &field, const QVariant &value);

// A value's type and whether it is Null, as QVariant's typeId() and isNull() tell them, without
// their calls into Qt (Qt 6.4 answers both out of line): a value is asked at every read and every
// bind, and the calls cost as much as the rest of it.
inline int TypeOf(const QVariant &value)
{
    return value.data_ptr().typeId();
}
inline bool IsNull(const QVariant &value)
{
    const QVariant::DataPtr &data = value.data_ptr();
    if (data.is_null || !data.typeInterface())
        return true;
    return (data.type().flags() & QMetaType::IsPointer) && !data.get<void *>();
}

// Numbers as held in rows (whole numbers as int, reals as double, Booleans as bool), read without
// QVariant's general conversion, which costs more than the rest of reading a value.
inline qint64 Whole(const QVariant &value)
{
    switch (TypeOf(value)) {
    case QMetaType::Int:
        return value.value<int>();
    case QMetaType::LongLong:
        return value.value<qlonglong>();
    case QMetaType::Bool:
        return value.value<bool>() ? 1 : 0;
    default:
        return value.toLongLong();
    }
}
inline double Real(const QVariant &value)
{
    switch (TypeOf(value)) {
    case QMetaType::Double:
        return value.value<double>();
    case QMetaType::Int:
        return value.value<int>();
    case QMetaType::LongLong:
        return double(value.value<qlonglong>());
    default:
        return value.toDouble();
    }
}

// Prepares the statement or throws with the database's message.
void Prepare(QSqlQuery &query, const QString &sql);
// Executes a prepared statement or throws.
void Exec(QSqlQuery &query);
// Binds the values of the names (see ToPositional) from the map, by name without regard to case;
// a name missing from the map is bound as Null.
void BindNamed(QSqlQuery &query, const QStringList &names, const QVariantMap &params);

} // namespace db::detail

namespace db::detail {

// Statement text with ":name" parameters turned into our places by position (Parameter(i)) and
// the names in their order (a name used twice appears twice). Quoted text and names are left alone.
struct PositionalSql {
    QString text;
    QStringList names;
};
PositionalSql ToPositional(const QString &sql);

} // namespace db::detail
