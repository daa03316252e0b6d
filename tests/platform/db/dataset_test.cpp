/*
 * Exercises the data set layer on real SQLite database files, checking both what a data set shows
 * and what its file holds. Tests built on the fixture work on their own copies of two databases,
 * opened on separate connections in a temporary directory. A typical test drives a table or query
 * through edits, moves or sorting, then compares its state, row count and field values with SQL
 * run directly on the same connection. Many tests are tables of steps or cases; where the steps
 * share one data set, they continue from the state the previous one left, so their order matters.
 */
#include "platform/db/connection.h"
#include "platform/db/datasource.h"
#include "platform/db/formatfloat.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/win/sysutils.h"
#include "support/databases.h"
#include "support/locales.h"
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>

using db::DataSetState;
using db::FieldType;

namespace {

// Runs the SQL on the connection's own Qt database, past the rows a data set holds in memory, so a
// pending row does not show here. It gives the first column of the first row, or an invalid
// QVariant when there is no row. A failing statement is recorded as a test failure and also ends
// as an invalid value.
QVariant FileValue(db::Connection &connection, const QString &sql)
{
    QSqlQuery query(connection.Database());
    EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
    return query.next() ? query.value(0) : QVariant();
}

// The default condition 1 is true for every row, so without a third argument the whole table is
// counted. The table and the condition are put into the SQL as plain text, so the condition has to
// carry its own quotes, as in FNum = '7'.
int FileCount(db::Connection &connection, const QString &table, const QString &where = QStringLiteral("1"))
{
    // An invalid value converts to 0, so a statement that failed looks like an empty table here;
    // the failure recorded by FileValue tells the two apart.
    return FileValue(connection, QStringLiteral("select count(*) from %1 where %2").arg(table, where)).toInt();
}

// GoogleTest builds a new fixture for each test, so rows, triggers and tables that one test adds
// are not there for the next. Tables and queries are locals of the test body and are therefore
// destroyed before the connections they use.
class DataSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so nothing is copied or
        // opened without a valid directory.
        ASSERT_TRUE(dir.isValid());
        base.SetDatabaseName(testsupport::CopyBuiltDatabase(QStringLiteral("kortelo_base.mdb"), dir.path()));
        faces.SetDatabaseName(testsupport::CopyBuiltDatabase(QStringLiteral("faces.mdb"), dir.path()));
        base.Open();
        faces.Open();
    }

    // Declared before the connections because members are destroyed in reverse order: both
    // connections are gone before the directory and the database files in it are removed.
    QTemporaryDir dir;
    db::Connection base{QStringLiteral("ADOConnect")};
    db::Connection faces{QStringLiteral("FaceConnect")};
};

} // namespace

// Walks one table through insert, edit, post and cancel, with a handler that refuses rows without
// a number. The copied file starts with one order, so the row counts below build on 1.
TEST_F(DataSetTest, StatesOfInsertEditPostCancelWithARefusingBeforePost)
{
    db::Table orders(base, QStringLiteral("TZakaz"));
    // Runs inside Post before anything is written. Abort leaves Post as win::SilentAbort, and the
    // data set stays in Insert or Edit with the row still pending, so the user can correct it and
    // post again.
    orders.BeforePost = [](db::DataSet &ds) {
        if (ds.FieldByName(QStringLiteral("FNum")).IsNull())
            win::Abort();
    };
    orders.Open();
    // The reference is taken once and used through all the steps: it reads whatever row is
    // current, also after rows have been added and dropped.
    db::Field &num = orders.FieldByName(QStringLiteral("FNum"));

    // A pending new row counts in rowsShown but not in rowsInFile. After the first Insert that
    // gives 2 shown and 1 in the file, and only the accepted post brings both to 2.
    struct Step {
        const char *what;
        std::function<void()> action;
        bool aborts;
        DataSetState state;
        int rowsShown;
        int rowsInFile;
        QString num; // the current row's FNum afterwards
    };
    // Each step starts where the last one stopped. Assigning a null string makes FNum null, which
    // is what lets the handler refuse the edit of row 7. Cancel brings the 7 back, and cancelling
    // the later append returns to that same row. The inserted row stands ahead of the existing
    // one, so First in the last step lands on it again.
    const std::vector<Step> steps = {
        {"insert", [&] { orders.Insert(); }, false, DataSetState::Insert, 2, 1, {}},
        {"post without a number is refused", [&] { orders.Post(); }, true, DataSetState::Insert, 2, 1, {}},
        {"post with a number", [&] { num.SetAsString(QStringLiteral("7")); orders.Post(); }, false,
         DataSetState::Browse, 2, 2, QStringLiteral("7")},
        {"edit", [&] { orders.Edit(); }, false, DataSetState::Edit, 2, 2, QStringLiteral("7")},
        {"clearing the number is refused", [&] { num.SetAsString(QString()); orders.Post(); }, true,
         DataSetState::Edit, 2, 2, {}},
        {"cancel restores", [&] { orders.Cancel(); }, false, DataSetState::Browse, 2, 2, QStringLiteral("7")},
        {"append", [&] { orders.Append(); }, false, DataSetState::Insert, 3, 2, {}},
        {"cancel drops the new row", [&] { orders.Cancel(); }, false, DataSetState::Browse, 2, 2,
         QStringLiteral("7")},
        {"edit changing nothing, then move", [&] { orders.Edit(); orders.First(); }, false, DataSetState::Browse, 2,
         2, QStringLiteral("7")},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        if (step.aborts)
            EXPECT_THROW(step.action(), win::SilentAbort);
        else
            step.action();
        // These checks run after refused steps too, so an abort that changed the state, the rows
        // or the file would show up.
        EXPECT_EQ(orders.State(), step.state);
        EXPECT_EQ(orders.RecordCount(), step.rowsShown);
        EXPECT_EQ(FileCount(base, QStringLiteral("TZakaz")), step.rowsInFile);
        EXPECT_EQ(num.AsString(), step.num);
    }
    EXPECT_EQ(FileCount(base, QStringLiteral("TZakaz"), QStringLiteral("FNum = '7'")), 1);
}

// Cancels five operations from inside their events and checks that the table is still in Browse,
// on the same row and with the same rows in memory and in the file.
TEST_F(DataSetTest, AnAbortInABeforeEventLeavesTheDataSetAsItWas)
{
    struct Case {
        const char *what;
        // A pointer to a member of DataSet, so that the list below can name the event to hook as
        // data and one loop can serve them all.
        db::DataSet::Event db::DataSet::*event;
        std::function<void(db::DataSet &)> operation;
    };
    // OnNewRecord is the case where a row is already being made when the abort comes, so Append
    // has to take it back for the count to stay at 13.
    const std::vector<Case> cases = {
        {"insert", &db::DataSet::BeforeInsert, [](db::DataSet &ds) { ds.Insert(); }},
        {"new record", &db::DataSet::OnNewRecord, [](db::DataSet &ds) { ds.Append(); }},
        {"edit", &db::DataSet::BeforeEdit, [](db::DataSet &ds) { ds.Edit(); }},
        {"delete", &db::DataSet::BeforeDelete, [](db::DataSet &ds) { ds.Delete(); }},
        {"scroll", &db::DataSet::BeforeScroll, [](db::DataSet &ds) { ds.Next(); }},
    };
    // A new table for each case keeps an earlier handler from aborting a later operation.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        db::Table types(base, QStringLiteral("TDetTypes"));
        types.Open();
        // The table is placed on row 3 before the handler is set; with BeforeScroll already
        // hooked, this move would be aborted as well.
        types.SetRecNo(3);
        (types.*c.event) = [](db::DataSet &) { win::Abort(); };
        EXPECT_THROW(c.operation(types), win::SilentAbort);
        EXPECT_EQ(types.State(), DataSetState::Browse);
        EXPECT_EQ(types.RecNo(), 3);
        EXPECT_EQ(types.RecordCount(), 13);
        // Row 3 holds key 3, so this confirms that the current row's values are the old ones,
        // which the record number alone would not show.
        EXPECT_EQ(types.FieldByName(QStringLiteral("Fkey")).AsInteger(), 3);
        EXPECT_EQ(FileCount(base, QStringLiteral("TDetTypes")), 13);
    }
}

// Separates defaults filled in while a row is being made from values set once it exists. Only the
// second kind counts as a modification, and that decides what happens to the row when the user
// moves away.
TEST_F(DataSetTest, ValuesOfANewRowBeforeAfterInsertAreNoChangeOfTheUser)
{
    struct Case {
        const char *what;
        bool setInAfterInsert;
        int rowsAfterLeaving;
    };
    // The dropped row comes first on purpose: it leaves the file with its single order, so the
    // second case starts from 1 and ends at 2. In the opposite order both counts would be off by
    // one.
    for (const Case c : {Case{"set while the row is made: dropped", false, 1},
                         Case{"set after insert: posted", true, 2}}) {
        SCOPED_TRACE(c.what);
        db::Table orders(base, QStringLiteral("TZakaz"));
        // The same assignment is hooked to either event, so the moment it runs is the only
        // difference between the two cases.
        db::DataSet::Event fill = [](db::DataSet &ds) { ds.FieldByName(QStringLiteral("FNum")).SetAsString("9"); };
        (c.setInAfterInsert ? orders.AfterInsert : orders.OnNewRecord) = fill;
        orders.Open();
        orders.Append();
        EXPECT_EQ(orders.Modified(), c.setInAfterInsert);
        // Moving away settles the pending insert: an unmodified new row is discarded and a
        // modified one is posted, with no call of Post or Cancel.
        orders.First();
        EXPECT_EQ(orders.RecordCount(), c.rowsAfterLeaving);
        EXPECT_EQ(FileCount(base, QStringLiteral("TZakaz")), c.rowsAfterLeaving);
    }
}

// Chains three tables, orders to articles to details, and follows how keys pass down on insert and
// how the lower tables reload, empty or lose rows as the upper ones move, close or delete.
TEST_F(DataSetTest, DetailFollowsItsMasterAndGetsTheKeyBeforeAfterInsert)
{
    db::Table orders(base, QStringLiteral("TZakaz"));
    db::Table units(base, QStringLiteral("TUnits"));
    db::Table details(base, QStringLiteral("TDetails"));
    // The arguments are the master, the detail's own column and the master's key column: articles
    // are shown where their FZakaz equals the order's FKey. The next link does the same one level
    // down, so a move in orders reaches details through units.
    units.SetMasterLink(orders, QStringLiteral("FZakaz"), QStringLiteral("FKey"));
    details.SetMasterLink(units, QStringLiteral("FUnits"), QStringLiteral("FKey"));
    QVariant keyInAfterInsert;
    // Records the link key as the handler sees it, which shows that FZakaz is filled in from the
    // master before AfterInsert runs.
    units.AfterInsert = [&](db::DataSet &ds) {
        keyInAfterInsert = ds.FieldByName(QStringLiteral("FZakaz")).Value();
        ds.FieldByName(QStringLiteral("FAmount")).SetAsInteger(1);
    };
    orders.Open();
    units.Open();
    details.Open();

    // Adds one article and then its details. The article has to be posted first, because only then
    // does it have the key that the new details take over through their link.
    const auto addUnit = [&](const QString &code, int detailCount) {
        units.Append();
        units.FieldByName(QStringLiteral("FName")).SetAsString(code);
        units.Post();
        for (int i = 0; i < detailCount; ++i) {
            details.Append();
            details.FieldByName(QStringLiteral("FNum")).SetAsInteger(i + 1);
            details.Post();
        }
    };

    addUnit(QStringLiteral("A"), 2);
    // The one order in the copied file has key 2, and it is the current row when orders opens.
    EXPECT_EQ(keyInAfterInsert.toInt(), 2);
    addUnit(QStringLiteral("B"), 3);
    orders.Append(); // a new order shows no articles until it has a key
    EXPECT_EQ(units.RecordCount(), 0);
    EXPECT_EQ(details.RecordCount(), 0);
    orders.FieldByName(QStringLiteral("FNum")).SetAsString(QStringLiteral("2"));
    orders.Post();
    // Posting gives the order its autonumber key, and the field shows it at once. From here on,
    // new articles belong to order 3.
    const int newOrder = orders.FieldByName(QStringLiteral("FKey")).AsInteger();
    EXPECT_EQ(newOrder, 3);
    addUnit(QStringLiteral("C"), 1);
    EXPECT_EQ(keyInAfterInsert.toInt(), newOrder);

    // Holds the number of articles and details that must be visible after the action. The moves
    // run in sequence on the same three tables.
    struct Move {
        const char *what;
        std::function<void()> action;
        int units;
        int details;
    };
    // Order 2 has article A with 2 details and B with 3; order 3 has C with 1. Going to the last
    // article of order 2 therefore shows 2 and 3, its first article 2 and 2, and order 3 shows 1
    // and 1. After the delete, order 3 is the current row, which gives 1 and 1 again.
    const std::vector<Move> moves = {
        {"first order, its last article", [&] { orders.First(); units.Last(); }, 2, 3},
        {"its first article", [&] { units.First(); }, 2, 2},
        {"second order", [&] { orders.Next(); }, 1, 1},
        {"back", [&] { orders.Prior(); }, 2, 2},
        {"articles closed", [&] { units.Close(); }, 0, 0},
        {"articles open", [&] { units.Open(); }, 2, 2},
        {"deleting the first order deletes its articles and details", [&] { orders.Delete(); }, 1, 1},
        {"a pending detail edit is dropped when the master closes",
         [&] {
             // The edit is left pending on purpose: closing orders empties the tables below it,
             // and the 77 must be dropped and not posted on the way.
             details.Edit();
             details.FieldByName(QStringLiteral("FNum")).SetAsInteger(77);
             orders.Close();
         },
         0, 0},
    };
    for (const Move &move : moves) {
        SCOPED_TRACE(move.what);
        move.action();
        EXPECT_EQ(units.RecordCount(), move.units);
        EXPECT_EQ(details.RecordCount(), move.details);
    }
    // Of 3 articles and 6 details, only those of order 3 remain in the file, so the delete removed
    // the rows themselves and did not just hide them.
    EXPECT_EQ(FileCount(base, QStringLiteral("TUnits")), 1);
    EXPECT_EQ(FileCount(base, QStringLiteral("TDetails")), 1);
    EXPECT_EQ(FileCount(base, QStringLiteral("TDetails"), QStringLiteral("FNum = 77")), 0);
    // Details was never closed itself. It stays open without rows, and the abandoned edit no
    // longer holds it in Edit.
    EXPECT_EQ(details.State(), DataSetState::Browse);
}

// Resolves a detail's band key through a table in the other database file, and follows when the
// looked-up values are read again and when they are null.
TEST_F(DataSetTest, LookupAcrossTheTwoFilesKeepsItsCacheUntilRefreshed)
{
    db::Table bands(faces, QStringLiteral("TFaces"));
    db::Table details(base, QStringLiteral("TDetails"));
    details.AddField(QStringLiteral("FKey"), FieldType::AutoInc);
    details.AddField(QStringLiteral("FPokr0"), FieldType::SmallInt);
    details.AddField(QStringLiteral("FDSP"), FieldType::Integer);
    // The arguments after the type are the key field in details, the table to search, its key
    // column, the column to return and, for text, the size. Details and bands are on different
    // connections, so the value comes from the lookup and not from an SQL join.
    db::Field &name = details.AddLookupField(QStringLiteral("Pokr0Name"), FieldType::String, QStringLiteral("FPokr0"),
                                             bands, QStringLiteral("FKey"), QStringLiteral("FName"), 50);
    db::Field &width = details.AddLookupField(QStringLiteral("Pokr0Width"), FieldType::Float, QStringLiteral("FPokr0"),
                                              bands, QStringLiteral("FKey"), QStringLiteral("FHight"));
    details.Open();
    details.Append();
    // Both lookups follow the key as soon as it is assigned, before the row is posted and before
    // the test itself opens bands.
    details.FieldByName(QStringLiteral("FPokr0")).SetAsInteger(3);
    EXPECT_EQ(name.AsString(), QStringLiteral("ПВХ"));
    EXPECT_DOUBLE_EQ(width.AsFloat(), 0.4);
    details.Post();

    // Renames the band through the very table that the lookup reads from. Even then the lookup
    // goes on giving the old name until it is told to refresh.
    bands.Open();
    ASSERT_TRUE(bands.Locate(QStringLiteral("FKey"), 3));
    bands.Edit();
    bands.FieldByName(QStringLiteral("FName")).SetAsString(QStringLiteral("PVC 0.4"));
    bands.Post();
    EXPECT_EQ(name.AsString(), QStringLiteral("ПВХ")) << "the cache is kept until refreshed";
    name.RefreshLookupList();
    EXPECT_EQ(name.AsString(), QStringLiteral("PVC 0.4"));

    // The row has to be in Edit before its key can be changed. The lookup field itself still
    // refuses an assignment in this state, since its value comes from the key.
    details.Edit();
    details.FieldByName(QStringLiteral("FPokr0")).SetAsInteger(99);
    EXPECT_TRUE(name.IsNull()) << "a key without a row looks up nothing";
    EXPECT_THROW(name.SetAsString(QStringLiteral("x")), db::Error);
}

// Covers the two hooks around an assignment: OnValidate can refuse a value by throwing, and
// OnChange reports an accepted one even when it equals the old value.
TEST_F(DataSetTest, ChangeEventsFireOnEveryAssignmentAndValidationCanRefuse)
{
    db::Table sheets(faces, QStringLiteral("TDSP"));
    sheets.Open();
    db::Field &price = sheets.FieldByName(QStringLiteral("FPrice"));
    QList<double> changes;
    price.OnChange = [&](db::Field &f) { changes << f.AsFloat(); };
    // The proposed value comes as an argument. Throwing here stops the assignment, so the field
    // keeps its 100 and OnChange is not called for the -1.
    price.OnValidate = [](db::Field &, const QVariant &value) {
        if (value.toDouble() < 0)
            throw db::Error(QStringLiteral("negative"));
    };
    sheets.Edit();
    price.SetAsFloat(100);
    price.SetAsFloat(100);
    EXPECT_THROW(price.SetAsFloat(-1), db::Error);
    price.SetAsString(QStringLiteral("100"));
    // Four assignments give three entries: the repeated 100 counts, the refused -1 does not, and
    // the text "100" arrives as a number like the others.
    EXPECT_EQ(changes, (QList<double>{100, 100, 100}));
    EXPECT_DOUBLE_EQ(price.AsFloat(), 100);
}

// Three rows take keys 1 to 3. After all of them are deleted and the file is reopened, the next
// key is 4 and not 1, so a key once given out never comes to mean another row.
TEST_F(DataSetTest, AutonumberKeysAreNeverReused)
{
    db::Table ids(base, QStringLiteral("TUID"));
    ids.Open();
    for (int i = 0; i < 3; ++i) {
        ids.Append();
        ids.FieldByName(QStringLiteral("Fnum")).SetAsInteger(-1);
        ids.Post();
    }
    EXPECT_EQ(ids.FieldByName(QStringLiteral("FKey")).AsInteger(), 3);
    // Each Delete leaves the table on a remaining row, so repeating it empties the table without
    // any move.
    while (!ids.IsEmpty())
        ids.Delete();
    // Closing and reopening the connection shows that the last key is remembered in the file and
    // not just in memory.
    base.Close();
    base.Open();
    ids.Open();
    // Post is called although no field was assigned. An explicit Post stores the untouched row,
    // whereas moving away from it would drop it.
    ids.Append();
    ids.Post();
    EXPECT_EQ(ids.FieldByName(QStringLiteral("FKey")).AsInteger(), 4);
}

// Sorts the rows in memory by lists of fields, with and without descending order, and checks that
// the current row stays current wherever it ends up.
TEST_F(DataSetTest, SortsByAFieldListKeepingTheCurrentRow)
{
    db::Table details(base, QStringLiteral("TDetails"));
    details.Open();
    // The columns are FNum, Fx and FAmount. Rows 2 and 4 share an Fx of 300, and rows 1, 3 and 4
    // share an FAmount of 2, so ties occur in both sort columns.
    const QList<QList<QVariant>> rows = {{1, 500.0, 2}, {2, 300.0, 1}, {3, 400.0, 2}, {4, 300.0, 2}};
    for (const QList<QVariant> &row : rows) {
        details.Append();
        details.FieldByName(QStringLiteral("FNum")).SetValue(row[0]);
        details.FieldByName(QStringLiteral("Fx")).SetValue(row[1]);
        details.FieldByName(QStringLiteral("FAmount")).SetValue(row[2]);
        details.Post();
    }
    // Reads the numbers by row index, which leaves the current row alone; walking with Next would
    // spoil the check that sorting keeps it.
    const auto order = [&] {
        QList<int> nums;
        for (int row = 0; row < details.RecordCount(); ++row)
            nums << details.FieldByName(QStringLiteral("FNum")).ValueAt(row).toInt();
        return nums;
    };
    struct Case {
        QString sort;
        QList<int> nums;
    };
    // By Fx alone, rows 2 and 4 tie at 300 and keep the order in which they were added; adding
    // FNum desc turns them round. For FAmount DESC;Fx DESC, the amount 2 group comes first as 500,
    // 400, 300, that is rows 1, 3 and 4, and row 2 with amount 1 is last.
    const std::vector<Case> cases = {
        {QStringLiteral("Fx"), {2, 4, 3, 1}},
        {QStringLiteral("FAmount;Fx"), {2, 4, 3, 1}},
        {QStringLiteral("FAmount DESC;Fx DESC"), {1, 3, 4, 2}},
        {QStringLiteral("Fx;FNum desc"), {4, 2, 3, 1}},
        {QStringLiteral("FNum"), {1, 2, 3, 4}},
    };
    // Row 3 is made current before the first sort and must still be current after every one of
    // them, although its position changes.
    ASSERT_TRUE(details.Locate(QStringLiteral("FNum"), 3));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sort.toStdString());
        details.SetIndexFieldNames(c.sort);
        EXPECT_EQ(order(), c.nums);
        EXPECT_EQ(details.FieldByName(QStringLiteral("FNum")).AsInteger(), 3);
    }
    // An unknown field is refused before anything is moved, so the order by FNum set last is still
    // in place.
    EXPECT_THROW(details.SetIndexFieldNames(QStringLiteral("NoSuchField")), db::Error);
    EXPECT_EQ(order(), (QList<int>{1, 2, 3, 4}));

    // Rows in order are left as they are; a row posted out of order is put in its place when the
    // same order is set again.
    details.Append();
    details.FieldByName(QStringLiteral("FNum")).SetAsInteger(0);
    details.Post();
    EXPECT_EQ(order(), (QList<int>{1, 2, 3, 4, 0}));
    details.SetIndexFieldNames(QStringLiteral("FNum"));
    EXPECT_EQ(order(), (QList<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(details.FieldByName(QStringLiteral("FNum")).AsInteger(), 0);
}

// Lookups declared last take no room in the rows: everything a row does, done with them.
TEST_F(DataSetTest, RowsWithTheLookupsDeclaredLast)
{
    db::Table bands(faces, QStringLiteral("TFaces"));
    db::Query details(base, QStringLiteral("QDetails"), QStringLiteral("select FKey, FNum, FPokr0 from TDetails"));
    // Names the table and key column that edits are written to. It is what makes rows from a
    // select statement editable; a query without it refuses Edit.
    details.SetUpdateTable(QStringLiteral("TDetails"), QStringLiteral("FKey"));
    details.AddField(QStringLiteral("FKey"), FieldType::AutoInc);
    details.AddField(QStringLiteral("FNum"), FieldType::Integer);
    details.AddField(QStringLiteral("FPokr0"), FieldType::SmallInt);
    // The calculated field is declared between the stored fields and the lookups, so values of all
    // three kinds sit side by side in a row.
    details.AddCalcField(QStringLiteral("Twice"), FieldType::Integer);
    db::Field &name = details.AddLookupField(QStringLiteral("Pokr0Name"), FieldType::String, QStringLiteral("FPokr0"),
                                             bands, QStringLiteral("FKey"), QStringLiteral("FName"), 50);
    details.AddLookupField(QStringLiteral("Pokr0Width"), FieldType::Float, QStringLiteral("FPokr0"), bands,
                           QStringLiteral("FKey"), QStringLiteral("FHight"));
    details.OnCalcFields = [](db::DataSet &ds) {
        ds.FieldByName(QStringLiteral("Twice")).SetAsInteger(2 * ds.FieldByName(QStringLiteral("FNum")).AsInteger());
    };
    // Set before Open, so the order applies to rows as they are read; after the Refresh further
    // down, number 2 comes before number 1.
    details.SetIndexFieldNames(QStringLiteral("FNum DESC"));
    details.Open();
    for (const auto &[number, band] : {std::pair{1, 3}, std::pair{2, 2}}) {
        details.Append();
        details.FieldByName(QStringLiteral("FNum")).SetAsInteger(number);
        details.FieldByName(QStringLiteral("FPokr0")).SetAsInteger(band);
        details.Post();
    }
    // Starts from the row added last, number 2. The unknown band 99 makes the lookup null, and
    // Cancel has to bring back band 2 along with its name.
    details.Edit();
    details.FieldByName(QStringLiteral("FPokr0")).SetAsInteger(99);
    EXPECT_TRUE(name.IsNull());
    details.Cancel();
    details.Refresh();
    // Both rows pass this filter, so it drives the filtering path without changing which rows are
    // expected.
    details.SetFilter(QStringLiteral("FNum<>5"));
    details.SetFiltered(true);

    QStringList rows;
    for (details.First(); !details.Eof(); details.Next()) {
        QStringList values;
        // Goes through the fields in the order they were declared: key, number, band, twice the
        // number, band name, band width.
        for (const db::Field *field : details.Fields())
            values << field->AsString();
        rows << values.join(QLatin1Char(' '));
    }
    // The first row reads as key 2, number 2, band 2, twice 4, then the name and width of band 2.
    // In the second row, number 1 has band 3, whose width is 0.4.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("2 2 2 4 ПВХ 2мм 2"), QStringLiteral("1 1 3 2 ПВХ 0.4")}));
    EXPECT_EQ(FileCount(base, QStringLiteral("TDetails"), QStringLiteral("FPokr0 = 99")), 0);
}

// Works without the fixture because it prepares its own files: two that are not SQLite databases,
// one in a directory with awkward characters, and one that does not exist.
TEST(DataSetFiles, AFileThatIsNotADatabaseIsRefusedAndLeftAlone)
{
    QTemporaryDir dir;
    struct Case {
        const char *what;
        QByteArray content;
    };
    // Imitates the start of an Access file, whose signature stands at byte 4. The text is 15
    // characters long and replaces 15 bytes, so the size stays at 4096.
    QByteArray jet(4096, '\0');
    jet.replace(4, 15, "Standard Jet DB");
    // Filled by a fixed formula, so the content looks irregular but is the same on every run. It
    // begins with bytes 13 and 151, which is not how an SQLite file starts.
    QByteArray noise(8192, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);
    for (const Case &c : {Case{"an Access file", jet}, Case{"random bytes", noise}}) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("kortelo_base.mdb"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        // Closed before the connection opens the path, so the content is completely written and
        // the test itself does not hold the file.
        file.close();
        db::Connection connection(QStringLiteral("ADOConnect"));
        connection.SetDatabaseName(path);
        EXPECT_THROW(connection.Open(), db::Error);
        EXPECT_FALSE(connection.Connected());
        // Reads the file back after the refusal: Open must not have changed a single byte of a
        // file it does not recognise.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), c.content);
        file.close();
    }
    // Names that mean something in a URI are taken literally.
    const QString odd = dir.filePath(QStringLiteral("Заказы #1 ?a=b%20c"));
    ASSERT_TRUE(QDir().mkpath(odd));
    db::Connection oddPath(QStringLiteral("ADOConnect"));
    oddPath.SetDatabaseName(testsupport::CopyBuiltDatabase(QStringLiteral("kortelo_base.mdb"), odd));
    EXPECT_NO_THROW(oddPath.Open());
    EXPECT_TRUE(oddPath.GetTableNames().contains(QStringLiteral("TDetails")));
    // Closed before the directory is listed, so the list shows what remains once the connection is
    // done: the database alone, with no journal beside it.
    oddPath.Close();
    EXPECT_EQ(QDir(odd).entryList(QDir::Files), QStringList{QStringLiteral("kortelo_base.mdb")});

    // SQLite by default creates a database that does not exist. Here a wrong path has to be an
    // error and must not leave a new empty file behind.
    db::Connection missing(QStringLiteral("ADOConnect"));
    missing.SetDatabaseName(dir.filePath(QStringLiteral("missing.mdb")));
    EXPECT_THROW(missing.Open(), db::Error);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing.mdb")))) << "opening never creates a file";
}

// Posts rows inside a transaction that ends once without and once with Commit, and checks the file
// and the open table after each.
TEST_F(DataSetTest, ARolledBackTransactionLeavesFileAndRowsAsBefore)
{
    db::Table details(base, QStringLiteral("TDetails"));
    details.Open();
    {
        // Leaving the block without Commit makes the destructor roll back. The braces are
        // therefore part of the test: they decide when the three rows disappear.
        db::Transaction transaction(base);
        for (int i = 0; i < 3; ++i) {
            details.Append();
            details.FieldByName(QStringLiteral("FNum")).SetAsInteger(i);
            details.Post();
        }
        // Inside the transaction the posted rows show as usual. After the rollback the open table
        // is down to 0 without a Refresh by the test, so it does not go on showing rows the file
        // no longer has.
        EXPECT_EQ(details.RecordCount(), 3);
    }
    EXPECT_FALSE(base.InTransaction());
    EXPECT_EQ(details.RecordCount(), 0);
    EXPECT_EQ(FileCount(base, QStringLiteral("TDetails")), 0);
    {
        db::Transaction transaction(base);
        details.Append();
        details.FieldByName(QStringLiteral("FNum")).SetAsInteger(1);
        details.Post();
        transaction.Commit();
    }
    EXPECT_EQ(FileCount(base, QStringLiteral("TDetails")), 1);
}

// A row the database refused is still pending when its transaction is rolled back; it belongs to
// the work undone and must never reach the file afterwards, where nothing would refuse it.
TEST_F(DataSetTest, ARollbackDropsThePendingRowsBeforeReadingTheDataSetsAgain)
{
    // Makes the database itself refuse the third detail of an article. The count compares FUnits,
    // and a null FUnits equals nothing in SQL, so the trigger works only because the master link
    // gives the details a key.
    base.Execute(QStringLiteral("create trigger TwoDetailsAtMost before insert on TDetails when (select count(*) from "
                                "TDetails where FUnits = new.FUnits) >= 2 begin select raise(abort, 'two at most'); end"));
    db::Table units(base, QStringLiteral("TUnits"));
    db::Table details(base, QStringLiteral("TDetails"));
    details.SetMasterLink(units, QStringLiteral("FUnits"), QStringLiteral("FKey"));
    units.Open();
    details.Open();
    // Counted before the transaction starts, so the checks at the end compare with the real
    // starting point and not with an assumed number.
    const int unitsBefore = FileCount(base, QStringLiteral("TUnits"));
    {
        db::Transaction transaction(base);
        units.Append();
        units.FieldByName(QStringLiteral("FName")).SetAsString(QStringLiteral("A"));
        units.Post();
        // The whole loop is inside the check. Details 1 and 2 are posted; the third finds two rows
        // already there and its Post throws, which ends the loop.
        EXPECT_THROW(
            for (int i = 1; i <= 3; ++i) {
                details.Append();
                details.FieldByName(QStringLiteral("FNum")).SetAsInteger(i);
                details.Post();
            },
            db::Error);
        // The refused row is still pending here. This is the situation the rollback at the end of
        // the block has to deal with.
        EXPECT_EQ(details.State(), DataSetState::Insert);
    }
    EXPECT_FALSE(base.InTransaction());
    // Both tables are back in Browse, so no row is left that a later move or close could still
    // post.
    EXPECT_EQ(details.State(), DataSetState::Browse);
    EXPECT_EQ(units.State(), DataSetState::Browse);
    EXPECT_EQ(FileCount(base, QStringLiteral("TUnits")), unitsBefore);
    EXPECT_EQ(FileCount(base, QStringLiteral("TDetails")), 0);
    EXPECT_EQ(units.RecordCount(), unitsBefore);
    EXPECT_EQ(details.RecordCount(), 0);
}

// Assigns values at and beyond the limits of several columns and checks whether each is stored,
// cut, turned into null or refused, then what reaches the file.
TEST_F(DataSetTest, FieldValuesKeepTheLimitsOfTheirColumns)
{
    db::Table details(base, QStringLiteral("TDetails"));
    details.Open();
    details.Append();
    enum Outcome { Stored, Null, Throws };
    struct Case {
        const char *field;
        QVariant assigned;
        Outcome outcome;
        QVariant stored;
    };
    // FPokr0 ends at 32767 while FPokr1 still takes 32768 and stops short of 2 to the power 31, or
    // 2147483648. Text longer than 50 characters is cut, but a number out of range throws. Numbers
    // given as text may have spaces around them and a decimal comma, and blank text counts as
    // null.
    const std::vector<Case> cases = {
        {"FLayer", QString(60, QLatin1Char('L')), Stored, QString(50, QLatin1Char('L'))},
        {"FLayer", QString(), Null, {}},
        {"FPokr0", 32767, Stored, 32767},
        {"FPokr0", 32768, Throws, {}},
        {"FPokr1", 32768, Stored, 32768},
        {"FPokr1", qint64(1) << 31, Throws, {}},
        {"FNum", QStringLiteral(" 12 "), Stored, 12},
        {"FNum", QStringLiteral("twelve"), Throws, {}},
        {"FNum", 600.5, Stored, 600},
        {"Fx", QStringLiteral("600,5"), Stored, 600.5},
        {"Fx", QStringLiteral(" "), Null, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.assigned.toString().toStdString());
        db::Field &field = details.FieldByName(QString::fromLatin1(c.field));
        // Clearing first makes the null check after a refusal meaningful: it shows that the
        // refused value was not stored and that nothing from an earlier case is being read.
        field.Clear();
        if (c.outcome == Throws) {
            EXPECT_THROW(field.SetValue(c.assigned), db::Error);
            EXPECT_TRUE(field.IsNull());
            continue;
        }
        field.SetValue(c.assigned);
        if (c.outcome == Null)
            EXPECT_TRUE(field.IsNull());
        else
            EXPECT_EQ(field.Value(), c.stored);
    }
    // The last cases for both fields left them null, so they are assigned again before the row is
    // posted.
    details.FieldByName(QStringLiteral("Fx")).SetAsFloat(600.5);
    details.FieldByName(QStringLiteral("FLayer")).SetAsString(QString(60, QLatin1Char('L')));
    details.Post();
    // Measured in the file, so the cut to 50 characters holds for the stored text and not just for
    // the field.
    EXPECT_EQ(FileValue(base, QStringLiteral("select length(FLayer) from TDetails")).toInt(), 50);
    EXPECT_EQ(details.FieldByName(QStringLiteral("Fx")).AsInteger(), 600) << "halves to even";
    EXPECT_EQ(details.FieldByName(QStringLiteral("FKey")).DataType(), FieldType::AutoInc);
    // Even in Edit, the autonumber key cannot be assigned; its value comes from the database.
    details.Edit();
    EXPECT_THROW(details.FieldByName(QStringLiteral("FKey")).SetAsInteger(5), db::Error);
}

// What one row of the file holds, column by column: its storage class and its exact value
// (text as its UTF-8 bytes, reals to the last bit).
QStringList FileCells(db::Connection &connection, const QString &table, const QStringList &columns, qint64 rowid)
{
    QStringList cells;
    for (const QString &column : columns) {
        // One query per column keeps the value next to its storage class, which a declared column
        // type does not settle in SQLite: a number column can hold text.
        QSqlQuery query(connection.Database());
        // The first arg call fills in the column and table together and leaves %3, which the
        // second call then replaces with the row id.
        EXPECT_TRUE(query.exec(QStringLiteral("select typeof(%1), %1, hex(%1) from %2 where rowid = %3")
                                   .arg(column, table)
                                   .arg(rowid)));
        EXPECT_TRUE(query.next());
        const QString type = query.value(0).toString();
        // Reals are written with 17 significant digits, enough to tell any two different doubles
        // apart. Text is compared by its bytes in hex, so differences in encoding or hidden
        // characters would show. A null gives "null:" with nothing after it.
        if (type == QLatin1String("real"))
            cells << type + QLatin1Char(':') + QString::number(query.value(1).toDouble(), 'g', 17);
        else if (type == QLatin1String("text"))
            cells << type + QLatin1Char(':') + query.value(2).toString();
        else
            cells << type + QLatin1Char(':') + query.value(1).toString();
    }
    return cells;
}

// Builds the expected cell with the same 17 digits FileCells uses, so the comparison is between
// equal spellings of the same double.
QString Real(double value) { return QStringLiteral("real:") + QString::number(value, 'g', 17); }
// Upper case matches what SQLite's hex function returns.
QString Text(const QString &value) { return QStringLiteral("text:") + QString::fromLatin1(value.toUtf8().toHex().toUpper()); }

// Stores rows with extreme numbers, nulls and column defaults in one transaction, then checks them
// cell by cell in the file and again through a second table. The smallest int is written as
// -2147483647 - 1 because 2147483648 on its own does not fit in an int.
TEST_F(DataSetTest, RowsStoredInOneTransactionHoldExactlyTheirValues)
{
    db::Table bands(faces, QStringLiteral("TFaces"));
    bands.Open();
    const QStringList columns = {QStringLiteral("FName"),  QStringLiteral("FLineType"), QStringLiteral("FCadColor"),
                                 QStringLiteral("FHight"), QStringLiteral("FPrice"),    QStringLiteral("FIsVisible")};
    // Both lists follow the order of the columns above. An invalid entry means no assignment at
    // all, while a null QString is assigned and makes the field null.
    struct Row {
        QVariantList assigned; // invalid: left alone
        QStringList file;
    };
    // Contains single and double quotes as well as letters outside ASCII, so a value that was
    // pasted into SQL without quoting, or stored in another encoding, would not come back the
    // same.
    const QString cyrillic = QStringLiteral("Кромка 'дуб' \"2\" ё");
    // A Null with a column default takes the default; rows with and without one alternate.
    const std::vector<Row> rows = {
        {{cyrillic, -2147483647 - 1, 2147483647, 0.1, 1.0 / 3, true},
         {Text(cyrillic), "integer:-2147483648", "integer:2147483647", Real(0.1), Real(1.0 / 3), "integer:1"}},
        {{QString(60, QLatin1Char('x')), 0, -1, 1e-300, -2.5e10, {}},
         {Text(QString(50, QLatin1Char('x'))), "integer:0", "integer:-1", Real(1e-300), Real(-2.5e10), "integer:0"}},
        {{QString(), {}, 7, {}, 600.5, false}, {"null:", "null:", "integer:7", "null:", Real(600.5), "integer:0"}},
        {{QStringLiteral("Oak"), 5, 5, 12.0, -0.0, {}},
         {Text(QStringLiteral("Oak")), "integer:5", "integer:5", Real(12.0), Real(-0.0), "integer:0"}},
    };
    std::vector<qint64> keys;
    {
        db::Transaction transaction(faces);
        for (const Row &row : rows) {
            bands.Append();
            for (int column = 0; column < columns.size(); ++column)
                if (row.assigned[column].isValid())
                    bands.FieldByName(columns[column]).SetValue(row.assigned[column]);
            bands.Post();
            // Read after Post, when the row has its autonumber key. The keys find the rows again
            // later, both in the file and in the second table.
            keys.push_back(bands.FieldByName(QStringLiteral("FKey")).AsInteger());
        }
        transaction.Commit();
    }
    // A second table reads the rows from the file, while bands still holds those it posted.
    // Comparing the two shows whether a posted row equals the same row freshly read.
    db::Table again(faces, QStringLiteral("TFaces"));
    again.Open();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(FileCells(faces, QStringLiteral("TFaces"), columns, keys[i]), rows[i].file);
        // Read back, each value has its field's type and is what was stored.
        ASSERT_TRUE(again.Locate(QStringLiteral("FKey"), keys[i]));
        for (int column = 0; column < columns.size(); ++column) {
            const QVariant value = again.FieldByName(columns[column]).Value();
            ASSERT_TRUE(bands.Locate(QStringLiteral("FKey"), keys[i]));
            EXPECT_EQ(value, bands.FieldByName(columns[column]).Value()) << columns[column].toStdString();
        }
        // A null is an invalid QVariant, whose type is UnknownType. Only the third row has a null
        // name, so the expected type is taken from what that row should have in the file.
        EXPECT_EQ(again.FieldByName(QStringLiteral("FName")).Value().typeId(),
                  rows[i].file[0] == QLatin1String("null:") ? QMetaType::UnknownType : QMetaType::QString);
        // These three columns hold a value in every row, by assignment or by default, so their
        // types can be checked without a case for null.
        EXPECT_EQ(again.FieldByName(QStringLiteral("FCadColor")).Value().typeId(), QMetaType::Int);
        EXPECT_EQ(again.FieldByName(QStringLiteral("FPrice")).Value().typeId(), QMetaType::Double);
        EXPECT_EQ(again.FieldByName(QStringLiteral("FIsVisible")).Value().typeId(), QMetaType::Bool);
    }
}

// Shows that a default filled in by the database is visible right after Post, then uses the same
// boolean column to try out filters.
TEST_F(DataSetTest, ColumnDefaultsShowAfterInsertAndBooleansFilter)
{
    db::Table bands(faces, QStringLiteral("TFaces"));
    bands.Open();
    bands.Append();
    bands.FieldByName(QStringLiteral("FName")).SetAsString(QStringLiteral("Oak"));
    bands.Post();
    // FIsVisible was never assigned, and the table was not refreshed, yet the row already shows
    // the default false and not null.
    EXPECT_FALSE(bands.FieldByName(QStringLiteral("FIsVisible")).IsNull());
    EXPECT_FALSE(bands.FieldByName(QStringLiteral("FIsVisible")).AsBoolean());

    // With the row just added there are 6 rows. Making keys 2 and 4 visible leaves 4 that are not,
    // which are the numbers the filters below rely on.
    for (int key : {2, 4}) {
        ASSERT_TRUE(bands.Locate(QStringLiteral("FKey"), key));
        bands.Edit();
        bands.FieldByName(QStringLiteral("FIsVisible")).SetAsBoolean(true);
        bands.Post();
    }
    EXPECT_EQ(FileCount(faces, QStringLiteral("TFaces"), QStringLiteral("FIsVisible = 1")), 2);
    struct Case {
        QString filter;
        int rows;
    };
    for (const Case &c : {Case{QStringLiteral("FIsVisible=true"), 2}, Case{QStringLiteral("FIsVisible=false"), 4},
                          Case{QStringLiteral("FIsVisible=true and FKey<>2"), 1},
                          Case{QStringLiteral("FName='Oak'"), 1}}) {
        SCOPED_TRACE(c.filter.toStdString());
        bands.SetFilter(c.filter);
        bands.SetFiltered(true);
        EXPECT_EQ(bands.RecordCount(), c.rows);
        // Switching the filter off has to bring back all 6 rows, so each case starts from the full
        // table.
        bands.SetFiltered(false);
        EXPECT_EQ(bands.RecordCount(), 6);
    }
    // The comparison > is not accepted in a filter. It is refused when the text is set, even
    // though filtering is switched off at that point.
    EXPECT_THROW(bands.SetFilter(QStringLiteral("FKey > 2")), db::Error);
}

// Runs a grouped query with a parameter whose rows also carry a price looked up in the other file
// and a sum calculated from it, and then statements that return no rows or hold a colon in quotes.
TEST_F(DataSetTest, QueryWithNamedParametersLookupsAndCalculatedFields)
{
    db::Table units(base, QStringLiteral("TUnits"));
    db::Table details(base, QStringLiteral("TDetails"));
    units.Open();
    details.Open();
    units.Append();
    // Posted with nothing assigned, just to obtain a key. The tables are not linked here, so the
    // details below are given that key by hand.
    units.Post();
    const int unit = units.FieldByName(QStringLiteral("FKey")).AsInteger();
    // The five entries of bands and lengths belong together by position, one pair for each edge of
    // the detail.
    struct Detail {
        int amount;
        int bands[5];
        int lengths[5];
    };
    for (const Detail &d : {Detail{2, {2, 2, 3, 1, 1}, {600, 600, 400, 400, 0}},
                            Detail{1, {3, 1, 1, 1, 5}, {301, 301, 200, 200, 77}}}) {
        details.Append();
        details.FieldByName(QStringLiteral("FUnits")).SetAsInteger(unit);
        details.FieldByName(QStringLiteral("FAmount")).SetAsInteger(d.amount);
        for (int edge = 0; edge < 5; ++edge) {
            // The edge number completes the column names, from FPokr0 and FPokrLen0 up to FPokr4
            // and FPokrLen4.
            details.FieldByName(QStringLiteral("FPokr%1").arg(edge)).SetAsInteger(d.bands[edge]);
            details.FieldByName(QStringLiteral("FPokrLen%1").arg(edge)).SetAsInteger(d.lengths[edge]);
        }
        details.Post();
    }

    db::Table bands(faces, QStringLiteral("TFaces"));
    db::Query metres(base, QStringLiteral("VUKromka"));
    metres.SetSQL(QStringList{QStringLiteral("select FPokr,sum(FPokrLen)/1000 as FPokrLen from VPrepKromka"),
                              QStringLiteral("where FUnits=:punit"), QStringLiteral("group by FPokr"),
                              QStringLiteral("order by FPokr")});
    metres.AddField(QStringLiteral("FPokr"), FieldType::Integer);
    metres.AddField(QStringLiteral("FPokrLen"), FieldType::Float).SetDisplayFormat(QStringLiteral("0.0"));
    // The price is in the other database file, out of reach of the query's SQL, so it is added to
    // each result row by band key.
    metres.AddLookupField(QStringLiteral("FPokrPrice"), FieldType::Float, QStringLiteral("FPokr"), bands,
                          QStringLiteral("FKey"), QStringLiteral("FPrice"));
    metres.AddCalcField(QStringLiteral("FSumma"), FieldType::Float);
    // Reads both a queried field and a lookup field, so the price has to be resolved before this
    // result is used. For band 2 it gives 2.4 * 25 = 60.
    metres.OnCalcFields = [](db::DataSet &ds) {
        ds.FieldByName(QStringLiteral("FSumma"))
            .SetAsFloat(ds.FieldByName(QStringLiteral("FPokrLen")).AsFloat()
                        * ds.FieldByName(QStringLiteral("FPokrPrice")).AsFloat());
    };
    // The names are taken from the SQL without the colon. Setting a name the SQL does not contain
    // is an error, so a misspelled parameter cannot pass unnoticed.
    EXPECT_EQ(metres.ParamNames(), QStringList{QStringLiteral("punit")});
    EXPECT_THROW(metres.SetParam(QStringLiteral("pzakaz"), 1), db::Error);
    // Parameter names are matched without regard to case: PUNIT fills :punit. The value has to be
    // set before Open, which runs the query.
    metres.SetParam(QStringLiteral("PUNIT"), unit);
    metres.Open();
    const testsupport::ScopedLocale point(QLocale::c()); // the display format with a decimal point

    struct Line {
        int band;
        double metres;
        QString shown;
        double sum;
    };
    // Band 2: two details of 600 + 600; band 3: 2 x 400 + 301; band 5: 77; "No band" is left out.
    const std::vector<Line> lines = {{2, 2.4, QStringLiteral("2.4"), 2.4 * 25},
                                     {3, 1.101, QStringLiteral("1.1"), 1.101 * 8.5},
                                     {5, 0.077, QStringLiteral("0.1"), 0.077 * 32}};
    ASSERT_EQ(metres.RecordCount(), int(lines.size()));
    // The query sorts by band, so its rows can be compared with the expected lines one after
    // another. The shown text is rounded to one decimal, 0.077 to 0.1, while the field and the sum
    // keep the full value.
    for (const Line &line : lines) {
        SCOPED_TRACE(line.band);
        EXPECT_EQ(metres.FieldByName(QStringLiteral("FPokr")).AsInteger(), line.band);
        EXPECT_DOUBLE_EQ(metres.FieldByName(QStringLiteral("FPokrLen")).AsFloat(), line.metres);
        EXPECT_EQ(metres.FieldByName(QStringLiteral("FPokrLen")).DisplayText(), line.shown);
        EXPECT_DOUBLE_EQ(metres.FieldByName(QStringLiteral("FSumma")).AsFloat(), line.sum);
        metres.Next();
    }
    EXPECT_TRUE(metres.Eof());
    // No update table was set for this query, so its rows are read-only.
    EXPECT_THROW(metres.Edit(), db::Error);

    db::Query exec(base, QStringLiteral("ExecSQL"), QStringLiteral("update TDetails set FType = :t where FAmount = :a"));
    exec.SetParam(QStringLiteral("t"), QStringLiteral("Shelf"));
    exec.SetParam(QStringLiteral("a"), 2);
    // Returns the number of rows changed: of the two details, only the first has an amount of 2.
    EXPECT_EQ(exec.ExecSQL(), 1);
    exec.SetSQL(QStringLiteral("select ':t' from TDetails where FType = 'Shelf'"));
    EXPECT_TRUE(exec.ParamNames().isEmpty()) << "quoted text holds no parameter";
}

// Counts the signals a view would receive while a table is opened, moved, edited and posted, and
// then while it is walked with its controls disabled.
TEST_F(DataSetTest, DataSourceTellsViewsWhatChanged)
{
    db::Table types(base, QStringLiteral("TDetTypes"));
    // Attached and spied on before the table opens, so that the opening itself is among the
    // signals counted.
    db::DataSource source(&types);
    QSignalSpy active(&source, &db::DataSource::activeChanged);
    QSignalSpy changed(&source, &db::DataSource::dataSetChanged);
    QSignalSpy scrolled(&source, &db::DataSource::scrolled);
    QSignalSpy record(&source, &db::DataSource::recordChanged);
    QSignalSpy state(&source, &db::DataSource::stateChanged);
    types.Open();
    types.Next();
    types.Edit();
    types.FieldByName(QStringLiteral("FName")).SetAsString(QStringLiteral("Shelf"));
    types.Post();
    // One opening, one move by Next, and two changes of state, into Edit and back to Browse;
    // opening the table adds neither a scroll nor a state change.
    EXPECT_EQ(active.count(), 1);
    EXPECT_EQ(scrolled.count(), 1);
    EXPECT_EQ(state.count(), 2);
    ASSERT_GE(record.count(), 1);
    // The signal carries the field that changed. Finding it by "fname" also shows that field names
    // are matched without regard to case.
    EXPECT_EQ(record.first().first().value<db::Field *>(), types.FindField(QStringLiteral("fname")));

    // Forgets the signals of the first part, so the counts that follow belong to the walk alone.
    changed.clear();
    scrolled.clear();
    types.DisableControls();
    while (!types.Eof())
        types.Next();
    EXPECT_EQ(scrolled.count(), 0);
    // The moves made while disabled are not replayed. Views get a single dataSetChanged in place
    // of one signal for each row passed.
    types.EnableControls();
    EXPECT_EQ(changed.count(), 1);
}

// Shows what the patterns mean: 0 is a digit that is always written, # one that is left out when
// not needed.
TEST(FormatFloat, PatternsOfTheDisplayFormats)
{
    struct Case {
        QString format;
        double value;
        QString text;
    };
    // A value that rounds to zero loses its minus sign, so -0.001 gives 0.00 while -2.5 gives
    // -2.50. With #.## the leading zero goes too, and 0.5 becomes .5. An empty pattern shows the
    // number as it is.
    const std::vector<Case> cases = {
        {QStringLiteral("0"), 600.4, QStringLiteral("600")},
        {QStringLiteral("0.00"), 600.5, QStringLiteral("600.50")},
        {QStringLiteral("0.##"), 600.5, QStringLiteral("600.5")},
        {QStringLiteral("0.##"), 600.0, QStringLiteral("600")},
        {QStringLiteral("0.0"), 0.04, QStringLiteral("0.0")},
        {QStringLiteral("0.00"), -0.001, QStringLiteral("0.00")},
        {QStringLiteral("0.00"), -2.5, QStringLiteral("-2.50")},
        {QStringLiteral("#.##"), 0.5, QStringLiteral(".5")},
        {QStringLiteral("000"), 7, QStringLiteral("007")},
        {QString(), 2.45, QStringLiteral("2.45")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(db::FormatFloat(c.format, c.value), c.text) << c.format.toStdString() << " " << c.value;
    // Thousands separators are not supported, and such a pattern is refused instead of being shown
    // without them.
    EXPECT_THROW(db::FormatFloat(QStringLiteral("#,##0.00"), 1), db::Error);
}

// A number field holds a stored value as the one number SQLite's sums read it as: a text SQLite
// reads whole is that number, any other text and a fraction in a whole-number column are
// refused naming the data set, the row and the field.
TEST_F(DataSetTest, StoredNumbersAreTheOnesTheDatabaseReads)
{
    // Len has no declared type, so texts stay as written; Qty is a whole-number column.
    base.Execute(QStringLiteral("create table Sizes (Id INTEGER PRIMARY KEY, Len, Qty INTEGER)"));
    struct Case {
        const char *len; // SQL literals of the stored values
        const char *qty;
        QVariant shownLen; // the list's value, or invalid when refused
        QString refusal;   // what the message says after the row, when refused
    };
    // Builds the refusal for a text that is not a number; the test adds the table and row in front
    // of it and the closing advice after it.
    const auto notANumber = [](const char *text) {
        return QStringLiteral("the field Len holds the text '%1', which the database does not read as a number (its "
                              "decimal separator is a point).")
            .arg(QLatin1String(text));
    };
    // SQLite itself turns '3' and 2.0 into whole numbers for the INTEGER column, but keeps 2.5 as
    // a real. Its arithmetic would read just the leading 600 of '600,5', so accepting that text as
    // 600.5 would disagree with the sums. 5000000000 fits in SQLite's integers but not in the
    // field's 32 bits.
    const Case cases[] = {
        {"'600.5'", "2", 600.5, {}},
        {"' 1.5e3 '", "'3'", 1500.0, {}},
        {"600.5", "2.0", 600.5, {}},
        {"''", "2", QVariant(), {}},
        {"'600,5'", "2", {}, notANumber("600,5")},
        {"'1,5e3'", "2", {}, notANumber("1,5e3")},
        {"'abc'", "2", {}, notANumber("abc")},
        {"1", "2.5", {}, "the field Qty holds 2.5, which is not a whole number."},
        {"1", "5000000000", {},
         "5000000000 is not a valid value for field 'Qty'. The allowed range is -2147483648 to 2147483647."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.len) + ", " + c.qty);
        // Each case replaces the single row and uses Id 7 again, the number every refusal has to
        // name.
        base.Execute(QStringLiteral("delete from Sizes"));
        base.Execute(QStringLiteral("insert into Sizes values (7, %1, %2)").arg(QLatin1String(c.len), QLatin1String(c.qty)));
        db::Table sizes(base, QStringLiteral("Sizes"));
        sizes.AddField(QStringLiteral("Id"), FieldType::AutoInc);
        sizes.AddField(QStringLiteral("Len"), FieldType::Float);
        sizes.AddField(QStringLiteral("Qty"), FieldType::Integer);
        if (!c.refusal.isEmpty()) {
            // Caught by hand because the message is checked word for word. If Open returns, the
            // failure is added explicitly, since no check would run otherwise.
            try {
                sizes.Open();
                ADD_FAILURE() << "read";
            } catch (const db::DamagedValue &error) {
                EXPECT_EQ(error.Message().toStdString(),
                          ("Sizes, the row with Id 7: " + c.refusal + " Correct the value in the database.").toStdString());
            }
            continue;
        }
        sizes.Open();
        // For the empty text the field is null, which converts to 0, and SQL also counts '' as 0,
        // so both sides of the comparison below are 0. For ' 1.5e3 ' and '3' both are 4500.
        const QVariant len = sizes.FieldByName(QStringLiteral("Len")).Value();
        EXPECT_EQ(len, c.shownLen);
        // What SQL computes with the stored value is what the list holds.
        EXPECT_EQ(FileValue(base, QStringLiteral("select total(Len * Qty) from Sizes")).toDouble(),
                  len.toDouble() * sizes.FieldByName(QStringLiteral("Qty")).AsInteger());
    }
}

// A damaged value in one article's details keeps those rows out, and nothing is shown or written
// as if they were the article's: the other articles stay as they were.
TEST_F(DataSetTest, ADamagedValueKeepsOnlyItsMasterRowsDetailsOut)
{
    // Written with SQL directly, because assigning '600,5' to the field would turn it into the
    // number 600.5. Article 5 gets two good details, and article 6 one whose Fx is stored as text.
    base.Execute(QStringLiteral("insert into TUnits (FKey, FZakaz, FName, FAmount) values (5, 2, 'A', 1)"));
    base.Execute(QStringLiteral("insert into TUnits (FKey, FZakaz, FName, FAmount) values (6, 2, 'B', 1)"));
    base.Execute(QStringLiteral("insert into TDetails (FKey, FUnits, FNum, Fx) values (40, 5, 1, 600)"));
    base.Execute(QStringLiteral("insert into TDetails (FKey, FUnits, FNum, Fx) values (41, 5, 2, 700)"));
    base.Execute(QStringLiteral("insert into TDetails (FKey, FUnits, FNum, Fx) values (42, 6, 1, '600,5')"));
    const QString refusal = QStringLiteral(
        "TDetails, the row with FKey 42: the field Fx holds the text '600,5', which the database does not read as a "
        "number (its decimal separator is a point). Correct the value in the database.");
    db::Table units(base, QStringLiteral("TUnits"));
    db::Table details(base, QStringLiteral("TDetails"));
    details.SetMasterLink(units, QStringLiteral("FUnits"), QStringLiteral("FKey"));
    units.Open();
    // Returns the message of the refusal, or a marker text when nothing was thrown, so a missing
    // refusal shows up as a plain difference between two strings.
    const auto refused = [&](const std::function<void()> &action) {
        try {
            action();
        } catch (const db::DamagedValue &error) {
            return error.Message();
        }
        return QStringLiteral("<not refused>");
    };

    // Opened on the damaged article: open, without rows, and told.
    ASSERT_TRUE(units.Locate(QStringLiteral("FKey"), 6));
    EXPECT_EQ(refused([&] { details.Open(); }), refusal);
    // Open threw, but the table counts as open, just without rows. That lets it fill again as soon
    // as the master moves to a good article.
    EXPECT_TRUE(details.Active());
    EXPECT_EQ(details.RecordCount(), 0);

    // An empty refusal means the action must go through without throwing.
    struct Step {
        const char *what;
        std::function<void()> action;
        QString refusal;
        int rows;
    };
    // Moving onto the damaged article throws, but the move itself has happened, so details is
    // empty and does not keep the rows of article 5. From then on, inserting, editing, deleting,
    // refreshing and PostPending all repeat the refusal, which stops a command that posts first.
    // Going back to article 5 brings its two rows back without reopening anything.
    const std::vector<Step> steps = {
        {"the good article", [&] { units.First(); }, {}, 2},
        {"on a detail of it", [&] { details.Last(); }, {}, 2},
        {"moving onto the damaged one shows none of the other's rows", [&] { units.Next(); }, refusal, 0},
        {"a command's post of pending edits", [&] { db::PostPending(details); }, refusal, 0},
        {"insert", [&] { details.Insert(); }, refusal, 0},
        {"append", [&] { details.Append(); }, refusal, 0},
        {"edit", [&] { details.Edit(); }, refusal, 0},
        {"delete", [&] { details.Delete(); }, refusal, 0},
        {"reading again", [&] { details.Refresh(); }, refusal, 0},
        {"back to the good article", [&] { units.First(); }, {}, 2},
        {"its pending edits post", [&] { db::PostPending(details); }, {}, 2},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        if (step.refusal.isEmpty())
            step.action();
        else
            EXPECT_EQ(refused(step.action), step.refusal);
        EXPECT_EQ(details.RecordCount(), step.rows);
        // Still Browse after a refused Insert, Append or Edit, so no pending row was begun that
        // might later be written to the damaged article.
        EXPECT_EQ(details.State(), DataSetState::Browse);
    }
    EXPECT_EQ(FileCount(base, QStringLiteral("TDetails")), 3);
    // The damaged value is still the same text in the file: refusing it neither converted nor
    // removed it.
    EXPECT_EQ(FileValue(base, QStringLiteral("select typeof(Fx) || ':' || Fx from TDetails where FKey = 42")),
              QVariant(QStringLiteral("text:600,5")));
}
