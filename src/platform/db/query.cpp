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

} // namespace db
