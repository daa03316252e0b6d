// Stores 5,000 detail rows of one article and reads them back, each in one transaction: through
// the data layer on the program's own details table (its data module's fields, lookups and rules,
// stored as the program stores an article's list), with Qt's prepared statements, and with
// SQLite's C API itself (one prepared statement, positional binds, sqlite3_step), the C API both
// on the very connection the layer uses and on one of its own.
// Every store runs with the commit's disk sync (SQLite's default, synchronous=FULL) and without it
// (synchronous=OFF). Prints the best and the median time of each, and the ratios of the best and
// of the median to the C API on the same connection.
// Usage: bench_db_bulk [rows] [rounds]
#include "../support/orderdata.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/vcl/dialogs.h"
#include "platform/win/application.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

namespace {

const char *const kIntegerColumns[] = {"FNum",      "FAmount",   "Fh",        "Ftip",      "FPovorot",
                                       "FRotated",  "FPokr0",    "FPokr1",    "FPokr2",    "FPokr3",
                                       "FPokr4",    "FPokrLen0", "FPokrLen1", "FPokrLen2", "FPokrLen3",
                                       "FPokrLen4", "FDSP",      "FCadNum"};

// 1 to 3: every band and material key is one the shipped lists hold.
int IntegerValue(int row, int column)
{
    return (row * 7 + column * 13) % 3 + 1;
}

struct Times {
    double write = 0;
    double read = 0;
};

// As the program stores the current article's list: its rules on, switched off by the bulk flag,
// the article's rows deleted by a statement and the list appended row by row.
Times ThroughTheLayer(TDataBase &base, int rows)
{
    db::Table &units = base.TUnits;
    db::Table &details = base.TDetails;

    QElapsedTimer timer;
    timer.start();
    base.FBulkInsert = true;
    {
        const db::ControlsDisabled quiet(details);
        db::Transaction transaction(base.ADOConnect);
        base.ExecSQL.ExecSQL(QStringLiteral("delete from TDetails where FUnits=:FUnits"),
                             {{QStringLiteral("FUnits"), units.FieldByName(QStringLiteral("FKey")).AsInteger()}});
        details.Refresh();
        db::Field &fx = details.FieldByName(QStringLiteral("Fx"));
        db::Field &fy = details.FieldByName(QStringLiteral("Fy"));
        db::Field &layer = details.FieldByName(QStringLiteral("FLayer"));
        db::Field &group = details.FieldByName(QStringLiteral("FGroupName"));
        db::Field &type = details.FieldByName(QStringLiteral("FType"));
        // Names as the program writes them (literals, no conversion), looked up for each row as it does.
        QStringList integerNames;
        for (const char *name : kIntegerColumns)
            integerNames << QString::fromLatin1(name);
        for (int row = 0; row < rows; ++row) {
            details.Append();
            fx.SetAsFloat(300 + row % 500 + 0.5);
            fy.SetAsFloat(200 + row % 300);
            layer.SetAsString(QStringLiteral("0"));
            group.SetAsString(QStringLiteral("Group %1").arg(row % 10));
            type.SetAsString(QStringLiteral("Shelf"));
            for (int column = 0; column < int(std::size(kIntegerColumns)); ++column)
                details.FieldByName(integerNames[column]).SetAsInteger(IntegerValue(row, column));
            details.Post();
        }
        transaction.Commit();
    }
    base.FBulkInsert = false;
    Times times;
    times.write = timer.nsecsElapsed() / 1e6;

    timer.restart();
    details.Close();
    details.Open();
    double sum = 0;
    for (details.First(); !details.Eof(); details.Next())
        for (db::Field *field : details.Fields())
            sum += field->DataType() == db::FieldType::String ? field->AsString().size() : field->AsFloat();
    times.read = timer.nsecsElapsed() / 1e6;
    if (details.RecordCount() != rows || sum <= 0)
        std::fprintf(stderr, "layer: unexpected result\n");
    return times;
}

void Check(bool ok, const QSqlQuery &query)
{
    if (!ok) {
        std::fprintf(stderr, "plain: %s\n", qPrintable(query.lastError().text()));
        std::exit(1);
    }
}

Times WithPlainStatements(QSqlDatabase database, int rows)
{
    QSqlQuery unit(database);
    Check(unit.exec("insert into TUnits (FName) values ('plain')"), unit);
    const int unitKey = unit.lastInsertId().toInt();

    QStringList columns = {"FUnits", "Fx", "Fy", "FLayer", "FGroupName", "FType"};
    for (const char *name : kIntegerColumns)
        columns << name;
    QElapsedTimer timer;
    timer.start();
    {
        Check(database.transaction(), unit);
        QSqlQuery remove(database);
        Check(remove.prepare("delete from TDetails where FUnits = ?"), remove);
        remove.addBindValue(unitKey);
        Check(remove.exec(), remove);
        QSqlQuery insert(database);
        Check(insert.prepare(QStringLiteral("insert into TDetails (%1) values (%2)")
                                 .arg(columns.join(','), QStringList(columns.size(), "?").join(','))),
              insert);
        for (int row = 0; row < rows; ++row) {
            insert.bindValue(0, unitKey);
            insert.bindValue(1, 300 + row % 500 + 0.5);
            insert.bindValue(2, double(200 + row % 300));
            insert.bindValue(3, QStringLiteral("0"));
            insert.bindValue(4, QStringLiteral("Group %1").arg(row % 10));
            insert.bindValue(5, QStringLiteral("Shelf"));
            for (int column = 0; column < int(std::size(kIntegerColumns)); ++column)
                insert.bindValue(6 + column, IntegerValue(row, column));
            Check(insert.exec(), insert);
        }
        Check(database.commit(), unit);
    }
    Times times;
    times.write = timer.nsecsElapsed() / 1e6;

    timer.restart();
    QSqlQuery select(database);
    select.setForwardOnly(true);
    Check(select.prepare("select * from TDetails where FUnits = ? order by FNum"), select);
    select.addBindValue(unitKey);
    Check(select.exec(), select);
    double sum = 0;
    int count = 0;
    const int columnCount = select.record().count();
    while (select.next()) {
        for (int i = 0; i < columnCount; ++i) {
            const QVariant value = select.value(i);
            sum += value.typeId() == QMetaType::QString ? value.toString().size() : value.toDouble();
        }
        ++count;
    }
    times.read = timer.nsecsElapsed() / 1e6;
    if (count != rows || sum <= 0)
        std::fprintf(stderr, "plain: unexpected result\n");
    return times;
}

[[noreturn]] void Fail(sqlite3 *database)
{
    std::fprintf(stderr, "C API: %s\n", sqlite3_errmsg(database));
    std::exit(1);
}

void Run(sqlite3 *database, const char *sql)
{
    if (sqlite3_exec(database, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        Fail(database);
}

sqlite3_stmt *PrepareC(sqlite3 *database, const QByteArray &sql)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(database, sql.constData(), int(sql.size()), &statement, nullptr) != SQLITE_OK)
        Fail(database);
    return statement;
}

void StepDone(sqlite3 *database, sqlite3_stmt *statement)
{
    if (sqlite3_step(statement) != SQLITE_DONE)
        Fail(database);
    sqlite3_reset(statement);
}

// The handle of Qt's connection, which the layer's native statements use too.
sqlite3 *HandleOf(const QSqlDatabase &database)
{
    const QVariant handle = database.driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        std::fprintf(stderr, "not an SQLite connection\n");
        std::exit(1);
    }
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// The floor: the same rows through SQLite's own interface, on the given connection.
Times WithTheCApi(sqlite3 *database, int rows)
{
    Run(database, "insert into TUnits (FName) values ('C API')");
    const sqlite3_int64 unitKey = sqlite3_last_insert_rowid(database);

    QByteArray columns = "FUnits,Fx,Fy,FLayer,FGroupName,FType";
    QByteArray marks = "?,?,?,?,?,?";
    for (const char *name : kIntegerColumns) {
        columns += QByteArray(",") + name;
        marks += ",?";
    }
    QElapsedTimer timer;
    timer.start();
    {
        Run(database, "begin");
        sqlite3_stmt *remove = PrepareC(database, "delete from TDetails where FUnits = ?");
        sqlite3_bind_int64(remove, 1, unitKey);
        StepDone(database, remove);
        sqlite3_finalize(remove);
        sqlite3_stmt *insert = PrepareC(database, "insert into TDetails (" + columns + ") values (" + marks + ")");
        char group[32];
        for (int row = 0; row < rows; ++row) {
            sqlite3_bind_int64(insert, 1, unitKey);
            sqlite3_bind_double(insert, 2, 300 + row % 500 + 0.5);
            sqlite3_bind_double(insert, 3, double(200 + row % 300));
            sqlite3_bind_text(insert, 4, "0", -1, SQLITE_STATIC);
            const int groupSize = std::snprintf(group, sizeof group, "Group %d", row % 10);
            sqlite3_bind_text(insert, 5, group, groupSize, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 6, "Shelf", -1, SQLITE_STATIC);
            for (int column = 0; column < int(std::size(kIntegerColumns)); ++column)
                sqlite3_bind_int(insert, 7 + column, IntegerValue(row, column));
            StepDone(database, insert);
        }
        sqlite3_finalize(insert);
        Run(database, "commit");
    }
    Times times;
    times.write = timer.nsecsElapsed() / 1e6;

    timer.restart();
    sqlite3_stmt *select = PrepareC(database, "select * from TDetails where FUnits = ? order by FNum");
    sqlite3_bind_int64(select, 1, unitKey);
    double sum = 0;
    int count = 0;
    const int columnCount = sqlite3_column_count(select);
    int step;
    while ((step = sqlite3_step(select)) == SQLITE_ROW) {
        for (int i = 0; i < columnCount; ++i) {
            switch (sqlite3_column_type(select, i)) {
            case SQLITE_INTEGER:
                sum += double(sqlite3_column_int64(select, i));
                break;
            case SQLITE_FLOAT:
                sum += sqlite3_column_double(select, i);
                break;
            case SQLITE_TEXT:
                sqlite3_column_text(select, i);
                sum += sqlite3_column_bytes(select, i);
                break;
            default:
                break;
            }
        }
        ++count;
    }
    if (step != SQLITE_DONE)
        Fail(database);
    sqlite3_finalize(select);
    times.read = timer.nsecsElapsed() / 1e6;
    if (count != rows || sum <= 0)
        std::fprintf(stderr, "C API: unexpected result\n");
    return times;
}

// The same on a connection of its own to the file, set up as Qt's driver sets its own.
Times WithTheCApiAlone(const QString &path, const char *synchronous, int rows)
{
    sqlite3 *database = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &database, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        Fail(database);
    sqlite3_busy_timeout(database, 5000); // as Qt's driver sets it
    Run(database, synchronous);
    const Times times = WithTheCApi(database, rows);
    sqlite3_close(database);
    return times;
}

const char *const kSyncOn = "pragma synchronous = FULL";
const char *const kSyncOff = "pragma synchronous = OFF";

enum Way { Layer, QtStatements, CApi, CApiAlone, WayCount };

double Best(std::vector<double> values)
{
    return *std::min_element(values.begin(), values.end());
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    win::Application<QApplication> app(argc, argv); // the data modules' texts and messages are the window layer's
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 5000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    QTemporaryDir dir;
    vcl::ScopedDialogs dialogs;

    // [sync off][way]: store times; reads of both settings go together.
    std::vector<double> store[2][WayCount], read[WayCount];
    int fields = 0, lookups = 0;
    for (int round = 0; round < rounds; ++round) {
        for (int off = 0; off < 2; ++off) {
            const char *synchronous = off ? kSyncOff : kSyncOn;
            // The program's data modules with the shipped order current, holding one article without details.
            const bench::OrderData order(dir.path(), 0, 1);
            TDataBase &base = *DataBase;
            base.ADOConnect.Execute(QString::fromLatin1(synchronous));
            fields = base.TDetails.FieldCount();
            lookups = int(std::count_if(base.TDetails.Fields().begin(), base.TDetails.Fields().end(),
                                        [](const db::Field *f) { return f->Kind() == db::FieldKind::Lookup; }));
            // Turn which goes first, so none always finds a warm file.
            for (int turn = 0; turn < WayCount; ++turn) {
                const int way = (round * 2 + off + turn) % WayCount;
                Times t;
                switch (way) {
                case Layer: t = ThroughTheLayer(base, rows); break;
                case QtStatements: t = WithPlainStatements(base.ADOConnect.Database(), rows); break;
                case CApi: t = WithTheCApi(HandleOf(base.ADOConnect.Database()), rows); break;
                default: t = WithTheCApiAlone(base.ADOConnect.DatabaseName(), synchronous, rows); break;
                }
                store[off][way].push_back(t.write);
                read[way].push_back(t.read);
            }
        }
    }

    // The machine is shared: the best round is the one least disturbed, the median the usual one.
    std::printf("%d detail rows of one article (the program's details table: %d fields, %d of them lookups), %d "
                "rounds, one transaction each; best (median) in ms; ratios of the best and of the median to the C API "
                "on the same connection\n",
                rows, fields, lookups, rounds);
    std::printf("%-26s %17s %17s %17s %17s %12s %12s\n", "", "layer", "Qt", "C API", "C API own conn.",
                "layer/C API", "Qt/C API");
    const auto line = [](const char *what, const std::vector<double> (&times)[WayCount]) {
        std::printf("%-26s", what);
        for (int way = 0; way < WayCount; ++way)
            std::printf(" %8.1f (%6.1f)", Best(times[way]), Median(times[way]));
        const auto ratio = [&](Way way) {
            return QStringLiteral("%1 (%2)")
                .arg(Best(times[way]) / Best(times[CApi]), 0, 'f', 2)
                .arg(Median(times[way]) / Median(times[CApi]), 0, 'f', 2);
        };
        std::printf(" %12s %12s\n", qPrintable(ratio(Layer)), qPrintable(ratio(QtStatements)));
    };
    line("store, with the disk sync", store[0]);
    line("store, no disk sync", store[1]);
    line("read back (every field)", read);
    if (!dialogs->shown.isEmpty())
        std::printf("messages: %s\n", dialogs->Texts().join(QStringLiteral(" | ")).toUtf8().constData());
    return 0;
}
