// The layer's statements on SQLite's own interface must read, store and fail exactly as Qt's
// SQLite driver does on the same connection: every storage class in columns of every declared type.
#include "platform/db/connection.h"
#include "platform/db/nativestatement.h"
#include "platform/db/query.h"
#include "platform/db/sqlhelpers.h"
#include "platform/db/table.h"
#include "support/databases.h"
#include <QSqlField>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

using db::FieldType;
using db::detail::NativeStatement;

namespace {

// Fixture for the tests that need a database. gtest builds a new object for each test, so each
// works on its own copy of the base in its own temporary folder, and TKinds starts out empty with
// rowids from 1.
class NativeStatementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        base.SetDatabaseName(testsupport::CopyBuiltDatabase(QStringLiteral("kortelo_base.mdb"), dir.path()));
        base.Open();
        // By SQLite's affinity rules FInt and FSmall turn numeric text into integers, FReal holds
        // reals, FText makes text of numbers, FBool is numeric, and FBlob and FAny keep values as
        // given. FUnique and FNeeded are there to break a constraint.
        base.Execute(QStringLiteral("create table TKinds (FInt integer, FSmall smallint, FReal double, "
                                    "FText varchar(20), FBlob blob, FBool boolean, FAny, "
                                    "FUnique integer unique, FNeeded text not null default 'x')"));
    }

    // Declared before the connection, so it is destroyed after it: the folder is removed only once
    // the connection object is gone.
    QTemporaryDir dir;
    db::Connection base{QStringLiteral("ADOConnect")};
};

// Shows type, null flag and text together, so a null and an empty string differ in a failure
// message. The value's own text is filled in last, so a percent sign with a digit in it is not
// taken for a place marker. An invalid variant has no type name, hence the fallback.
std::string Shown(const QVariant &value)
{
    return QStringLiteral("%1 null=%2 %3")
        .arg(QLatin1String(value.metaType().name() ? value.metaType().name() : "invalid"))
        .arg(value.isNull())
        .arg(value.toString())
        .toStdString();
}

// What a failure through Qt's driver turns into in the layer; nothing when it succeeds.
std::optional<db::Error> QtFailure(db::Connection &connection, const QString &sql, const QVariantList &values)
{
    try {
        QSqlQuery query(connection.Database());
        query.setForwardOnly(true);
        db::detail::Prepare(query, sql);
        db::detail::BindAll(query, values);
        db::detail::Exec(query);
        // An error met by next() ends this loop just as the last row does, so only what the three
        // calls above throw is reported. The SQLite driver already steps to the first row in exec,
        // so a failure there is still caught.
        while (query.next()) {
        }
        query.finish();
    } catch (const db::Error &error) {
        return error;
    }
    return std::nullopt;
}

// The counterpart of QtFailure: preparing happens in the constructor, then binding and running,
// and an error from whichever step comes back the same way. The caller compares the errors, not
// the step that raised them.
std::optional<db::Error> NativeFailure(db::Connection &connection, const QString &sql, const QVariantList &values)
{
    try {
        NativeStatement statement(connection.Database(), sql);
        statement.BindAll(values);
        statement.Execute();
    } catch (const db::Error &error) {
        return error;
    }
    return std::nullopt;
}

} // namespace

// Runs each select through both readers on one connection and walks them in step, with Qt's answer
// as the expected value, so no result is written out here.
TEST_F(NativeStatementTest, EveryStorageClassReadsAsQtsDriverGivesIt)
{
    // Each value goes into every column: SQLite keeps what the column's affinity makes of it.
    const QStringList values = {QStringLiteral("42"),     QStringLiteral("-9223372036854775808"),
                                QStringLiteral("2.5"),    QStringLiteral("1e300"),
                                QStringLiteral("'7'"),    QStringLiteral("'Кромка ё'"),
                                QStringLiteral("''"),     QStringLiteral("x'00ff41'"),
                                QStringLiteral("x''"),    QStringLiteral("null"),
                                QStringLiteral("'3.0'"),  QStringLiteral("0.0"),
                                // Text with a zero byte, and text that is no valid UTF-8.
                                QStringLiteral("cast(x'410042' as text)"), QStringLiteral("cast(x'41ff42c3' as text)")};
    // Gives FUnique a different number in each row, since the same literal fills the seven columns
    // before it. The first arg replaces every %1, the second the remaining %2. The values are SQL
    // literals, not bound, so SQLite itself picks the storage class: '7' becomes the integer 7 in
    // FInt but stays text in FAny.
    int unique = 0;
    for (const QString &value : values)
        base.Execute(QStringLiteral("insert into TKinds values (%1, %1, %1, %1, %1, %1, %1, %2, 'x')")
                         .arg(value)
                         .arg(++unique));
    // The first select reads stored columns, the second expressions, which have no declared type,
    // and an alias with a quote inside it.
    const QStringList selects = {
        QStringLiteral("select rowid as \"__rowid__\", * from TKinds order by rowid"),
        QStringLiteral("select FInt + 1, \"FText\" as \"a\"\"b\", typeof(FAny), FAny is null from TKinds"),
        QStringLiteral("select * from TKinds where 0"), // no row: the record has no value types to go by
    };
    for (const QString &sql : selects) {
        SCOPED_TRACE(sql.toStdString());
        QSqlQuery qt(base.Database());
        qt.setForwardOnly(true);
        ASSERT_TRUE(qt.exec(sql));
        NativeStatement native(base.Database(), sql);
        // Stepped before the record is asked for, because Record is told whether a row is there.
        // The loop below starts with this row instead of stepping again, or the first row would be
        // skipped.
        bool hasRow = native.Step();

        const QSqlRecord expected = qt.record();
        const QSqlRecord record = native.Record(hasRow);
        ASSERT_EQ(record.count(), expected.count());
        for (int i = 0; i < record.count(); ++i) {
            EXPECT_EQ(record.fieldName(i), expected.fieldName(i));
            EXPECT_EQ(record.field(i).metaType(), expected.field(i).metaType()) << expected.fieldName(i).toStdString();
        }
        int rows = 0;
        // The native side already stands on its row when the body runs, so Qt's next() catches up
        // with it; the native step for the following row comes at the end of each round.
        for (; hasRow; hasRow = native.Step(), ++rows) {
            ASSERT_TRUE(qt.next());
            for (int i = 0; i < record.count(); ++i) {
                const QVariant want = qt.value(i);
                const QVariant have = native.Value(i);
                EXPECT_EQ(Shown(have), Shown(want)) << "row " << rows << ", column " << i;
                // Checked apart from equality, because QVariant compares numbers across types: an
                // int 1 equals a qlonglong 1, and only the type check tells them apart.
                EXPECT_EQ(have.metaType(), want.metaType());
                EXPECT_EQ(have.isNull(), want.isNull());
                EXPECT_EQ(have, want);
            }
        }
        EXPECT_FALSE(qt.next());
        // Keeps the comparison from passing on too few rows: both sides ending early together
        // would satisfy the checks above.
        EXPECT_EQ(rows, sql.endsWith(QLatin1String("where 0")) ? 0 : int(values.size()));
    }
}

TEST_F(NativeStatementTest, FieldsHoldWhatTheyMadeOfQtsValues)
{
    // Each field holds what its conversion makes of the value Qt's driver reads, or the read
    // refuses it naming the row: where the conversion refuses it, and a fraction in a whole-number
    // column, which the conversion would round.
    struct Case {
        const char *column;
        FieldType type;
        const char *stored;
        // Set only where Convert accepts the value but the read does not. Left null, the expected
        // reason is the message Convert itself gave.
        const char *refusedOnRead = nullptr;
    };
    // Whole numbers stand at and just past the edges of 32 and 16 bits: -2147483648 and -32768 are
    // the lowest that fit, 2147483648 and 32768 are one too many. The six characters of 123456
    // meet a field of size 5, and columns without a type keep the literal's own storage class.
    const std::vector<Case> cases = {
        {"integer", FieldType::Integer, "42"},          {"integer", FieldType::Integer, "-2147483648"},
        {"integer", FieldType::Integer, "2147483648"},  {"integer", FieldType::AutoInc, "-2147483649"},
        {"smallint", FieldType::SmallInt, "-32768"},    {"smallint", FieldType::SmallInt, "32768"},
        {"integer", FieldType::Integer, "2.5", "the field F holds 2.5, which is not a whole number"},
        {"integer", FieldType::Integer, "'7'"},
        {"integer", FieldType::Integer, "null"},        {"double", FieldType::Float, "3"},
        {"varchar(5)", FieldType::String, "123456"},    {"", FieldType::String, "5"},
        {"", FieldType::Boolean, "1"},                  {"", FieldType::Float, "x'41'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.stored);
        // A new table for each case, so its single row has rowid 1, the one the expected message
        // names.
        base.Execute(QStringLiteral("drop table if exists TOne"));
        base.Execute(QStringLiteral("create table TOne (F %1)").arg(QLatin1String(c.column)));
        base.Execute(QStringLiteral("insert into TOne values (%1)").arg(QLatin1String(c.stored)));
        db::Table one(base, QStringLiteral("TOne"));
        db::Field &field = one.AddField(QStringLiteral("F"), c.type, 5);
        QSqlQuery qt(base.Database());
        ASSERT_TRUE(qt.exec(QStringLiteral("select F from TOne")) && qt.next());
        // Either this or the refusal gets filled, depending on whether Convert throws; the checks
        // after Open choose by it.
        std::optional<QVariant> expected;
        QString refusal;
        try {
            expected = field.Convert(qt.value(0));
        } catch (const db::Error &error) {
            refusal = error.Message();
        }
        qt.finish();
        try {
            one.Open();
            // Must be fatal: the lines below dereference the optional.
            ASSERT_TRUE(expected.has_value()) << "opened where Qt's value is refused";
            EXPECT_EQ(field.Value().metaType(), expected->metaType());
            EXPECT_EQ(field.Value().isNull(), expected->isNull());
            EXPECT_EQ(field.Value(), *expected);
        } catch (const db::DamagedValue &error) {
            QString why = c.refusedOnRead ? QString::fromLatin1(c.refusedOnRead) : refusal;
            if (!why.endsWith(QLatin1Char('.')))
                why += QLatin1Char('.');
            EXPECT_EQ(error.Message(), "TOne, the row with rowid 1: " + why + " Correct the value in the database.");
            // The two must differ. For 2.5 Convert gives a value and a reason is listed, so true
            // meets false; where no reason is listed, Convert must have thrown, so false meets
            // true.
            EXPECT_NE(expected.has_value(), c.refusedOnRead == nullptr);
        }
    }
}

TEST_F(NativeStatementTest, BoundValuesAreStoredAsQtsDriverStoresThem)
{
    // Null, empty and extreme values stand beside plain ones. 18446744073709551615 does not fit
    // SQLite's signed 64-bit integer, so what should be stored is taken from Qt's row, not written
    // here.
    const QVariantList values = {
        QVariant(),
        QVariant(QMetaType::fromType<QString>()),
        QVariant(QMetaType::fromType<int>()),
        QString(),
        QString(QLatin1String("")),
        QStringLiteral("Кромка 'дуб' ё"),
        QStringLiteral("Shelf 7"),
        QStringLiteral("42"), // text a column's affinity may make a number of
        QString(QStringLiteral("a%1b")).arg(QChar(0)),
        QString(QChar(0xD800)), // a lone surrogate
        QByteArray(),
        QByteArray("", 0),
        QByteArray("\0a\xff", 3),
        0,
        -2147483647 - 1,
        true,
        false,
        uint(4294967295u),
        qlonglong(-9223372036854775807LL - 1),
        qulonglong(18446744073709551615ULL),
        0.1,
        -0.0,
        1e-300,
        float(0.5f),
        QChar(u'ё'),
    };
    // FUnique is left out and stays null, which a unique column may hold in many rows; FNeeded
    // takes its default.
    const QString insert = QStringLiteral("insert into TKinds (FInt, FReal, FText, FBlob, FAny) values (%1)")
                               .arg(db::detail::ParameterList(5));
    for (const QVariant &value : values) {
        SCOPED_TRACE(Shown(value));
        const QVariantList row(5, value);
        {
            QSqlQuery qt(base.Database());
            db::detail::Prepare(qt, insert);
            db::detail::BindAll(qt, row);
            db::detail::Exec(qt);
        }
        NativeStatement native(base.Database(), insert);
        native.BindAll(row);
        native.Execute();
        // Qt's insert came just before and no rows are deleted, so its row is this rowid less one.
        const qint64 nativeRow = native.LastInsertRowId();

        QSqlQuery stored(base.Database());
        // Storage class and literal are joined, so equal-looking values stay apart: the text 42
        // shows as integer42 in FInt but as text'42' in FAny. Ordering by rowid puts Qt's row
        // first.
        ASSERT_TRUE(stored.exec(QStringLiteral("select typeof(FInt) || quote(FInt), typeof(FReal) || quote(FReal), "
                                               "typeof(FText) || quote(FText), typeof(FBlob) || quote(FBlob), "
                                               "typeof(FAny) || quote(FAny) from TKinds where rowid in (%1, %2) "
                                               "order by rowid")
                                    .arg(nativeRow - 1)
                                    .arg(nativeRow)));
        ASSERT_TRUE(stored.next());
        QStringList byQt;
        for (int i = 0; i < 5; ++i)
            byQt << stored.value(i).toString();
        ASSERT_TRUE(stored.next());
        QStringList byNative;
        for (int i = 0; i < 5; ++i)
            byNative << stored.value(i).toString();
        EXPECT_EQ(byNative, byQt);
    }
}

TEST(HeldValues, TypeAndNullAreWhatQVariantItselfTells)
{
    // The layer tells them inline for every value it reads, converts or binds.
    QObject object;
    // In Qt 6 a variant holding a null QString is not itself null, while one made from a type
    // alone is, and so is one holding a null pointer. The list has each kind.
    const QVariantList values = {
        QVariant(),
        QVariant(QMetaType::fromType<int>()),
        QVariant(QMetaType::fromType<double>()),
        QVariant(QMetaType::fromType<QString>()),
        QString(),
        QString(QLatin1String("")),
        QStringLiteral("Shelf"),
        0,
        -7,
        false,
        0.0,
        qlonglong(1),
        QByteArray(),
        QVariant::fromValue(nullptr),
        QVariant::fromValue<void *>(nullptr),
        QVariant::fromValue<QObject *>(nullptr),
        QVariant::fromValue<QObject *>(&object),
    };
    for (const QVariant &value : values) {
        SCOPED_TRACE(Shown(value));
        EXPECT_EQ(db::detail::TypeOf(value), value.typeId());
        EXPECT_EQ(db::detail::IsNull(value), value.isNull());
    }
}

TEST_F(NativeStatementTest, FailuresCarrySQLitesMessageAndCodeAsThroughQt)
{
    // The first case collides with this row. Its FInt stays null, which the last query of this
    // test relies on.
    base.Execute(QStringLiteral("insert into TKinds (FUnique) values (1)"));
    struct Case {
        const char *what;
        QString sql;
        QVariantList values;
    };
    // The failures come from different stages: preparing, binding (two parameters, one value),
    // constraints and stepping. The abs case prepares well but overflows when run, as
    // 9223372036854775808 is one more than a 64-bit integer holds.
    const std::vector<Case> cases = {
        {"a unique key twice", QStringLiteral("insert into TKinds (FUnique) values (:p0)"), {1}},
        {"a Null where none may be", QStringLiteral("insert into TKinds (FNeeded) values (:p0)"), {QVariant()}},
        {"no such column", QStringLiteral("select FNone from TKinds"), {}},
        {"a statement that is none", QStringLiteral("selec 1"), {}},
        {"two statements at once", QStringLiteral("select 1; select 2"), {}},
        {"too few values", QStringLiteral("select * from TKinds where FInt = ? or FInt = :p0"), {1}},
        {"a failure while stepping", QStringLiteral("select abs(-9223372036854775807 - 1)"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<db::Error> qt = QtFailure(base, c.sql, c.values);
        const std::optional<db::Error> native = NativeFailure(base, c.sql, c.values);
        ASSERT_TRUE(qt.has_value());
        ASSERT_TRUE(native.has_value());
        EXPECT_EQ(native->Message(), qt->Message());
        EXPECT_EQ(native->ResultCode(), qt->ResultCode());
        EXPECT_EQ(native->IsFileFailure(), qt->IsFileFailure());
    }
    // And through the layer: a query that cannot be read fails to open with SQLite's message.
    db::Query query(base, QStringLiteral("QBad"), QStringLiteral("select FNone from TKinds"));
    try {
        query.Open();
        FAIL() << "opened";
    } catch (const db::Error &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("no such column: FNone"));
        EXPECT_EQ(error.ResultCode(), 1);
    }
    EXPECT_FALSE(query.Active());

    // A row that fails after the first is a failure of the whole read, not the end of the rows
    // (Qt's next() took it for the end and showed the rows before it).
    base.Execute(QStringLiteral("insert into TKinds (FInt, FUnique) values (-9223372036854775807 - 1, 2)"));
    // The sort key is 0 for the row with a null FInt and 1 for the new row, so the null, whose abs
    // is null, ranks before the one that overflows.
    db::Query partly(base, QStringLiteral("QPartly"),
                     QStringLiteral("select abs(FInt) from TKinds order by FInt is not null, rowid desc"));
    try {
        partly.Open();
        FAIL() << "opened with " << partly.RecordCount() << " rows";
    } catch (const db::Error &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("integer overflow"));
    }
    EXPECT_FALSE(partly.Active());
}
