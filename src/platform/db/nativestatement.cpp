/*
 * Runs one prepared SQLite statement on the connection handle borrowed from Qt: the constructor
 * compiles it, Bind fills its places, Step moves through the rows, and the column readers look at
 * the current row. Step resets the statement at the end of a run or on failure, which makes it
 * ready for new bindings; a run left early needs Reset first. Bindings survive a reset, and text
 * or blobs bound without a copy are plain pointers into the caller's values. The connection stays
 * Qt's, so the destructor gives back the statement alone.
 */
#include "platform/db/nativestatement.h"
#include "platform/db/error.h"
#include "platform/db/sqlhelpers.h"
#include <QSqlDriver>
#include <QSqlField>
#include <sqlite3.h>

namespace db::detail {

namespace {

// The type name is checked before the variant's bytes are read as a pointer; another driver's
// handle would otherwise be taken for an SQLite connection. The returned pointer is borrowed and
// must not be closed here.
sqlite3 *HandleOf(const QSqlDatabase &database)
{
    const QVariant handle = database.driver() ? database.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw Error(QStringLiteral("The connection is not an SQLite connection"));
    sqlite3 *native = *static_cast<sqlite3 *const *>(handle.constData());
    if (!native)
        throw Error(QStringLiteral("The connection is not open"));
    return native;
}

// Copies the text, so the result outlives SQLite's buffer. `bytes` counts bytes, not characters:
// 10 bytes give 5 UTF-16 units.
QString Utf16(const void *text, int bytes)
{
    return QString(static_cast<const QChar *>(text), bytes / int(sizeof(QChar)));
}

// The value's text when every byte the file holds there is ASCII (then each byte is one UTF-16
// unit, whatever either side would make of other bytes); false otherwise.
bool AsciiText(sqlite3_value *value, QString &text)
{
    // The text is asked for before its size, because this call may convert the value and the size
    // must be that of the converted form.
    const auto *bytes = sqlite3_value_text(value);
    const int size = sqlite3_value_bytes(value);
    for (int i = 0; i < size; ++i)
        if (bytes[i] >= 0x80)
            return false;
    text = QString::fromLatin1(reinterpret_cast<const char *>(bytes), size);
    return true;
}

// The column type Qt's driver gives a declared type.
int TypeOfDeclared(const QString &declared)
{
    // Whole names are compared, whatever their case, except for "numeric", which may have a
    // precision behind it: "NUMERIC(10,2)" is a double, while "varchar(20)" matches nothing and
    // ends as text.
    const QString type = declared.toLower();
    if (type == QLatin1String("integer") || type == QLatin1String("int"))
        return QMetaType::Int;
    if (type == QLatin1String("double") || type == QLatin1String("float") || type == QLatin1String("real")
        || type.startsWith(QLatin1String("numeric")))
        return QMetaType::Double;
    if (type == QLatin1String("blob"))
        return QMetaType::QByteArray;
    if (type == QLatin1String("boolean") || type == QLatin1String("bool"))
        return QMetaType::Bool;
    return QMetaType::QString;
}

// The column type Qt's driver gives a column without declared type: that of its first value.
int TypeOfStored(int storageClass)
{
    switch (storageClass) {
    case SQLITE_INTEGER:
        return QMetaType::Int;
    case SQLITE_FLOAT:
        return QMetaType::Double;
    case SQLITE_BLOB:
        return QMetaType::QByteArray;
    case SQLITE_TEXT:
        return QMetaType::QString;
    // Null, and the -1 that Record passes when there is no row.
    default:
        return QMetaType::UnknownType;
    }
}

} // namespace

NativeStatement::NativeStatement(const QSqlDatabase &database, const QString &sql) : database_(HandleOf(database))
{
    const void *tail = nullptr;
    // The size is in bytes and includes the closing zero: 10 characters give 22.
    const int size = int((sql.size() + 1) * qsizetype(sizeof(QChar)));
    const int result = sqlite3_prepare16_v2(database_, sql.utf16(), size, &statement_, &tail);
    // On a failed prepare SQLite leaves the statement null, so nothing needs freeing before the
    // throw.
    if (result != SQLITE_OK)
        Fail(result);
    // The tail is what follows the first statement. Spaces and line breaks there are accepted;
    // "select 1; select 2" is refused.
    if (tail && !QString(static_cast<const QChar *>(tail)).trimmed().isEmpty()) {
        // One statement at a time, as Qt's driver has it.
        const Error error(QString(static_cast<const QChar *>(sqlite3_errmsg16(database_))), SQLITE_MISUSE);
        // A constructor that throws gets no destructor call, so the statement is freed by hand,
        // after the message was copied.
        sqlite3_finalize(statement_);
        throw error;
    }
    // One buffer for each place, kept as long as the statement, because BindAscii hands SQLite
    // pointers into them.
    asciiText_.resize(std::size_t(sqlite3_bind_parameter_count(statement_)));
}

NativeStatement::~NativeStatement()
{
    sqlite3_finalize(statement_);
}

void NativeStatement::Fail(int resultCode) const
{
    throw Error(QString(static_cast<const QChar *>(sqlite3_errmsg16(database_))), resultCode);
}

// The statement must not be in the middle of a run: SQLite refuses to bind between a row and the
// reset. Places count from 1 in SQLite, so position 0 is place 1.
void NativeStatement::Bind(int position, const QVariant &value)
{
    const int place = position + 1;
    int result = SQLITE_OK;
    const int type = TypeOf(value);
    // A null string or byte array inside a valid variant is stored as Null too, while an empty one
    // that is not null stays an empty text or blob.
    if (IsNull(value) || (type == QMetaType::QString && static_cast<const QString *>(value.constData())->isNull())
        || (type == QMetaType::QByteArray && static_cast<const QByteArray *>(value.constData())->isNull())) {
        result = sqlite3_bind_null(statement_, place);
    } else {
        switch (type) {
        case QMetaType::QByteArray: {
            const QByteArray &bytes = *static_cast<const QByteArray *>(value.constData());
            // SQLITE_STATIC makes SQLite keep the pointer without copying, hence the demand that
            // the caller's value stay alive and unchanged.
            result = sqlite3_bind_blob(statement_, place, bytes.constData(), int(bytes.size()), SQLITE_STATIC);
            break;
        }
        case QMetaType::Int:
            result = sqlite3_bind_int(statement_, place, value.value<int>());
            break;
        case QMetaType::Bool:
            result = sqlite3_bind_int(statement_, place, value.value<bool>() ? 1 : 0);
            break;
        case QMetaType::Double:
            result = sqlite3_bind_double(statement_, place, value.value<double>());
            break;
        // Unsigned values take the 64-bit call, since 3000000000 does not fit a signed 32-bit one.
        case QMetaType::UInt:
        case QMetaType::LongLong:
            result = sqlite3_bind_int64(statement_, place, value.toLongLong());
            break;
        case QMetaType::QString: {
            const QString &text = *static_cast<const QString *>(value.constData());
            if (BindAscii(place, text))
                break;
            result = sqlite3_bind_text16(statement_, place, text.utf16(), int(text.size() * qsizetype(sizeof(QChar))),
                                         SQLITE_STATIC);
            break;
        }
        case QMetaType::QDate:
        case QMetaType::QTime:
        case QMetaType::QDateTime:
            // Never held by the layer's fields; Qt's driver has rules of its own for them.
            throw Error(QStringLiteral("Cannot store a value of type %1").arg(QLatin1String(value.typeName())));
        default: {
            const QString text = value.toString();
            // `text` is a local that ends with this case, so SQLite must take its own copy
            // (SQLITE_TRANSIENT).
            result = sqlite3_bind_text16(statement_, place, text.utf16(), int(text.size() * qsizetype(sizeof(QChar))),
                                         SQLITE_TRANSIENT);
            break;
        }
        }
    }
    if (result != SQLITE_OK)
        Fail(result);
}

bool NativeStatement::BindAscii(int place, const QString &text)
{
    if (place < 1 || place > int(asciiText_.size()))
        return false; // no such place: SQLite's own bind reports it
    const qsizetype size = text.size();
    const QChar *characters = text.constData();
    for (qsizetype i = 0; i < size; ++i)
        if (characters[i].unicode() >= 0x80)
            return false;
    // The buffer is reused from run to run. Resizing may move its bytes while the place still
    // points at the old ones, so the bind below must follow before any step.
    QByteArray &bytes = asciiText_[std::size_t(place - 1)];
    bytes.resize(size);
    char *out = bytes.data();
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char(characters[i].unicode());
    const int result = sqlite3_bind_text(statement_, place, bytes.constData(), int(size), SQLITE_STATIC);
    if (result != SQLITE_OK)
        Fail(result);
    return true;
}

void NativeStatement::BindAll(const QVariantList &values)
{
    // Checked first, since a place left unbound would silently keep the value of the previous run.
    if (sqlite3_bind_parameter_count(statement_) != values.size())
        throw Error(QStringLiteral("Parameter count mismatch"));
    for (int i = 0; i < values.size(); ++i)
        Bind(i, values.at(i));
}

// After false the statement stands at its start again, so another Step would run it anew: callers
// must stop at the first false.
bool NativeStatement::Step()
{
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE) {
        sqlite3_reset(statement_);
        return false;
    }
    // Qt's driver takes the code of a generic failure from the reset, and of others from the step.
    if (result == SQLITE_ERROR || result == SQLITE_CONSTRAINT)
        Fail(sqlite3_reset(statement_));
    // The message is copied before the reset, as it belongs to the connection and later calls may
    // replace it.
    const Error error(QString(static_cast<const QChar *>(sqlite3_errmsg16(database_))), result);
    sqlite3_reset(statement_);
    throw error;
}

void NativeStatement::Execute()
{
    // Rows that come back all the same are skipped, and the last Step leaves the statement reset.
    while (Step()) {
    }
}

void NativeStatement::Reset()
{
    sqlite3_reset(statement_);
}

// Needs a current row, that is, a Step that returned true with no Reset since. The result is a
// copy and stays valid after the next Step.
QVariant NativeStatement::Value(int column) const
{
    // The column's value once: each of SQLite's column functions takes the connection's lock.
    sqlite3_value *value = sqlite3_column_value(statement_, column);
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_value_int64(value)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(value));
    case SQLITE_NULL:
        // Null still carries the string type, so the variant is valid but null.
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB: {
        const void *bytes = sqlite3_value_blob(value);
        return QVariant(QByteArray(static_cast<const char *>(bytes), sqlite3_value_bytes(value)));
    }
    default: {
        // Most text is ASCII: read as the file holds it, it needs none of SQLite's conversion.
        QString ascii;
        if (AsciiText(value, ascii))
            return QVariant(ascii);
        // Text with other characters is converted to UTF-16 here; the size is asked for
        // afterwards, so that it counts the converted bytes.
        const void *text = sqlite3_value_text16(value);
        return QVariant(Utf16(text, sqlite3_value_bytes16(value)));
    }
    }
}

bool NativeStatement::WholeValue(int column, qint64 &value) const
{
    sqlite3_value *stored = sqlite3_column_value(statement_, column);
    // Tests how the value is stored, without converting: the text "12" and the real 3.0 both give
    // false and leave `value` untouched.
    if (sqlite3_value_type(stored) != SQLITE_INTEGER)
        return false;
    value = sqlite3_value_int64(stored);
    return true;
}

bool NativeStatement::NumberOfText(int column, QVariant &number) const
{
    sqlite3_value *stored = sqlite3_column_value(statement_, column);
    if (sqlite3_value_type(stored) != SQLITE_TEXT)
        return false;
    // Numeric affinity on a copy: what SQLite's arithmetic makes of a text it reads whole.
    sqlite3_value *copy = sqlite3_value_dup(stored);
    if (!copy)
        throw Error(QStringLiteral("Out of memory"), SQLITE_NOMEM);
    bool read = true;
    // This call converts its argument in place, which is why it works on a copy. "12" gives the
    // whole number 12, "1.5" a double, and "12a" stays text and gives false.
    switch (sqlite3_value_numeric_type(copy)) {
    case SQLITE_INTEGER:
        number = QVariant(qlonglong(sqlite3_value_int64(copy)));
        break;
    case SQLITE_FLOAT:
        number = QVariant(sqlite3_value_double(copy));
        break;
    default:
        read = false;
    }
    // The copy belongs to this method, so each outcome passes here instead of returning from the
    // switch.
    sqlite3_value_free(copy);
    return read;
}

QSqlRecord NativeStatement::Record(bool hasRow) const
{
    QSqlRecord record;
    const int count = sqlite3_column_count(statement_);
    for (int i = 0; i < count; ++i) {
        const QString name = QString(static_cast<const QChar *>(sqlite3_column_name16(statement_, i))).remove(QLatin1Char('"'));
        // Null for an expression such as count(*), which gives an empty string and so the type of
        // the stored value.
        const QString declared = QString(static_cast<const QChar *>(sqlite3_column_decltype16(statement_, i)));
        // The column's type may be asked for only while there is a row.
        const int type = !declared.isEmpty() ? TypeOfDeclared(declared)
                                             : TypeOfStored(hasRow ? sqlite3_column_type(statement_, i) : -1);
        record.append(QSqlField(name, QMetaType(type)));
    }
    return record;
}

qint64 NativeStatement::LastInsertRowId() const
{
    // The number belongs to the connection, not to this statement: read it before another insert
    // runs there.
    return sqlite3_last_insert_rowid(database_);
}

} // namespace db::detail
