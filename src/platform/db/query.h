#pragma once
// A query as a data set: rows of an SQL select with named parameters (":name"), read-only;
// ExecSQL runs a statement that returns no rows.
#include "platform/db/dataset.h"
#include <QStringList>
#include <QVariantMap>

namespace db {

class Query : public DataSet {
public:
    Query(Connection &connection, const QString &name, const QString &sql = {});

    const QString &SQL() const { return sql_; }
    // Closes the query and takes the new text; the parameters are those of the new text, Null.
    void SetSQL(const QString &sql);
    void SetSQL(const QStringList &lines); // joined by line breaks
    // The parameter names of the text, each once, in their order.
    const QStringList &ParamNames() const { return paramNames_; }
    void SetParam(const QString &name, const QVariant &value); // throws for a name not in the text
    QVariant Param(const QString &name) const;

    // Runs the text as a statement; returns the rows it changed.
    int ExecSQL();

protected:
    bool SelectStatement(QString &sql, QVariantList &params) const override;

private:
    QString CheckedName(const QString &name) const;

    QString sql_;
    QStringList paramNames_;
    QVariantMap params_;
};

} // namespace db
