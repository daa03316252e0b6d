#pragma once
// A query as a data set: rows of an SQL select with named parameters (":name"), read-only unless
// given a table to write to; ExecSQL runs a statement that returns no rows.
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
    // Takes the text and these parameter values (each name must be in the text) and runs it.
    int ExecSQL(const QString &sql, const QVariantMap &params);

    // Makes the rows editable, as a query on one table is: posts and deletes go into that table,
    // each row found by the key field (a column of the select); a new row without a key takes the
    // one the table gives it. The data fields' names are the table's column names.
    void SetUpdateTable(const QString &tableName, const QString &keyField);
    bool CanModify() const override { return !updateTable_.isEmpty(); }

protected:
    bool SelectStatement(QString &sql, QVariantList &params) const override;
    void WriteInsert(Row &row) override;
    void WriteUpdate(Row &row, const std::vector<char> &changed) override;
    void WriteDelete(const Row &row) override;

private:
    QString CheckedName(const QString &name) const;

    QString sql_;
    QStringList paramNames_;
    QVariantMap params_;
    QString updateTable_;
    QString keyField_;
};

} // namespace db
