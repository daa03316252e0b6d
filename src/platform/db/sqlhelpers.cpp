/*
 * Holds the steps the data layer shares when it builds and runs SQL: quoting names, numbering
 * places, binding values and turning Qt's errors into db::Error. Statements use the places :p0,
 * :p1 and so on; Parameter and Bind must agree on these names, since Qt finds a place by its name.
 * ToPositional brings SQL with the caller's own names into that form, and BindNamed then fills the
 * places from a map.
 */
#include "platform/db/sqlhelpers.h"
#include "platform/db/field.h"
#include <vector>

namespace db {

bool Error::IsFileFailure() const
{
    // SQLite's primary result codes (the low byte of an extended one).
    enum : int { Perm = 3, Busy = 5, Locked = 6, ReadOnly = 8, IoErr = 10, Corrupt = 11, Full = 13, CantOpen = 14, NotADb = 26 };
    // The mask drops the detail of an extended code: 266 (a failed read) & 0xff is 10, IoErr.
    switch (resultCode_ & 0xff) {
    case Perm:
    case Busy:
    case Locked:
    case ReadOnly:
    case IoErr:
    case Corrupt:
    case Full:
    case CantOpen:
    case NotADb:
        return true;
    default:
        return false;
    }
}

} // namespace db

namespace db::detail {

QString QuoteName(const QString &name)
{
    QString quoted = name;
    // A quote inside a name is doubled, so that it does not end the name: a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

namespace {

// Names for the columns of any of our tables, made once.
const std::vector<QString> &KeptParameters()
{
    // A static local is filled on first use, by one thread even when several arrive together;
    // after that the names are only read.
    static const std::vector<QString> names = [] {
        std::vector<QString> made;
        for (int i = 0; i < 128; ++i)
            made.push_back(QStringLiteral(":p%1").arg(i));
        return made;
    }();
    return names;
}

} // namespace

QString Parameter(int position)
{
    const std::vector<QString> &kept = KeptParameters();
    // Places from 128 on have no kept name and get theirs built on each call.
    if (position >= 0 && position < int(kept.size()))
        return kept[std::size_t(position)];
    return QStringLiteral(":p%1").arg(position);
}

QString ParameterList(int count)
{
    QStringList places;
    for (int i = 0; i < count; ++i)
        places << Parameter(i);
    return places.join(QLatin1Char(','));
}

void Bind(QSqlQuery &query, int position, const QVariant &value)
{
    const std::vector<QString> &kept = KeptParameters();
    if (position >= 0 && position < int(kept.size()))
        query.bindValue(kept[std::size_t(position)], value);
    else
        query.bindValue(Parameter(position), value);
}

void BindAll(QSqlQuery &query, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        Bind(query, i, values.at(i));
}

QString InsertStatement(const QString &quotedTable, const QStringList &quotedNames)
{
    // SQL has no insert with an empty column list, so a row without values needs this form.
    if (quotedNames.isEmpty())
        return QStringLiteral("insert into %1 default values").arg(quotedTable);
    return QStringLiteral("insert into %1 (%2) values (%3)")
        .arg(quotedTable, quotedNames.join(QLatin1Char(',')), ParameterList(int(quotedNames.size())));
}

QVariant SqlValue(const Field &field, const QVariant &value)
{
    // Any null, whatever its type, goes on as an untyped one.
    if (value.isNull())
        return QVariant();
    if (field.DataType() == FieldType::Boolean)
        return value.toBool() ? 1 : 0;
    return value;
}

QString ErrorText(const QSqlError &error)
{
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.text();
    return text;
}

Error DatabaseError(const QSqlError &error)
{
    // Without a numeric code from the driver this gives 0, which IsFileFailure does not count as a
    // file failure.
    return Error(ErrorText(error), error.nativeErrorCode().toInt());
}

void Prepare(QSqlQuery &query, const QString &sql)
{
    if (!query.prepare(sql))
        throw DatabaseError(query.lastError());
}

void Exec(QSqlQuery &query)
{
    if (!query.exec()) {
        // The error is copied first; finish then ends the statement, so that it holds nothing open
        // after the throw.
        const Error error = DatabaseError(query.lastError());
        query.finish();
        throw error;
    }
}

void BindNamed(QSqlQuery &query, const QStringList &names, const QVariantMap &params)
{
    for (int i = 0; i < names.size(); ++i) {
        // A name missing from `params` stays invalid and is bound as Null. Entries of `params`
        // that the text does not use are ignored.
        QVariant value;
        for (auto it = params.cbegin(); it != params.cend(); ++it) {
            if (it.key().compare(names.at(i), Qt::CaseInsensitive) == 0) {
                value = it.value();
                break;
            }
        }
        Bind(query, i, value);
    }
}

} // namespace db::detail

namespace db::detail {

// Gives each use of a name its own place: "a = :id or b = :id" becomes "a = :p0 or b = :p1", with
// the names id, id. Repeats are kept on purpose, since the position in `names` is the number of
// the place.
PositionalSql ToPositional(const QString &sql)
{
    PositionalSql result;
    QChar quote;
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        // Inside quotes a colon is plain text. A doubled quote, as in 'it''s', closes and opens
        // again at once, which comes to the same.
        if (!quote.isNull()) {
            result.text += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            quote = c;
        } else if (c == QLatin1Char('[')) {
            // A bracketed name ends with a different character from the one that opened it.
            quote = QLatin1Char(']');
        } else if (c == QLatin1Char(':') && i + 1 < sql.size()
                   && (sql.at(i + 1).isLetter() || sql.at(i + 1) == QLatin1Char('_'))) {
            int end = i + 1;
            while (end < sql.size() && (sql.at(end).isLetterOrNumber() || sql.at(end) == QLatin1Char('_')))
                ++end;
            result.text += Parameter(int(result.names.size()));
            result.names << sql.mid(i + 1, end - i - 1);
            // The loop's own step then moves on to `end`, the first character after the name.
            i = end - 1;
            continue;
        }
        result.text += c;
    }
    return result;
}

} // namespace db::detail
