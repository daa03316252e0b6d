/*
 * Checks that a query refuses edits until it is given an update table and key, and then writes
 * edited, appended and deleted rows to that table. The test changes rows through the query and
 * compares the table, read separately, with the rows expected.
 */
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "support/databases.h"
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Reads through a query of its own, so it shows what reached the table, not what the tested query
// holds in memory.
QStringList Bands(db::Connection &connection)
{
    QStringList bands;
    QSqlQuery query(connection.Database());
    query.exec(QStringLiteral("select FKey, FName, FIsVisible from TFaces order by FKey"));
    while (query.next())
        bands << QStringLiteral("%1 %2 %3").arg(query.value(0).toInt()).arg(query.value(1).toString()).arg(query.value(2).toInt());
    return bands;
}

} // namespace

TEST(QueryUpdate, AQueryWithAnUpdateTableWritesItsRowsThere)
{
    QTemporaryDir dir;
    db::Connection faces(QStringLiteral("FaceConnect"));
    faces.SetDatabaseName(testsupport::CopyBuiltDatabase(QStringLiteral("faces.mdb"), dir.path()));
    faces.Open();
    db::Query query(faces, QStringLiteral("QFaces"), QStringLiteral("select FKey,FName,FHight from TFaces where FKey>3"));
    query.Open();
    EXPECT_THROW(query.Edit(), db::Error); // read-only until told where to write

    query.Close();
    query.SetUpdateTable(QStringLiteral("TFaces"), QStringLiteral("FKey"));
    query.Open();
    const QStringList before = Bands(faces);
    query.Edit();
    query.FieldByName(QStringLiteral("FName")).SetAsString(QStringLiteral("Oak 1mm"));
    query.Post();
    query.Append();
    query.FieldByName(QStringLiteral("FName")).SetAsString(QStringLiteral("Walnut"));
    query.Post();
    EXPECT_EQ(query.FieldByName(QStringLiteral("FKey")).AsInteger(), 6); // the table's new key
    query.First();
    query.Next();
    query.Delete();

    QStringList expected = before;
    // The keys run from 1, so index 3 is key 4, the row edited, and index 4 is key 5, the second
    // row of the query and the one deleted.
    expected[3] = QStringLiteral("4 Oak 1mm 0");
    expected.removeAt(4);
    expected << QStringLiteral("6 Walnut 0"); // columns the query leaves out take their defaults
    EXPECT_EQ(Bands(faces), expected);

    query.Edit();
    query.FieldByName(QStringLiteral("FKey")).SetAsInteger(9);
    EXPECT_THROW(query.Post(), db::Error);
}
