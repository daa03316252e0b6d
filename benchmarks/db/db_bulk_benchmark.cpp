// Stores an article's list of 5,000 details and reads it back, each in one transaction: through
// the program's own store and load of the details list (its details module on the data module's
// details table, with its fields, lookups and rules), with Qt's prepared statements, and with
// SQLite's C API itself (one prepared statement, positional binds, sqlite3_step), the C API both
// on the very connection the program uses and on one of its own. Every stored column of the
// program's rows and of Qt's is compared with the C API's rows, and the loaded list with the
// stored one; a difference ends the run.
// Every store runs with the commit's disk sync (SQLite's default, synchronous=FULL) and without it
// (synchronous=OFF). Prints the best and the median time of each, and the ratios of the best and
// of the median to the C API on the same connection.
// Usage: bench_db_bulk [rows] [rounds]
#include "../support/orderdata.h"
#include "details/detlist.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/vcl/dialogs.h"
#include "platform/win/application.h"
#include "platform/win/sysutils.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <sqlite3.h>
#include <vector>

namespace {

const char *const kIntegerColumns[] = {"FNum",      "FAmount",   "Fh",        "Ftip",      "FPovorot",
                                       "FRotated",  "FPokr0",    "FPokr1",    "FPokr2",    "FPokr3",
                                       "FPokr4",    "FPokrLen0", "FPokrLen1", "FPokrLen2", "FPokrLen3",
                                       "FPokrLen4", "FDSP",      "FCadNum"};
constexpr int kIntegerCount = int(std::size(kIntegerColumns));

// The list an import leaves: numbered in order, turned and unturned details (FPovorot 1 to 3),
// bands and materials 1 to 3 (keys the shipped lists hold), banded lengths in whole millimetres
// but the cammed edge's, in halves the store rounds.
void FillList(tDan &list, int rows)
{
    for (int row = 0; row < rows; ++row) {
        auto det = std::make_unique<tDet>();
        det->FNum = det->FCadNum = row + 1;
        det->FAmount = row % 3 + 1;
        det->Fx = 300 + row % 500 + 0.5;
        det->Fy = 200 + row % 300;
        det->Fh = 16 + row % 3;
        det->Ftip = row % 3 + 1;
        det->FPovorot = row % 3 + 1;
        det->FRotated = row % 2 + 1;
        det->FLayer = QStringLiteral("0");
        det->FGroupName = QStringLiteral("Group %1").arg(row % 10);
        det->FType = QStringLiteral("Shelf");
        det->FDSP = (row * 7) % 3 + 1;
        for (std::size_t edge = 0; edge < 5; ++edge) {
            det->FPokr[edge] = int((row + edge) % 3) + 1;
            det->FPokrLen[edge] = edge == 4 ? row % 4 + 0.5 : (edge < 2 ? det->Fx - 0.5 : det->Fy);
        }
        list.FDets.push_back(std::move(det));
    }
    list.FUid = 4711;
}

// One detail row as the table holds it: what the C API and Qt's statements store. The band
// columns are the list's edges as the program's column values show them.
struct TableRow {
    std::array<int, kIntegerCount> integers{};
    double fx = 0, fy = 0;
    QByteArray layer, group, type; // UTF-8
};

std::vector<TableRow> TableRows(const tDan &list)
{
    std::vector<TableRow> rows;
    for (const auto &det : list.FDets) {
        TableRow row;
        // In the order of kIntegerColumns.
        row.integers = {det->FNum,
                        det->FAmount,
                        det->Fh,
                        det->Ftip,
                        det->FPovorot,
                        det->FRotated,
                        det->GetBand(0),
                        det->GetBand(1),
                        det->GetBand(2),
                        det->GetBand(3),
                        det->FPokr[4],
                        det->GetBandValue(0),
                        det->GetBandValue(1),
                        det->GetBandValue(2),
                        det->GetBandValue(3),
                        win::RoundToInt(det->FPokrLen[4]),
                        det->FDSP,
                        det->FCadNum};
        row.fx = det->Fx;
        row.fy = det->Fy;
        row.layer = det->FLayer.toUtf8();
        row.group = det->FGroupName.toUtf8();
        row.type = det->FType.toUtf8();
        rows.push_back(row);
    }
    return rows;
}

struct Times {
    double write = 0;
    double read = 0;
    qint64 unitKey = 0; // the article whose rows were stored
};

// The program's own store of the current article's list and its load of it: the article's rows
// read from the file (as when the article becomes current) and the list filled from them.
Times ThroughTheProgram(TDataBase &base, tDan &list, tDan &loaded)
{
    db::Table &details = base.TDetails;
    QElapsedTimer timer;
    timer.start();
    list.SaveToDatabase();
    Times times;
    times.write = timer.nsecsElapsed() / 1e6;

    timer.restart();
    details.Refresh();
    loaded.LoadFromDatabase();
    times.read = timer.nsecsElapsed() / 1e6;
    times.unitKey = base.TUnits.FieldByName(QStringLiteral("FKey")).AsInteger();
    return times;
}

void Check(bool ok, const QSqlQuery &query)
{
    if (!ok) {
        std::fprintf(stderr, "plain: %s\n", qPrintable(query.lastError().text()));
        std::exit(1);
    }
}

Times WithPlainStatements(QSqlDatabase database, const std::vector<TableRow> &rows)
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
        for (const TableRow &row : rows) {
            insert.bindValue(0, unitKey);
            insert.bindValue(1, row.fx);
            insert.bindValue(2, row.fy);
            insert.bindValue(3, QString::fromUtf8(row.layer));
            insert.bindValue(4, QString::fromUtf8(row.group));
            insert.bindValue(5, QString::fromUtf8(row.type));
            for (int column = 0; column < kIntegerCount; ++column)
                insert.bindValue(6 + column, row.integers[std::size_t(column)]);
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
    times.unitKey = unitKey;
    if (count != int(rows.size()) || sum <= 0)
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
Times WithTheCApi(sqlite3 *database, const std::vector<TableRow> &rows)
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
        for (const TableRow &row : rows) {
            sqlite3_bind_int64(insert, 1, unitKey);
            sqlite3_bind_double(insert, 2, row.fx);
            sqlite3_bind_double(insert, 3, row.fy);
            sqlite3_bind_text(insert, 4, row.layer.constData(), int(row.layer.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 5, row.group.constData(), int(row.group.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 6, row.type.constData(), int(row.type.size()), SQLITE_STATIC);
            for (int column = 0; column < kIntegerCount; ++column)
                sqlite3_bind_int(insert, 7 + column, row.integers[std::size_t(column)]);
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
    times.unitKey = unitKey;
    if (count != int(rows.size()) || sum <= 0)
        std::fprintf(stderr, "C API: unexpected result\n");
    return times;
}

// The same on a connection of its own to the file, set up as Qt's driver sets its own.
Times WithTheCApiAlone(const QString &path, const char *synchronous, const std::vector<TableRow> &rows)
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

// One stored value as SQLite gives it back: its type and its value in that type.
struct Cell {
    int type = SQLITE_NULL;
    sqlite3_int64 whole = 0;
    double real = 0;
    QByteArray text;
    bool operator==(const Cell &) const = default;
};

QByteArray CellText(const Cell &cell)
{
    switch (cell.type) {
    case SQLITE_INTEGER: return QByteArray::number(cell.whole);
    case SQLITE_FLOAT: return QByteArray::number(cell.real, 'g', QLocale::FloatingPointShortest) + " (real)";
    case SQLITE_NULL: return "Null";
    default: return "'" + cell.text + "'";
    }
}

// The article's rows in the order they were stored: every column but the row's key and the article's.
std::vector<std::vector<Cell>> StoredRows(sqlite3 *database, qint64 unitKey, std::vector<QByteArray> &names)
{
    sqlite3_stmt *select = PrepareC(database, "select * from TDetails where FUnits = ? order by FKey");
    sqlite3_bind_int64(select, 1, unitKey);
    names.clear();
    std::vector<int> columns;
    for (int i = 0; i < sqlite3_column_count(select); ++i) {
        const QByteArray name = sqlite3_column_name(select, i);
        if (name != "FKey" && name != "FUnits") {
            names.push_back(name);
            columns.push_back(i);
        }
    }
    std::vector<std::vector<Cell>> rows;
    int step;
    while ((step = sqlite3_step(select)) == SQLITE_ROW) {
        std::vector<Cell> row;
        for (int i : columns) {
            Cell cell;
            cell.type = sqlite3_column_type(select, i);
            if (cell.type == SQLITE_INTEGER)
                cell.whole = sqlite3_column_int64(select, i);
            else if (cell.type == SQLITE_FLOAT)
                cell.real = sqlite3_column_double(select, i);
            else if (cell.type != SQLITE_NULL)
                cell.text = QByteArray(reinterpret_cast<const char *>(sqlite3_column_blob(select, i)),
                                       sqlite3_column_bytes(select, i));
            row.push_back(cell);
        }
        rows.push_back(std::move(row));
    }
    if (step != SQLITE_DONE)
        Fail(database);
    sqlite3_finalize(select);
    return rows;
}

// Ends the run unless the article's rows hold in every column what the C API's rows hold.
void CompareWithTheCApi(sqlite3 *database, const char *what, qint64 unitKey, qint64 cApiUnitKey)
{
    std::vector<QByteArray> names;
    const auto rows = StoredRows(database, unitKey, names);
    const auto expected = StoredRows(database, cApiUnitKey, names);
    if (rows.size() != expected.size()) {
        std::fprintf(stderr, "%s: %zu rows stored, the C API %zu\n", what, rows.size(), expected.size());
        std::exit(1);
    }
    for (std::size_t row = 0; row < rows.size(); ++row)
        for (std::size_t column = 0; column < names.size(); ++column)
            if (!(rows[row][column] == expected[row][column])) {
                std::fprintf(stderr, "%s: row %zu, %s holds %s, the C API's %s\n", what, row + 1,
                             names[column].constData(), CellText(rows[row][column]).constData(),
                             CellText(expected[row][column]).constData());
                std::exit(1);
            }
}

// Every value of a detail, for comparing the loaded list with the stored one (numbers in as many
// digits as tell them apart).
QString DetailText(const tDet &det)
{
    constexpr int kExact = QLocale::FloatingPointShortest;
    QStringList values = {QString::number(det.FNum),
                          QString::number(det.FCadNum),
                          QString::number(det.FAmount),
                          QString::number(det.Fx, 'g', kExact),
                          QString::number(det.Fy, 'g', kExact),
                          QString::number(det.Fh),
                          QString::number(det.Ftip),
                          QString::number(det.FPovorot),
                          QString::number(det.FRotated),
                          det.FLayer,
                          det.FGroupName,
                          det.FType,
                          QString::number(det.FDSP),
                          QString::number(det.DSPCutNum)};
    for (std::size_t edge = 0; edge < 5; ++edge)
        values << QString::number(det.FPokr[edge]) << QString::number(det.FPokrLen[edge], 'g', kExact);
    return values.join(QLatin1Char('|'));
}

// Ends the run unless the loaded list is the stored one: band lengths in whole millimetres, the
// material's Cutting3 number looked up.
void CompareLoaded(const tDan &stored, const tDan &loaded, sqlite3 *faces)
{
    std::map<int, int> cutNumbers;
    sqlite3_stmt *select = PrepareC(faces, "select FKey, FCuttingNum from TDSP");
    while (sqlite3_step(select) == SQLITE_ROW)
        cutNumbers[sqlite3_column_int(select, 0)] = sqlite3_column_int(select, 1);
    sqlite3_finalize(select);
    const auto fail = [](const QString &what) {
        std::fprintf(stderr, "the program's load: %s\n", qPrintable(what));
        std::exit(1);
    };
    if (loaded.Count() != stored.Count() || loaded.FUid != stored.FUid || loaded.FMaxCadNum != stored.Count())
        fail(QStringLiteral("%1 details, id %2, highest drawing number %3")
                 .arg(loaded.Count())
                 .arg(loaded.FUid)
                 .arg(loaded.FMaxCadNum));
    for (int i = 0; i < stored.Count(); ++i) {
        tDet expected = stored.Det(i);
        expected.DSPCutNum = cutNumbers[expected.FDSP];
        for (double &length : expected.FPokrLen)
            length = win::RoundToInt(length);
        if (DetailText(loaded.Det(i)) != DetailText(expected))
            fail(QStringLiteral("detail %1 loaded as %2, stored as %3")
                     .arg(i + 1)
                     .arg(DetailText(loaded.Det(i)), DetailText(expected)));
    }
}

const char *const kSyncOn = "pragma synchronous = FULL";
const char *const kSyncOff = "pragma synchronous = OFF";

enum Way { Program, QtStatements, CApi, CApiAlone, WayCount };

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
            tDan list;
            FillList(list, rows);
            const std::vector<TableRow> tableRows = TableRows(list);
            sqlite3 *const handle = HandleOf(base.ADOConnect.Database());
            qint64 articles[WayCount] = {};
            // Turn which goes first, so none always finds a warm file.
            for (int turn = 0; turn < WayCount; ++turn) {
                const int way = (round * 2 + off + turn) % WayCount;
                Times t;
                tDan loaded;
                switch (way) {
                case Program: t = ThroughTheProgram(base, list, loaded); break;
                case QtStatements: t = WithPlainStatements(base.ADOConnect.Database(), tableRows); break;
                case CApi: t = WithTheCApi(handle, tableRows); break;
                default: t = WithTheCApiAlone(base.ADOConnect.DatabaseName(), synchronous, tableRows); break;
                }
                if (!dialogs->shown.isEmpty()) {
                    std::fprintf(stderr, "messages: %s\n",
                                 dialogs->Texts().join(QStringLiteral(" | ")).toUtf8().constData());
                    return 1;
                }
                if (way == Program)
                    CompareLoaded(list, loaded, HandleOf(FaceData->FaceConnect.Database()));
                store[off][way].push_back(t.write);
                read[way].push_back(t.read);
                articles[way] = t.unitKey;
            }
            CompareWithTheCApi(handle, "the program", articles[Program], articles[CApi]);
            CompareWithTheCApi(handle, "Qt", articles[QtStatements], articles[CApi]);
            CompareWithTheCApi(handle, "the C API on its own connection", articles[CApiAlone], articles[CApi]);
        }
    }

    // The machine is shared: the best round is the one least disturbed, the median the usual one.
    std::printf("%d detail rows of one article (the program's details table: %d fields, %d of them lookups), %d "
                "rounds, one transaction each; every stored column the same as the C API's; best (median) in ms; "
                "ratios of the best and of the median to the C API on the same connection\n",
                rows, fields, lookups, rounds);
    std::printf("%-26s %17s %17s %17s %17s %12s %12s\n", "", "program", "Qt", "C API", "C API own conn.",
                "program/C API", "Qt/C API");
    const auto line = [](const char *what, const std::vector<double> (&times)[WayCount]) {
        std::printf("%-26s", what);
        for (int way = 0; way < WayCount; ++way)
            std::printf(" %8.1f (%6.1f)", Best(times[way]), Median(times[way]));
        const auto ratio = [&](Way way) {
            return QStringLiteral("%1 (%2)")
                .arg(Best(times[way]) / Best(times[CApi]), 0, 'f', 2)
                .arg(Median(times[way]) / Median(times[CApi]), 0, 'f', 2);
        };
        std::printf(" %12s %12s\n", qPrintable(ratio(Program)), qPrintable(ratio(QtStatements)));
    };
    line("store, with the disk sync", store[0]);
    line("store, no disk sync", store[1]);
    line("read back (program: load)", read);
    return 0;
}
