/*
 * Opens and closes one SQLite file through a Qt connection with a name of its own, and runs
 * statements and transactions on it. Open probes the file, marks the connection as open and then
 * lets the AfterConnect hook refuse it. Close works in the opposite direction: first the
 * registered data sets, then their statements, then the Qt connection. The flags connected_ and
 * inTransaction_ decide which calls are allowed. Transaction wraps these calls for a scope, so
 * that nested groups join the outermost one.
 */
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/sqlhelpers.h"
#include "platform/win/sysutils.h"
#include <QFileInfo>
#include <QSqlQuery>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <optional>

namespace db {

namespace {
QString NextQtName()
{
    // Qt keeps its connections in one table by name, and adding a name again replaces the earlier
    // one. The counter keeps two Connection objects apart even when they share name_.
    static std::atomic<int> counter{0};
    return QStringLiteral("kortelo-db-%1").arg(++counter);
}
} // namespace

Connection::Connection(QString name) : name_(std::move(name)), qtName_(NextQtName()) {}

Connection::~Connection()
{
    // Close runs code of the data sets, which can throw, and an exception must not leave a
    // destructor.
    win::IgnoreFailure<win::AnyFailure>("a connection going away is closed as far as it can be", [this] { Close(); });
    // Data sets can outlive the connection. Without this their destructors would call Unregister
    // on an object that is gone; now GetConnection raises an error instead.
    for (DataSet *dataSet : dataSets_)
        dataSet->connection_ = nullptr;
}

void Connection::SetDatabaseName(const QString &path)
{
    if (connected_)
        throw Error(QStringLiteral("Cannot change the file of the open connection %1").arg(name_));
    databaseName_ = path;
}

void Connection::SetMode(Mode mode)
{
    if (connected_)
        throw Error(QStringLiteral("Cannot change the mode of the open connection %1").arg(name_));
    mode_ = mode;
}

void Connection::Open()
{
    if (connected_)
        return;
    if (databaseName_.isEmpty())
        throw Error(QStringLiteral("No database file is set for %1").arg(name_));
    const QFileInfo info(databaseName_);
    if (!info.isFile())
        throw Error(QStringLiteral("Could not find file '%1'.").arg(databaseName_));

    // A URI with an explicit mode: SQLite then refuses to create a missing file.
    const bool readOnly = mode_ == Mode::Read;
    const QString uri = QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded)
        + (readOnly ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=rw"));
    // Declared outside the block because removeDatabase wants no QSqlDatabase or QSqlQuery of that
    // name alive. The error is carried out and thrown once both are destroyed.
    std::optional<Error> failure;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), qtName_);
        // QSQLITE_OPEN_URI makes SQLite take the name as a URI, without which the mode in it would
        // have no effect.
        database.setConnectOptions(readOnly ? QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY")
                                            : QStringLiteral("QSQLITE_OPEN_URI"));
        database.setDatabaseName(uri);
        if (!database.open()) {
            failure = detail::DatabaseError(database.lastError());
        } else {
            // A file that is not a database opens, and fails at its first read.
            QSqlQuery probe(database);
            if (!probe.exec(QStringLiteral("select count(*) from sqlite_master")))
                failure = detail::DatabaseError(probe.lastError());
        }
        if (failure)
            database.close();
    }
    if (failure) {
        QSqlDatabase::removeDatabase(qtName_);
        throw *failure;
    }
    // Set before the hook runs, so the hook can use Execute and the other methods that check it.
    connected_ = true;
    if (!AfterConnect)
        return;
    try {
        AfterConnect(*this);
    } catch (...) {
        // The file failed the module's own checks: no half-connected file stays open.
        Close();
        throw;
    }
}

void Connection::Close()
{
    if (!connected_)
        return;
    // Pending edits are dropped, not posted; details (made after their masters) close first.
    const std::vector<DataSet *> dataSets(dataSets_.rbegin(), dataSets_.rend());
    for (DataSet *dataSet : dataSets)
        dataSet->Close();
    // A second pass over all of them: DataSet::Close returns early for a data set that is not
    // active, but that one may still hold prepared statements.
    for (DataSet *dataSet : dataSets)
        dataSet->ReleaseStatements();
    {
        // The false keeps Qt from opening the connection just to hand it out. The block ends the
        // handle's life before removeDatabase below.
        QSqlDatabase database = QSqlDatabase::database(qtName_, false);
        if (inTransaction_)
            database.rollback();
        database.close();
    }
    inTransaction_ = false;
    QSqlDatabase::removeDatabase(qtName_);
    connected_ = false;
}

QSqlDatabase Connection::Database() const
{
    CheckConnected();
    return QSqlDatabase::database(qtName_, false);
}

void Connection::CheckConnected() const
{
    if (!connected_)
        throw Error(QStringLiteral("The connection %1 is not open").arg(name_));
}

void Connection::BeginTrans()
{
    CheckConnected();
    if (inTransaction_)
        throw Error(QStringLiteral("A transaction is already running on %1").arg(name_));
    QSqlDatabase database = Database();
    if (!database.transaction())
        throw detail::DatabaseError(database.lastError());
    inTransaction_ = true;
}

void Connection::CommitTrans()
{
    CheckConnected();
    if (!inTransaction_)
        throw Error(QStringLiteral("No transaction is running on %1").arg(name_));
    QSqlDatabase database = Database();
    if (!database.commit())
        throw detail::DatabaseError(database.lastError());
    // Reached only after a successful commit. When the commit fails the flag stays set, so the
    // caller can still roll back.
    inTransaction_ = false;
}

void Connection::RollbackTrans()
{
    CheckConnected();
    if (!inTransaction_)
        throw Error(QStringLiteral("No transaction is running on %1").arg(name_));
    QSqlDatabase database = Database();
    const bool done = database.rollback();
    // Cleared whether or not the rollback worked, and before the error is thrown; otherwise
    // BeginTrans would refuse every later transaction.
    inTransaction_ = false;
    if (!done)
        throw detail::DatabaseError(database.lastError());
    // The edits still pending belong to the work undone: all of them go before any data set is
    // read again, as reading a master again would post its details' pending rows, outside the
    // transaction. Then the buffers show what the file holds.
    const std::vector<DataSet *> dataSets = dataSets_;
    for (DataSet *dataSet : dataSets)
        if (dataSet->Active())
            dataSet->CancelEdits();
    for (DataSet *dataSet : dataSets)
        if (dataSet->Active())
            dataSet->Refresh();
}

int Connection::Execute(const QString &sql, const QVariantMap &params)
{
    const detail::PositionalSql statement = detail::ToPositional(sql);
    QSqlQuery query(Database());
    detail::Prepare(query, statement.text);
    detail::BindNamed(query, statement.names, params);
    detail::Exec(query);
    const int rows = query.numRowsAffected();
    query.finish();
    return rows;
}

QStringList Connection::GetTableNames() const
{
    QSqlQuery query(Database());
    // An underscore matches any character in LIKE, so it is escaped: sqlite_sequence is left out,
    // while a table named sqlitedata stays in the list.
    detail::Prepare(query, QStringLiteral("select name from sqlite_master where type in ('table', 'view') "
                                          "and name not like 'sqlite!_%' escape '!' order by name"));
    detail::Exec(query);
    QStringList names;
    while (query.next())
        names << query.value(0).toString();
    return names;
}

QStringList Connection::GetFieldNames(const QString &table) const
{
    QSqlQuery query(Database());
    detail::Prepare(query, QStringLiteral("select name from pragma_table_info(%1) order by cid").arg(detail::Parameter(0)));
    detail::Bind(query, 0, table);
    detail::Exec(query);
    QStringList names;
    while (query.next())
        names << query.value(0).toString();
    return names;
}

void Connection::Register(DataSet *dataSet)
{
    dataSets_.push_back(dataSet);
}

void Connection::Unregister(DataSet *dataSet)
{
    dataSets_.erase(std::remove(dataSets_.begin(), dataSets_.end(), dataSet), dataSets_.end());
}

Transaction::Transaction(Connection &connection) : connection_(connection)
{
    // Only the object that started the transaction owns it. For an inner group Commit and the
    // destructor do nothing, so when it fails its writes go only if the outer group rolls back
    // too.
    if (!connection_.InTransaction()) {
        connection_.BeginTrans();
        owner_ = true;
    }
}

Transaction::~Transaction()
{
    if (!owner_)
        return;
    win::IgnoreFailure<win::AnyFailure>("work that cannot be rolled back is lost with its connection", [this] {
        // The connection may have been closed or rolled back within the scope, and RollbackTrans
        // would throw then.
        if (connection_.Connected() && connection_.InTransaction())
            connection_.RollbackTrans();
    });
}

void Transaction::Commit()
{
    if (!owner_)
        return;
    connection_.CommitTrans();
    // Given up only after the commit succeeded: if CommitTrans throws, the destructor still rolls
    // back.
    owner_ = false;
}

} // namespace db
