#pragma once
// A connection to one database file (an SQLite file that keeps the program's .mdb name).
// It never creates a file: opening a missing one fails. Closing it closes every data set on it.
#include "platform/db/error.h"
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <vector>

namespace db {

class DataSet;

class Connection {
public:
    enum class Mode { ReadWrite, Read };

    explicit Connection(QString name);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    const QString &Name() const { return name_; }
    // Full path of the database file.
    const QString &DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const QString &path);
    Mode GetMode() const { return mode_; }
    void SetMode(Mode mode);

    // Opens the file and runs AfterConnect. A missing file or one that is not a database throws
    // and leaves the connection closed; so does an exception of AfterConnect, which passes
    // through after the connection was closed again (the hook's way of refusing the file).
    void Open();
    void Close();
    bool Connected() const { return connected_; }

    std::function<void(Connection &)> AfterConnect;

    void BeginTrans();
    void CommitTrans();
    // Also drops the pending edits of every open data set on the connection, then reads them
    // again, so they show what the file holds.
    void RollbackTrans();
    bool InTransaction() const { return inTransaction_; }

    // Runs one statement with named parameters (":name" in the text); returns the rows affected.
    int Execute(const QString &sql, const QVariantMap &params = {});
    QStringList GetTableNames() const;
    // Column names of a table or view, in their order; empty when there is no such table.
    QStringList GetFieldNames(const QString &table) const;

    // The Qt connection, for the data sets of this layer (and for comparisons in benchmarks).
    QSqlDatabase Database() const;

private:
    friend class DataSet;
    void Register(DataSet *dataSet);
    void Unregister(DataSet *dataSet);
    void CheckConnected() const;

    QString name_;
    QString qtName_;
    QString databaseName_;
    Mode mode_ = Mode::ReadWrite;
    bool connected_ = false;
    bool inTransaction_ = false;
    std::vector<DataSet *> dataSets_;
};

// Runs a group of related writes as one transaction: rolled back unless Commit is reached.
// Inside a transaction that is already running it does nothing, so groups nest.
class Transaction {
public:
    explicit Transaction(Connection &connection);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void Commit();

private:
    Connection &connection_;
    bool owner_ = false;
};

} // namespace db
