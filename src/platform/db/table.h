#pragma once
// A table of the database as a data set: every row (or, as the detail of a master-detail link,
// the rows of the master's current row), editable unless made read-only.
#include "platform/db/dataset.h"

namespace db {

class Table : public DataSet {
public:
    // The data set takes the table's name, as the program's components do.
    Table(Connection &connection, const QString &tableName);
    Table(Connection &connection, const QString &name, const QString &tableName);
    ~Table() override;

    const QString &TableName() const { return tableName_; }
    void SetTableName(const QString &tableName);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    bool CanModify() const override { return !readOnly_; }

    // Shows only the rows whose detailField equals masterField of the master's current row
    // (none while the master is closed, empty or on a row without that value); a new row gets
    // that value before OnNewRecord. The master's moves, posts and deletes are followed.
    void SetMasterLink(DataSet &master, const QString &detailField, const QString &masterField);
    void ClearMasterLink();
    DataSet *Master() const { return master_; }

protected:
    bool SelectStatement(QString &sql, QVariantList &params) const override;
    bool SelectsRowIds() const override { return true; }
    std::vector<ColumnInfo> Columns() const override;
    void WriteInsert(Row &row) override;
    void WriteUpdate(Row &row, const std::vector<char> &changed) override;
    void WriteDelete(const Row &row) override;
    void MasterChanged() override;
    void ForgetMaster() override;
    void InitNewRecord() override;

private:
    // The columns an insert writes and its statement, made once for each choice: Null values of
    // columns with a default are left to the file, which fills them.
    struct InsertColumns {
        std::vector<char> written; // by field index: 1 for a column the statement writes
        QString sql;
        std::vector<int> fields; // the fields written, in the statement's order
        std::vector<std::pair<int, QVariant>> defaults; // fields the file fills with a plain value
        bool reread = false; // a default that is no plain value: the row is read back
    };
    const InsertColumns &InsertColumnsFor(const Row &row);
    QVariant MasterKey() const;

    QString tableName_;
    bool readOnly_ = false;
    DataSet *master_ = nullptr;
    QString detailField_;
    QString masterField_;
    mutable QVariant loadedKey_;
    mutable std::vector<InsertColumns> insertColumns_; // made anew when the columns are read
    std::vector<char> written_;
};

} // namespace db
