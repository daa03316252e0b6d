// Stores 5,000 detail rows of one article and reads them back, once through the data layer (with
// the details' fields, lookups and rule events as the program declares them) and once with plain
// prepared statements, each in one transaction, and prints both times.
// Usage: bench_db_bulk [rows] [rounds]
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using db::FieldType;

namespace {

const char *const kIntegerColumns[] = {"FNum",      "FAmount",   "Fh",        "Ftip",      "FPovorot",
                                       "FRotated",  "FPokr0",    "FPokr1",    "FPokr2",    "FPokr3",
                                       "FPokr4",    "FPokrLen0", "FPokrLen1", "FPokrLen2", "FPokrLen3",
                                       "FPokrLen4", "FDSP",      "FCadNum"};

int IntegerValue(int row, int column)
{
    return (row * 7 + column * 13) % 5 + 1;
}

void Declare(db::Table &details, db::Table &bands, db::Table &sheets)
{
    details.AddField("FKey", FieldType::AutoInc);
    details.AddField("FUnits", FieldType::Integer);
    details.AddField("Fx", FieldType::Float);
    details.AddField("Fy", FieldType::Float);
    details.AddField("FLayer", FieldType::String, 50);
    details.AddField("FGroupName", FieldType::String, 100);
    details.AddField("FType", FieldType::String, 50);
    for (const char *name : kIntegerColumns)
        details.AddField(name, QLatin1String(name) == QLatin1String("FPokr0") ? FieldType::SmallInt : FieldType::Integer);
    for (int edge = 0; edge <= 4; ++edge) {
        details.AddLookupField(QStringLiteral("Pokr%1Name").arg(edge), FieldType::String, QStringLiteral("FPokr%1").arg(edge),
                               bands, "FKey", "FName", 50);
        details.AddLookupField(QStringLiteral("Pokr%1Col").arg(edge), FieldType::Integer, QStringLiteral("FPokr%1").arg(edge),
                               bands, "FKey", "FCadColor");
    }
    details.AddLookupField("DSPName", FieldType::String, "FDSP", sheets, "FKey", "FName", 50);
    details.SetIndexFieldNames("FUnits;FNum");
}

struct Times {
    double write = 0;
    double read = 0;
};

Times ThroughTheLayer(db::Connection &base, db::Table &units, db::Table &details, int rows)
{
    // Rules as the program hooks them, switched off by the bulk flag.
    bool bulk = true;
    int checks = 0;
    details.BeforeInsert = [&](db::DataSet &) { checks += bulk ? 0 : 1; };
    details.AfterInsert = [&](db::DataSet &) { checks += bulk ? 0 : 1; };
    details.BeforePost = [&](db::DataSet &) { checks += bulk ? 0 : 1; };

    units.Append();
    units.FieldByName("FName").SetAsString("bench");
    units.Post();

    QElapsedTimer timer;
    timer.start();
    {
        db::Transaction transaction(base);
        while (details.RecordCount() > 0)
            details.Delete();
        db::Field &fx = details.FieldByName("Fx");
        db::Field &fy = details.FieldByName("Fy");
        db::Field &layer = details.FieldByName("FLayer");
        db::Field &group = details.FieldByName("FGroupName");
        db::Field &type = details.FieldByName("FType");
        for (int row = 0; row < rows; ++row) {
            details.Append();
            fx.SetAsFloat(300 + row % 500 + 0.5);
            fy.SetAsFloat(200 + row % 300);
            layer.SetAsString(QStringLiteral("0"));
            group.SetAsString(QStringLiteral("Group %1").arg(row % 10));
            type.SetAsString(QStringLiteral("Shelf"));
            for (int column = 0; column < int(std::size(kIntegerColumns)); ++column)
                details.FieldByName(kIntegerColumns[column]).SetAsInteger(IntegerValue(row, column));
            details.Post();
        }
        transaction.Commit();
    }
    Times times;
    times.write = timer.nsecsElapsed() / 1e6;

    timer.restart();
    details.Close();
    details.Open();
    double sum = 0;
    for (details.First(); !details.Eof(); details.Next())
        for (db::Field *field : details.Fields())
            sum += field->DataType() == FieldType::String ? field->AsString().size() : field->AsFloat();
    times.read = timer.nsecsElapsed() / 1e6;
    if (details.RecordCount() != rows || sum <= 0 || checks != 0)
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

QString FreshCopy(const QString &folder, const QString &name)
{
    const QString target = QDir(folder).filePath(name);
    QFile::remove(target);
    QFile::copy(QStringLiteral(KORTELO_DATABASE_DIR "/") + name, target);
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 5000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    QTemporaryDir dir;

    std::vector<Times> layer, plain;
    for (int round = 0; round < rounds; ++round) {
        const QString basePath = FreshCopy(dir.path(), "kortelo_base.mdb");
        const QString facesPath = FreshCopy(dir.path(), "faces.mdb");
        db::Connection faces("FaceConnect");
        faces.SetDatabaseName(facesPath);
        faces.Open();
        db::Connection base("ADOConnect");
        base.SetDatabaseName(basePath);
        base.Open();
        base.Execute("alter table TDetails add FGroupName varchar(100)");
        base.Execute("alter table TDetails add FCadNum integer default 0");

        db::Table bands(faces, "TFaces");
        db::Table sheets(faces, "TDSP");
        db::Table units(base, "TUnits");
        db::Table details(base, "TDetails");
        Declare(details, bands, sheets);
        details.SetMasterLink(units, "FUnits", "FKey");
        units.Open();
        details.Open();
        // Alternate which goes first, so neither always finds a warm file.
        if (round % 2 == 0) {
            layer.push_back(ThroughTheLayer(base, units, details, rows));
            plain.push_back(WithPlainStatements(base.Database(), rows));
        } else {
            plain.push_back(WithPlainStatements(base.Database(), rows));
            layer.push_back(ThroughTheLayer(base, units, details, rows));
        }
    }

    const auto median = [](std::vector<Times> times, double Times::*part) {
        std::vector<double> values;
        for (const Times &t : times)
            values.push_back(t.*part);
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    std::printf("%d detail rows of one article, median of %d rounds, one transaction each\n", rows, rounds);
    std::printf("%-28s %12s %12s %8s\n", "", "layer (ms)", "plain (ms)", "ratio");
    const double layerWrite = median(layer, &Times::write), plainWrite = median(plain, &Times::write);
    const double layerRead = median(layer, &Times::read), plainRead = median(plain, &Times::read);
    std::printf("%-28s %12.1f %12.1f %8.2f\n", "store (delete + insert)", layerWrite, plainWrite, layerWrite / plainWrite);
    std::printf("%-28s %12.1f %12.1f %8.2f\n", "read back (every field)", layerRead, plainRead, layerRead / plainRead);
    return 0;
}
