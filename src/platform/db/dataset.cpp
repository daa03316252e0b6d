/*
 * Holds the rows of a query in memory with one current row that callers move, read and edit. Open
 * readies the fields and LoadRows fills rows_, then filters, calculates and sorts; cur_ is -1 when
 * there are no rows. Moving, sorting and refreshing first pass through CheckBrowseMode, which
 * posts a changed row and cancels an untouched one. Changes go to the file through WriteInsert,
 * WriteUpdate and WriteDelete, then Notify tells the views and NotifyDetails the detail data sets.
 * Hooks run in between and may change rows_, cur_ or state_, so several methods check these again
 * afterwards.
 */
#include "platform/db/dataset.h"
#include "platform/db/connection.h"
#include "platform/db/datasource.h"
#include "platform/db/nativestatement.h"
#include "platform/db/sqlhelpers.h"
#include "platform/db/table.h"
#include "platform/win/sysutils.h"
#include <QSqlField>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace db {

namespace {

// A value as rows are compared: Null before everything, numbers by value, text without regard
// to case. Sorting reads each row's values into these once instead of at every comparison.
struct Comparable {
    // A null leaves the other members at their defaults. Otherwise only the one that suits the
    // field type is filled: text for String, real for Float, whole for the rest.
    bool null = true;
    qint64 whole = 0;
    double real = 0;
    QString text;
};

Comparable ComparableOf(FieldType type, const QVariant &value)
{
    Comparable c;
    c.null = detail::IsNull(value);
    if (c.null)
        return c;
    if (type == FieldType::String)
        c.text = value.toString();
    else if (type == FieldType::Float)
        c.real = detail::Real(value);
    else
        c.whole = detail::Whole(value);
    return c;
}

int Compare(FieldType type, const Comparable &a, const Comparable &b)
{
    // Decided before the values are looked at: a null holds the default 0 or empty text and would
    // otherwise count as equal to a real 0 or an empty text.
    if (a.null || b.null)
        return a.null == b.null ? 0 : (a.null ? -1 : 1);
    switch (type) {
    case FieldType::String:
        return QString::compare(a.text, b.text, Qt::CaseInsensitive);
    case FieldType::Float:
        return a.real < b.real ? -1 : (a.real > b.real ? 1 : 0);
    default:
        return a.whole < b.whole ? -1 : (a.whole > b.whole ? 1 : 0);
    }
}

// For single comparisons, as in ApplyFilter and Locate. ApplySort prepares its values beforehand
// and calls Compare itself.
int CompareValues(FieldType type, const QVariant &a, const QVariant &b)
{
    return Compare(type, ComparableOf(type, a), ComparableOf(type, b));
}

// A stored text as a message quotes it: enough to find it, never a screenful.
QString ShortText(const QString &text)
{
    constexpr int kShown = 40;
    // A text of 40 characters is shown whole; one of 41 becomes its first 40 and an ellipsis.
    return text.size() > kShown ? text.left(kShown) + QChar(0x2026) : text;
}

// A whole number a field of the type holds as it is (Convert refuses the others).
bool FitsField(FieldType type, qint64 value)
{
    switch (type) {
    case FieldType::Integer:
    case FieldType::AutoInc:
        return value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max();
    case FieldType::SmallInt:
        return value >= -32768 && value <= 32767;
    default:
        // The other types have no short cut in LoadRows: their values go through StoredValue and
        // Convert.
        return false;
    }
}

// The field type that a declared column type stands for.
FieldType TypeOfColumn(const QString &declared, bool primaryKey, int &size)
{
    const QString type = declared.trimmed().toUpper();
    size = 0;
    // The order of the tests matters. SMALLINT also contains INT, so it has to be asked before the
    // general test, and an INTEGER primary key before both.
    if (type.startsWith(QLatin1String("INTEGER")) && primaryKey)
        return FieldType::AutoInc;
    if (type.startsWith(QLatin1String("SMALLINT")))
        return FieldType::SmallInt;
    if (type.contains(QLatin1String("INT")) || type.startsWith(QLatin1String("LONG")))
        return FieldType::Integer;
    if (type.startsWith(QLatin1String("DOUBLE")) || type.startsWith(QLatin1String("REAL"))
        || type.startsWith(QLatin1String("FLOAT")) || type.startsWith(QLatin1String("NUMERIC")))
        return FieldType::Float;
    if (type.startsWith(QLatin1String("BOOL")) || type == QLatin1String("BIT") || type == QLatin1String("YESNO"))
        return FieldType::Boolean;
    // VARCHAR(50) gives a size of 50. Brackets that do not hold one plain number, as in
    // DECIMAL(10,2), give 0, the same as no brackets.
    const int open = type.indexOf(QLatin1Char('('));
    const int close = type.indexOf(QLatin1Char(')'));
    if (open > 0 && close > open)
        size = type.mid(open + 1, close - open - 1).trimmed().toInt();
    return FieldType::String;
}

// Filter text: Field=value [and Field<>value ...].
struct FilterParser {
    // A reference, so the text must live as long as the parser, as the argument of SetFilter does.
    const QString &text;
    int pos = 0;

    [[noreturn]] void Fail() const
    {
        throw Error(QStringLiteral("Unsupported filter '%1'").arg(text));
    }
    void SkipSpaces()
    {
        while (pos < text.size() && text.at(pos).isSpace())
            ++pos;
    }
    bool AtEnd()
    {
        SkipSpaces();
        return pos >= text.size();
    }
    QString Word()
    {
        SkipSpaces();
        const int start = pos;
        while (pos < text.size() && (text.at(pos).isLetterOrNumber() || text.at(pos) == QLatin1Char('_')))
            ++pos;
        // A name or an "and" needs at least one character, so a stray sign such as a comma fails
        // here.
        if (pos == start)
            Fail();
        return text.mid(start, pos - start);
    }
    QString Name()
    {
        SkipSpaces();
        // A name in brackets is taken as it stands and may hold spaces, as in [Band name]=3.
        if (pos < text.size() && text.at(pos) == QLatin1Char('[')) {
            const int close = text.indexOf(QLatin1Char(']'), pos);
            if (close < 0)
                Fail();
            const QString name = text.mid(pos + 1, close - pos - 1);
            pos = close + 1;
            return name;
        }
        return Word();
    }
    bool NotEqual()
    {
        SkipSpaces();
        if (text.mid(pos, 2) == QLatin1String("<>")) {
            pos += 2;
            return true;
        }
        if (text.mid(pos, 1) == QLatin1String("=")) {
            pos += 1;
            return false;
        }
        Fail();
    }
    QVariant Literal()
    {
        SkipSpaces();
        if (pos >= text.size())
            Fail();
        if (text.at(pos) == QLatin1Char('\'')) {
            QString value;
            ++pos;
            while (true) {
                if (pos >= text.size())
                    Fail();
                if (text.at(pos) == QLatin1Char('\'')) {
                    // A doubled quote stands for one: 'don''t' reads as don't. A single one ends
                    // the literal, and text that ends before it fails.
                    if (pos + 1 < text.size() && text.at(pos + 1) == QLatin1Char('\'')) {
                        value += QLatin1Char('\'');
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    return value;
                }
                value += text.at(pos++);
            }
        }
        // Without quotes a literal runs to the next white space, so a text value with spaces in it
        // needs quotes.
        const int start = pos;
        while (pos < text.size() && !text.at(pos).isSpace())
            ++pos;
        const QString word = text.mid(start, pos - start);
        if (word.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (word.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        if (word.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
            return QVariant();
        bool ok = false;
        // Read with a decimal point whatever the user's locale. Whole numbers become doubles too;
        // ApplyFilter converts them to the type of the field.
        const double number = word.toDouble(&ok);
        if (!ok)
            Fail();
        return number;
    }
};

} // namespace

DataSet::DataSet(Connection &connection, QString name) : connection_(&connection), name_(std::move(name))
{
    connection_->Register(this);
}

DataSet::~DataSet()
{
    for (DataSet *detail : details_)
        detail->ForgetMaster();
    // A copy, because SetDataSet can lead back to RemoveSource, which changes sources_ while the
    // loop runs.
    const std::vector<DataSource *> sources = sources_;
    for (DataSource *source : sources)
        source->SetDataSet(nullptr);
    ReleaseStatements();
    // Null when the connection was destroyed first; its destructor clears the pointer.
    if (connection_)
        connection_->Unregister(this);
}

Connection &DataSet::GetConnection() const
{
    if (!connection_)
        throw Error(QStringLiteral("The connection of %1 no longer exists").arg(name_));
    return *connection_;
}

// ---- fields ----

Field &DataSet::NewField(const QString &name, FieldType type, FieldKind kind, int size, bool declared)
{
    // A loaded row has its value slots laid out by field index, so the set of fields must not
    // change while rows are in use.
    CheckInactive("add a field to");
    if (FindField(name))
        throw Error(QStringLiteral("%1 already has a field '%2'").arg(name_, name));
    auto field = std::make_unique<Field>(*this, name, type, kind, size);
    field->index_ = int(fields_.size());
    fieldList_.push_back(field.get());
    // Both tables hold the same number, the field's place in fieldList_: one under the lower-case
    // name for searches without regard to case, one under the exact name for the quicker search.
    fieldIndex_.insert(name.toLower(), field->index_);
    exactIndex_.insert(name, field->index_);
    fields_.push_back(std::move(field));
    // Fields made from the columns of a query pass false here. Unless some field was declared,
    // RemoveDynamicFields drops them all on closing and the next Open makes them anew.
    if (declared)
        declaredFields_ = true;
    if (kind == FieldKind::Calculated)
        hasCalcFields_ = true;
    return *fieldList_.back();
}

Field &DataSet::AddField(const QString &name, FieldType type, int size)
{
    return NewField(name, type, FieldKind::Data, size, true);
}

Field &DataSet::AddCalcField(const QString &name, FieldType type, int size)
{
    return NewField(name, type, FieldKind::Calculated, size, true);
}

Field &DataSet::AddLookupField(const QString &name, FieldType type, const QString &keyField, Table &lookupDataSet,
                               const QString &lookupKeyField, const QString &lookupResultField, int size)
{
    Field &field = NewField(name, type, FieldKind::Lookup, size, true);
    field.LookupSetup(keyField, lookupDataSet, lookupKeyField, lookupResultField);
    return field;
}

Field *DataSet::FindField(const QString &name) const
{
    // A slot only suggests a field: its name must match exactly, as the exact index would.
    const quint64 where = reinterpret_cast<quintptr>(name.constData());
    // A name written as a literal keeps its address from call to call, so the address alone picks
    // the slot and no text is hashed. A slot holds the field's index plus 1, so 0 means unused,
    // and the range check below covers numbers left over from fields since removed.
    int &recent = recentFields_[(where * 0x9E3779B97F4A7C15ull) >> 58]; // 64 slots, spread by a Fibonacci hash
    if (recent > 0 && recent <= int(fieldList_.size()) && fieldList_[recent - 1]->FieldName() == name)
        return fieldList_[recent - 1];
    const auto exact = exactIndex_.constFind(name);
    if (exact != exactIndex_.cend()) {
        recent = *exact + 1;
        return fieldList_[*exact];
    }
    // A match found only without regard to case is not put in the slot, where the exact comparison
    // would refuse it each time.
    const auto it = fieldIndex_.constFind(name.toLower());
    return it == fieldIndex_.cend() ? nullptr : fieldList_[*it];
}

Field &DataSet::FieldByName(const QString &name) const
{
    Field *field = FindField(name);
    if (!field)
        throw Error(QStringLiteral("%1: Field '%2' not found").arg(name_, name));
    return *field;
}

// The list and both tables only refer to the fields; fields_ owns them. All are cleared together
// so that none points to a destroyed field. A pointer that a caller kept to such a field ends with
// the closing of the data set.
void DataSet::RemoveDynamicFields()
{
    if (declaredFields_)
        return;
    fieldList_.clear();
    fieldIndex_.clear();
    exactIndex_.clear();
    fields_.clear();
    columnOfField_.clear();
}

void DataSet::CreateFieldsFromColumns()
{
    for (const ColumnInfo &column : columns_) {
        int size = 0;
        const FieldType type = TypeOfColumn(column.type, column.primaryKey, size);
        NewField(column.name, type, FieldKind::Data, size, false);
    }
}

// For a query without table columns to ask. The types come from the record itself, so all whole
// numbers become Integer and no text gets a size. An offset of 1 skips the rowid in front.
void DataSet::CreateFieldsFromRecord(const QSqlRecord &record, int offset)
{
    for (int i = offset; i < record.count(); ++i) {
        FieldType type = FieldType::String;
        switch (record.field(i).metaType().id()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            type = FieldType::Integer;
            break;
        case QMetaType::Double:
            type = FieldType::Float;
            break;
        case QMetaType::Bool:
            type = FieldType::Boolean;
            break;
        default:
            break;
        }
        NewField(record.fieldName(i), type, FieldKind::Data, 0, false);
    }
}

// Notes for each data field which column of the select it reads; calculated and lookup fields keep
// -1. With the rowid in front the offset is 1, so a field that matches the third name (i = 2)
// reads column 3. A data field without a column is an error rather than an empty value.
void DataSet::MapFields(const QStringList &columnNames, int offset)
{
    columnOfField_.assign(fieldList_.size(), -1);
    for (Field *field : fieldList_) {
        if (field->Kind() != FieldKind::Data)
            continue;
        int column = -1;
        for (int i = 0; i < columnNames.size(); ++i) {
            if (columnNames.at(i).compare(field->FieldName(), Qt::CaseInsensitive) == 0) {
                column = i;
                break;
            }
        }
        if (column < 0)
            throw Error(QStringLiteral("%1: Field '%2' not found").arg(name_, field->FieldName()));
        columnOfField_[field->Index()] = column + offset;
    }
}

void DataSet::ResolveLookups()
{
    // Fields that look up the same column of the same table, into the same type, share one list,
    // read once (a details table has five band names and five band colours).
    std::vector<const Field *> read;
    const auto sameList = [](const Field &a, const Field &b) {
        return a.lookupDataSet_ == b.lookupDataSet_ && a.lookupKeyField_ == b.lookupKeyField_
            && a.lookupResultField_ == b.lookupResultField_ && a.type_ == b.type_ && a.size_ == b.size_;
    };
    for (Field *field : fieldList_) {
        if (field->Kind() != FieldKind::Lookup)
            continue;
        Field *key = FindField(field->KeyFieldName());
        // The key has to be a data field because RowValue takes its value straight from the row,
        // where a lookup field holds none of its own.
        if (!key || key->Kind() != FieldKind::Data)
            throw Error(QStringLiteral("%1: lookup field '%2' needs the data field '%3'")
                            .arg(name_, field->FieldName(), field->KeyFieldName()));
        field->keyIndex_ = key->Index();
        const auto same = std::find_if(read.begin(), read.end(), [&](const Field *r) { return sameList(*r, *field); });
        if (same != read.end()) {
            field->lookupCache_ = (*same)->lookupCache_;
        } else {
            field->RefreshLookupList();
            read.push_back(field);
        }
    }
}

// Lookup fields at the end need no slot, as their values are found through the key. One between
// other fields keeps its slot, so that a field's index remains its place in the row: data, lookup,
// data, lookup gives 3.
std::size_t DataSet::ValueSlots() const
{
    std::size_t count = fieldList_.size();
    while (count > 0 && fieldList_[count - 1]->Kind() == FieldKind::Lookup)
        --count;
    return count;
}

void DataSet::RefreshLookupLists()
{
    for (Field *field : fieldList_)
        if (field->Kind() == FieldKind::Lookup)
            field->RefreshLookupList();
}

// ---- reading rows ----

QSqlQuery &DataSet::Statement(const QString &sql)
{
    auto it = statements_.find(sql);
    if (it == statements_.end()) {
        QSqlQuery query(GetConnection().Database());
        query.setForwardOnly(true);
        detail::Prepare(query, sql);
        it = statements_.insert(sql, query);
    }
    return it.value();
}

detail::NativeStatement &DataSet::NativeStatementFor(const QString &sql)
{
    // A new text makes an empty entry, filled just below and kept until ReleaseStatements, so a
    // statement run again is not prepared again. If preparing it throws, the entry stays empty and
    // the next call tries once more.
    std::unique_ptr<detail::NativeStatement> &kept = nativeStatements_[sql];
    if (!kept)
        kept = std::make_unique<detail::NativeStatement>(GetConnection().Database(), sql);
    return *kept;
}

void DataSet::ReleaseStatements()
{
    for (QSqlQuery &query : statements_)
        query.finish();
    statements_.clear();
    nativeStatements_.clear(); // before the connection closes: SQLite closes no connection with statements
}

// Builds the rows in a local vector and replaces rows_ only when all of them are read. Filtering
// comes first, so no calculation is spent on rows that drop out; this works because both filter
// and sort accept only data fields. Without readColumns the columns and the mapping of the last
// read are used again.
void DataSet::LoadRows(bool readColumns)
{
    if (readColumns) {
        columns_ = Columns();
        if (!columns_.empty()) {
            if (!declaredFields_ && fields_.empty())
                CreateFieldsFromColumns();
            QStringList names;
            for (const ColumnInfo &column : columns_)
                names << column.name;
            MapFields(names, SelectsRowIds() ? 1 : 0);
        }
    }

    QString sql;
    QVariantList params;
    std::vector<Row> rows;
    if (SelectStatement(sql, params)) {
        // SQLite's own interface: Qt's fetching costs more than SQLite's reading of the rows.
        detail::NativeStatement query(GetConnection().Database(), sql);
        query.BindAll(params);
        bool hasRow = query.Step();
        const int offset = SelectsRowIds() ? 1 : 0;
        // Without table columns the result itself tells the names. The mapping is made again only
        // when asked for or when it no longer has an entry for each field.
        if (columns_.empty() && (readColumns || columnOfField_.size() != fieldList_.size())) {
            const QSqlRecord record = query.Record(hasRow);
            if (!declaredFields_ && fields_.empty())
                CreateFieldsFromRecord(record, offset);
            QStringList names;
            for (int i = offset; i < record.count(); ++i)
                names << record.fieldName(i);
            MapFields(names, offset);
        }
        // Counted only now, as the fields may have been made just above.
        const int count = int(ValueSlots());
        for (; hasRow; hasRow = query.Step()) {
            Row row;
            if (offset)
                row.id = query.Value(0).toLongLong();
            // Each value made in its place: a row is filled at every read of every row.
            row.values.reserve(std::size_t(count));
            for (int i = 0; i < count; ++i) {
                const int column = columnOfField_[i];
                qint64 whole = 0;
                // Three ways: a field without a column gets an empty value; a whole number in the
                // field's range goes straight in; everything else is checked by StoredValue. So
                // 300 in a SmallInt field takes the short way and 40000 the long one.
                if (column < 0)
                    row.values.emplace_back();
                else if (query.WholeValue(column, whole) && FitsField(fieldList_[i]->DataType(), whole))
                    row.values.emplace_back(int(whole)); // what Convert makes of it, without the QVariant on the way
                else
                    row.values.push_back(StoredValue(query, column, *fieldList_[i], row.id, int(rows.size())));
            }
            rows.push_back(std::move(row));
        }
    } else if (columnOfField_.size() != fieldList_.size()) {
        // There is nothing to select, so the data set stays empty, but the mapping still needs an
        // entry for each field.
        columnOfField_.assign(fieldList_.size(), -1);
    }
    rows_ = std::move(rows);
    ApplyFilter();
    CalculateAll();
    ApplySort();
}

// Reads one row again by its rowid, into the slots it already has. Fields without a column are
// passed over, and when the row is no longer in the file its values stay as they were.
void DataSet::ReadRow(Row &row, const QString &sql)
{
    detail::NativeStatement &query = NativeStatementFor(sql);
    query.Bind(0, row.id);
    if (!query.Step())
        return;
    try {
        for (Field *field : fieldList_) {
            const int column = columnOfField_[field->Index()];
            if (column >= 0)
                row.values[field->Index()] = StoredValue(query, column, *field, row.id, cur_);
        }
    } catch (...) {
        // The statement is kept for the next call, and one that stopped on a row would hold
        // SQLite's read transaction open until it is reset.
        query.Reset();
        throw;
    }
    query.Reset();
}

QVariant DataSet::StoredValue(const detail::NativeStatement &query, int column, const Field &field, qint64 rowId,
                              int position) const
{
    QVariant value = query.Value(column);
    const auto damaged = [&](const QString &what) {
        QString text = what;
        if (!text.endsWith(QLatin1Char('.')))
            text += QLatin1Char('.');
        return DamagedValue(QStringLiteral("%1, %2: %3 Correct the value in the database.")
                                .arg(name_, RowName(rowId, position), text));
    };
    // The point-or-comma rule is for what the user types: a stored number is the one SQLite reads.
    if (field.IsNumeric() && detail::TypeOf(value) == QMetaType::QString && !value.toString().trimmed().isEmpty()
        && !query.NumberOfText(column, value))
        throw damaged(QStringLiteral("the field %1 holds the text '%2', which the database does not read as a "
                                     "number (its decimal separator is a point)")
                          .arg(field.FieldName(), ShortText(value.toString())));
    const FieldType type = field.DataType();
    // 2.5 in a whole-number field raises here with the value in the message, while 2.0 goes on to
    // Convert. Infinity and NaN are left to Convert as well, since trunc says nothing useful about
    // them.
    if ((type == FieldType::Integer || type == FieldType::SmallInt || type == FieldType::AutoInc)
        && detail::TypeOf(value) == QMetaType::Double && std::isfinite(value.toDouble())
        && value.toDouble() != std::trunc(value.toDouble()))
        throw damaged(QStringLiteral("the field %1 holds %2, which is not a whole number")
                          .arg(field.FieldName(), win::FloatToStr(value.toDouble())));
    try {
        return field.Convert(value);
    } catch (const DamagedValue &) {
        throw;
    } catch (const Error &error) {
        // A plain Error gains the data set and the row here and becomes a DamagedValue, the one
        // kind of exception that KeepReadFailure holds back.
        throw damaged(error.Message());
    }
}

QString DataSet::RowName(qint64 rowId, int position) const
{
    // Without a rowid only the place is known; it counts from 0 here and from 1 in the message.
    if (!SelectsRowIds())
        return QStringLiteral("row %1").arg(position + 1);
    // A single INTEGER PRIMARY KEY column is the rowid under its own name.
    const ColumnInfo *key = nullptr;
    int keys = 0;
    for (const ColumnInfo &column : columns_)
        if (column.primaryKey) {
            ++keys;
            key = &column;
        }
    // SQLite makes a key column another name of the rowid only when it is declared as exactly
    // INTEGER. With INT, or with a key of several columns, the two numbers can differ, so the
    // message then speaks of the rowid.
    if (keys == 1 && key->type.compare(QLatin1String("integer"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("the row with %1 %2").arg(key->name).arg(rowId);
    return QStringLiteral("the row with rowid %1").arg(rowId);
}

// Holds a DamagedValue back instead of letting it out at once. Open, Refresh and Reload can so
// finish with no rows and tell views and details, and raise the kept exception at their end
// through CheckRowsRead. Other exceptions pass straight through. A read that succeeds clears an
// older failure.
void DataSet::KeepReadFailure(bool readColumns)
{
    try {
        LoadRows(readColumns);
        readFailure_ = nullptr;
    } catch (const DamagedValue &) {
        // No rows rather than another row's: nothing is shown or written as if it were these.
        rows_.clear();
        readFailure_ = std::current_exception();
    }
}

void DataSet::CheckRowsRead() const
{
    if (readFailure_)
        std::rethrow_exception(readFailure_);
}

void DataSet::ApplyFilter()
{
    if (!filtered_ || filterTerms_.empty())
        return;
    // All terms are looked up and converted before the first row is moved, so a bad name or value
    // throws while rows_ is still whole.
    std::vector<std::pair<const Field *, QVariant>> terms;
    for (const FilterTerm &term : filterTerms_) {
        const Field &field = FieldByName(term.field);
        if (field.Kind() != FieldKind::Data)
            throw Error(QStringLiteral("%1: cannot filter by field '%2'").arg(name_, term.field));
        terms.emplace_back(&field, field.Convert(term.value));
    }
    std::vector<Row> kept;
    for (Row &row : rows_) {
        bool match = true;
        for (std::size_t i = 0; i < terms.size() && match; ++i) {
            const Field *field = terms[i].first;
            const bool equal =
                CompareValues(field->DataType(), row.values[field->Index()], terms[i].second) == 0
                && row.values[field->Index()].isNull() == terms[i].second.isNull();
            // Unlike in SQL, a null row passes Field<>5: it is not equal to 5, and the term asks
            // for just that. Field=null keeps the rows without a value.
            match = filterTerms_[i].notEqual ? !equal : equal;
        }
        if (match)
            kept.push_back(std::move(row));
    }
    rows_ = std::move(kept);
}

void DataSet::ApplySort()
{
    if (sortKeys_.empty() || rows_.size() < 2)
        return;
    std::vector<std::pair<int, bool>> keys;
    std::vector<FieldType> types;
    for (const SortKey &key : sortKeys_) {
        const Field &field = FieldByName(key.field);
        if (field.Kind() != FieldKind::Data)
            throw Error(QStringLiteral("%1: cannot sort by field '%2'").arg(name_, key.field));
        keys.emplace_back(field.Index(), key.descending);
        types.push_back(field.DataType());
    }
    const std::size_t keyCount = keys.size();
    // One flat table with keyCount entries per row: with two keys, the second key of row 3 is at 3
    // * 2 + 1 = 7.
    std::vector<Comparable> values(rows_.size() * keyCount);
    for (std::size_t row = 0; row < rows_.size(); ++row)
        for (std::size_t k = 0; k < keyCount; ++k)
            values[row * keyCount + k] = ComparableOf(types[k], rows_[row].values[std::size_t(keys[k].first)]);
    const auto before = [&](int a, int b) {
        for (std::size_t k = 0; k < keyCount; ++k) {
            int c = Compare(types[k], values[std::size_t(a) * keyCount + k], values[std::size_t(b) * keyCount + k]);
            // Turning the sign also turns the place of nulls: they come first ascending and last
            // descending.
            if (keys[k].second)
                c = -c;
            if (c != 0)
                return c < 0;
        }
        return false;
    };
    // Sorts row numbers instead of rows, so each row is moved once, at the end. Rows equal in all
    // keys keep their order, as the sort is stable.
    std::vector<int> order(rows_.size());
    std::iota(order.begin(), order.end(), 0);
    // Rows already in order (a table read again, an order set again) stay as they are.
    if (std::is_sorted(order.begin(), order.end(), before))
        return;
    std::stable_sort(order.begin(), order.end(), before);
    std::vector<Row> sorted;
    sorted.reserve(rows_.size());
    int current = -1;
    for (std::size_t i = 0; i < order.size(); ++i) {
        // Follows the current row to its new place: with cur_ 2 and the order 2, 0, 1 it lands at
        // 0. During LoadRows cur_ still belongs to the rows before; Open, Refresh and Reload set
        // it afterwards.
        if (order[i] == cur_)
            current = int(i);
        sorted.push_back(std::move(rows_[order[i]]));
    }
    rows_ = std::move(sorted);
    if (cur_ >= 0)
        cur_ = current;
}

void DataSet::CalculateRow(int row)
{
    if (!hasCalcFields_ || !OnCalcFields || row < 0)
        return;
    // Emptied first, so a field that the hook leaves alone this time does not keep its old result.
    for (Field *field : fieldList_)
        if (field->Kind() == FieldKind::Calculated)
            rows_[row].values[field->Index()] = QVariant();
    // In the CalcFields state SetFieldValue takes calculated fields only and writes them to
    // calcRow_, which need not be the current row. Both members are put back afterwards, even on
    // an exception, because this also runs in the middle of an edit or insert that has to go on.
    const DataSetState state = state_;
    const int calcRow = calcRow_;
    state_ = DataSetState::CalcFields;
    calcRow_ = row;
    try {
        OnCalcFields(*this);
    } catch (...) {
        state_ = state;
        calcRow_ = calcRow;
        throw;
    }
    state_ = state;
    calcRow_ = calcRow;
}

void DataSet::CalculateAll()
{
    if (!hasCalcFields_ || !OnCalcFields)
        return;
    for (int row = 0; row < int(rows_.size()); ++row)
        CalculateRow(row);
}

// ---- opening and closing ----

void DataSet::CheckInactive(const char *what) const
{
    if (Active())
        throw Error(QStringLiteral("Cannot %1 the open data set %2").arg(QLatin1String(what), name_));
}

void DataSet::CheckActive() const
{
    if (!Active())
        throw Error(QStringLiteral("Cannot perform this operation on the closed data set %1").arg(name_));
}

void DataSet::Open()
{
    if (Active())
        return;
    if (BeforeOpen)
        BeforeOpen(*this);
    GetConnection().CheckConnected();
    // On an exception the data set is as closed as before: state_ is still Inactive, and the rows,
    // statements and dynamic fields go. A damaged value does not end up here, as KeepReadFailure
    // holds it back.
    try {
        ResolveLookups();
        KeepReadFailure(true);
    } catch (...) {
        rows_.clear();
        ReleaseStatements();
        RemoveDynamicFields();
        throw;
    }
    state_ = DataSetState::Browse;
    cur_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
    modified_ = false;
    Notify(DataEvent::ActiveChanged);
    NotifyDetails();
    if (AfterOpen)
        AfterOpen(*this);
    if (AfterScroll)
        AfterScroll(*this);
    // Comes last, so views, details and hooks have already been told. The caller gets the
    // exception while the data set is active and has no rows.
    CheckRowsRead();
}

void DataSet::Close()
{
    if (!Active())
        return;
    // Goes first, so whatever is notified below finds the data set closed, and a nested Close
    // returns at once. A row still being edited is dropped with the rest, not posted.
    state_ = DataSetState::Inactive;
    rows_.clear();
    readFailure_ = nullptr;
    cur_ = -1;
    bof_ = eof_ = true;
    saved_.clear();
    changed_.clear();
    modified_ = false;
    ReleaseStatements();
    RemoveDynamicFields();
    Notify(DataEvent::ActiveChanged);
    NotifyDetails();
}

void DataSet::SetActive(bool active)
{
    if (active)
        Open();
    else
        Close();
}

int DataSet::FindRowById(qint64 id) const
{
    for (int i = 0; i < int(rows_.size()); ++i)
        if (rows_[i].id == id)
            return i;
    return -1;
}

void DataSet::Refresh()
{
    CheckActive();
    CheckBrowseMode();
    // Taken after CheckBrowseMode, which may post or cancel a row and so change which one is
    // current.
    const bool byId = SelectsRowIds() && cur_ >= 0;
    const qint64 id = cur_ >= 0 ? rows_[cur_].id : 0;
    const int oldRow = cur_;
    KeepReadFailure(true);
    int row = byId ? FindRowById(id) : -1;
    // The row is gone or has no id to find it by, so the place is kept as far as it exists: old
    // place 7 with 5 rows left gives 4, and -1 gives 0.
    if (row < 0)
        row = std::min(std::max(oldRow, 0), int(rows_.size()) - 1);
    cur_ = rows_.empty() ? -1 : row;
    bof_ = eof_ = rows_.empty();
    Notify(DataEvent::DataSetChanged);
    NotifyDetails();
    CheckRowsRead();
}

// Differs from Refresh in three ways: it keeps the column mapping, goes to the first row instead
// of finding the old one, and does not settle a pending edit, which has to be done before the
// call.
void DataSet::Reload()
{
    KeepReadFailure(false);
    cur_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
    Notify(DataEvent::DataSetChanged);
    NotifyDetails();
    if (AfterScroll)
        AfterScroll(*this);
    CheckRowsRead();
}

// ---- moving ----

void DataSet::AfterMove(int oldRow)
{
    // Views and details hear only of a real change of place. AfterScroll runs either way, for
    // instance for Next on the last row.
    if (cur_ != oldRow) {
        Notify(DataEvent::Scrolled);
        NotifyDetails();
    }
    if (AfterScroll)
        AfterScroll(*this);
}

void DataSet::First()
{
    CheckActive();
    CheckBrowseMode();
    if (BeforeScroll)
        BeforeScroll(*this);
    const int oldRow = cur_;
    cur_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
    AfterMove(oldRow);
}

void DataSet::Last()
{
    CheckActive();
    CheckBrowseMode();
    if (BeforeScroll)
        BeforeScroll(*this);
    const int oldRow = cur_;
    // Gives -1 when there are no rows, which stands for no current row throughout.
    cur_ = int(rows_.size()) - 1;
    eof_ = true;
    bof_ = rows_.empty();
    AfterMove(oldRow);
}

void DataSet::Next()
{
    MoveBy(1);
}

void DataSet::Prior()
{
    MoveBy(-1);
}

int DataSet::MoveBy(int distance)
{
    CheckActive();
    CheckBrowseMode();
    if (BeforeScroll)
        BeforeScroll(*this);
    const int oldRow = cur_;
    const int last = int(rows_.size()) - 1;
    if (distance > 0) {
        // Only a step beyond the last row sets eof_, not arriving on it. With 3 rows, Next from
        // place 1 goes to 2 with eof_ false, and the following Next stays at 2 and sets it. A loop
        // that runs until eof_ therefore still sees the last row. bof_ works the same way at the
        // other end.
        if (cur_ + distance > last) {
            cur_ = last;
            eof_ = true;
        } else {
            cur_ += distance;
            eof_ = false;
        }
        // Kept when the row did not change: after opening a data set with one row, Next leaves
        // bof_ and eof_ both true.
        if (cur_ != oldRow)
            bof_ = false;
    } else if (distance < 0) {
        if (cur_ + distance < 0) {
            cur_ = rows_.empty() ? -1 : 0;
            bof_ = true;
        } else {
            cur_ += distance;
            bof_ = false;
        }
        if (cur_ != oldRow)
            eof_ = false;
    }
    AfterMove(oldRow);
    // The distance really covered, which the ends can cut short: MoveBy(5) from the first of 3
    // rows returns 2.
    return cur_ - oldRow;
}

void DataSet::SetRecNo(int recNo)
{
    CheckActive();
    if (recNo < 1 || recNo > int(rows_.size()))
        throw Error(QStringLiteral("%1 has no record %2").arg(name_).arg(recNo));
    CheckBrowseMode();
    if (BeforeScroll)
        BeforeScroll(*this);
    const int oldRow = cur_;
    // Limited once more, because CheckBrowseMode can cancel an untouched new row and BeforeScroll
    // can run other code. Record 5 of 5 becomes record 4 when the new row goes.
    cur_ = std::min(recNo, int(rows_.size())) - 1;
    bof_ = eof_ = false;
    AfterMove(oldRow);
}

bool DataSet::Locate(const QString &fieldName, const QVariant &value, int options)
{
    CheckActive();
    CheckBrowseMode();
    const Field &field = FieldByName(fieldName);
    const bool caseInsensitive = options & LocateCaseInsensitive;
    const bool partial = options & LocatePartialKey;
    const QVariant wanted = field.DataType() == FieldType::String ? value : field.Convert(value);
    const QString wantedText = value.toString();
    for (int row = 0; row < int(rows_.size()); ++row) {
        // Read through RowValue, so lookup and calculated fields can be searched as well as data
        // fields.
        const QVariant have = RowValue(row, field);
        bool match;
        // A null search value takes the other branch even for text, where it matches only a null.
        // With partial matching, a text that is empty but not null matches the first row that has
        // a value.
        if (field.DataType() == FieldType::String && !wanted.isNull()) {
            const QString text = have.toString();
            const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
            match = !have.isNull()
                && (partial ? text.startsWith(wantedText, cs) : text.compare(wantedText, cs) == 0);
        } else {
            match = have.isNull() == wanted.isNull() && CompareValues(field.DataType(), have, wanted) == 0;
        }
        if (match) {
            // BeforeScroll and the move happen only for a match. A search without one leaves the
            // current row where it is, though a pending edit has been settled above.
            if (BeforeScroll)
                BeforeScroll(*this);
            const int oldRow = cur_;
            cur_ = row;
            bof_ = eof_ = false;
            AfterMove(oldRow);
            return true;
        }
    }
    return false;
}

// ---- editing ----

void DataSet::CheckCanModify() const
{
    if (!CanModify())
        throw Error(QStringLiteral("Cannot modify the read-only data set %1").arg(name_));
}

void DataSet::PostDetails()
{
    // A copy, since posting runs hooks that may add or remove details.
    const std::vector<DataSet *> details = details_;
    for (DataSet *detail : details)
        if (detail->Active())
            detail->CheckBrowseMode();
}

void DataSet::CheckBrowseMode()
{
    CheckActive();
    // The views are told first, as one may answer by storing input that it still holds, which sets
    // modified_. Only then, with the details posted too, is it known whether the row is to be
    // posted or cancelled.
    Notify(DataEvent::UpdateRecord);
    PostDetails();
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) {
        // If Post throws, the exception also stops the move, sort or refresh that called this, and
        // the row stays in edit.
        if (modified_)
            Post();
        else
            Cancel();
    }
}

// The counterpart of CheckBrowseMode that writes nothing. The details go first, all the way down,
// so none of them is left with a pending row when the master tells them of its own cancelling.
void DataSet::CancelEdits()
{
    const std::vector<DataSet *> details = details_;
    for (DataSet *detail : details)
        if (detail->Active())
            detail->CancelEdits();
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        Cancel();
}

void DataSet::Insert()
{
    BeginInsert(false);
}

void DataSet::Append()
{
    BeginInsert(true);
}

void DataSet::BeginInsert(bool append)
{
    CheckActive();
    CheckRowsRead();
    CheckBrowseMode();
    CheckCanModify();
    if (BeforeInsert)
        BeforeInsert(*this);
    if (BeforeScroll)
        BeforeScroll(*this);
    rowBeforeInsert_ = cur_;
    // Insert puts the new row before the current one, Append at the end: with 4 rows and cur_ 1,
    // that is place 1 or 4. In an empty data set both give 0.
    const int position = append || cur_ < 0 ? int(rows_.size()) : cur_;
    Row row;
    row.values.resize(ValueSlots());
    rows_.insert(rows_.begin() + position, std::move(row));
    cur_ = position;
    bof_ = eof_ = false;
    saved_.clear();
    changed_.assign(fieldList_.size(), 0);
    // Set before the hooks, because SetFieldValue and SetNewRecordValue need it to fill the new
    // row. An exception from one of them takes the row out again, much as Cancel would.
    state_ = DataSetState::Insert;
    try {
        InitNewRecord();
        CalculateRow(cur_);
        if (OnNewRecord)
            OnNewRecord(*this);
    } catch (...) {
        rows_.erase(rows_.begin() + cur_);
        cur_ = std::min(rowBeforeInsert_, int(rows_.size()) - 1);
        bof_ = eof_ = rows_.empty();
        state_ = DataSetState::Browse;
        modified_ = false;
        changed_.clear();
        Notify(DataEvent::DataSetChanged);
        throw;
    }
    // What the new row holds so far is no change of the user's: an untouched row is cancelled.
    modified_ = false;
    Notify(DataEvent::StateChanged);
    Notify(DataEvent::DataSetChanged);
    NotifyDetails();
    if (AfterInsert)
        AfterInsert(*this);
    if (AfterScroll)
        AfterScroll(*this);
}

void DataSet::Edit()
{
    CheckActive();
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        return;
    CheckRowsRead();
    // Without a row to edit, a new one is started instead.
    if (rows_.empty()) {
        Insert();
        return;
    }
    CheckBrowseMode();
    CheckCanModify();
    if (BeforeEdit)
        BeforeEdit(*this);
    // Asked again because BeforeEdit may have removed the rows, and cur_ would then point to
    // nothing.
    if (rows_.empty()) {
        Insert();
        return;
    }
    // The copy is what Cancel puts back. changed_ starts with no field marked and later tells
    // WriteUpdate which ones were set.
    saved_ = rows_[cur_].values;
    changed_.assign(fieldList_.size(), 0);
    modified_ = false;
    state_ = DataSetState::Edit;
    Notify(DataEvent::StateChanged);
}

void DataSet::Post()
{
    CheckActive();
    Notify(DataEvent::UpdateRecord);
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return;
    PostDetails();
    if (BeforePost)
        BeforePost(*this);
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return; // the rule cancelled the row
    Row &row = rows_[cur_];
    // If writing throws, nothing below has happened yet: the state, the saved values and the marks
    // remain, so the row can be corrected and posted again, or cancelled.
    if (state_ == DataSetState::Insert)
        WriteInsert(row);
    else
        WriteUpdate(row, changed_);
    state_ = DataSetState::Browse;
    modified_ = false;
    saved_.clear();
    changed_.clear();
    // Calculated again because the write gets the row by reference and may have changed values in
    // it.
    CalculateRow(cur_);
    Notify(DataEvent::StateChanged);
    Notify(DataEvent::RecordChanged);
    NotifyDetails();
    if (AfterPost)
        AfterPost(*this);
}

void DataSet::Cancel()
{
    CheckActive();
    if (state_ == DataSetState::Edit) {
        rows_[cur_].values = saved_;
        saved_.clear();
        changed_.clear();
        modified_ = false;
        state_ = DataSetState::Browse;
        Notify(DataEvent::StateChanged);
        Notify(DataEvent::RecordChanged);
        NotifyDetails();
    } else if (state_ == DataSetState::Insert) {
        rows_.erase(rows_.begin() + cur_);
        // Goes back to the row that was current before the insert. With 4 rows and cur_ 1, Insert
        // puts the new row at 1, and after erasing it place 1 is the old row again. From an empty
        // data set the result is -1.
        cur_ = std::min(rowBeforeInsert_, int(rows_.size()) - 1);
        bof_ = eof_ = rows_.empty();
        changed_.clear();
        modified_ = false;
        state_ = DataSetState::Browse;
        Notify(DataEvent::StateChanged);
        Notify(DataEvent::DataSetChanged);
        NotifyDetails();
        if (AfterScroll)
            AfterScroll(*this);
    }
}

void DataSet::Delete()
{
    CheckActive();
    // A new row is not in the file yet, so deleting it means dropping it from memory.
    if (state_ == DataSetState::Insert) {
        Cancel();
        return;
    }
    CheckRowsRead();
    if (rows_.empty())
        throw Error(QStringLiteral("Cannot perform this operation on the empty data set %1").arg(name_));
    CheckCanModify();
    PostDetails();
    if (BeforeDelete)
        BeforeDelete(*this);
    if (BeforeScroll)
        BeforeScroll(*this);
    // The details and hooks called above may have taken the rows away.
    if (rows_.empty() || cur_ < 0)
        return;
    // The file comes first: if this throws, the row stays in rows_ and nothing shows as deleted
    // that is still stored.
    WriteDelete(rows_[cur_]);
    rows_.erase(rows_.begin() + cur_);
    const bool wasEditing = state_ == DataSetState::Edit;
    state_ = DataSetState::Browse;
    saved_.clear();
    changed_.clear();
    modified_ = false;
    // The next row slides into the freed place, so cur_ can stay. Only when the last row goes does
    // it step back: with 5 rows, from 4 to 3.
    cur_ = std::min(cur_, int(rows_.size()) - 1);
    bof_ = eof_ = rows_.empty();
    if (wasEditing)
        Notify(DataEvent::StateChanged);
    Notify(DataEvent::DataSetChanged);
    NotifyDetails();
    if (AfterDelete)
        AfterDelete(*this);
    if (AfterScroll)
        AfterScroll(*this);
}

// This version and the two below write nothing. They raise an error for a read-only data set and
// otherwise let the change stand in memory alone.
void DataSet::WriteInsert(Row &)
{
    CheckCanModify();
}

void DataSet::WriteUpdate(Row &, const std::vector<char> &)
{
    CheckCanModify();
}

void DataSet::WriteDelete(const Row &)
{
    CheckCanModify();
}

// ---- values ----

const QVariant &DataSet::CurrentValue(const Field &field) const
{
    // Static because the function returns a reference, which has to outlive the call.
    static const QVariant null;
    if (state_ == DataSetState::Inactive && calcRow_ < 0)
        throw Error(QStringLiteral("Cannot read field '%1': %2 is closed").arg(field.FieldName(), name_));
    const int row = ActiveRow();
    if (row < 0)
        return null;
    return RowValue(row, field);
}

const QVariant &DataSet::RowValue(int row, const Field &field) const
{
    if (row < 0 || row >= int(rows_.size()))
        throw Error(QStringLiteral("%1 has no row %2").arg(name_).arg(row));
    // A lookup value is found through the key's value in the same row, so it follows a changed key
    // at once without being stored.
    if (field.Kind() == FieldKind::Lookup)
        return field.LookupValue(rows_[row].values[field.keyIndex_]);
    // Refers into rows_, so the reference lasts only until the rows are next changed or read
    // again.
    return rows_[row].values[field.Index()];
}

void DataSet::SetFieldValue(Field &field, const QVariant &value)
{
    if (field.Kind() == FieldKind::Lookup)
        throw Error(QStringLiteral("Field '%1' cannot be modified").arg(field.FieldName()));
    if (field.Kind() == FieldKind::Calculated) {
        if (state_ != DataSetState::CalcFields)
            throw Error(QStringLiteral("Field '%1' is set only while fields are calculated").arg(field.FieldName()));
        rows_[calcRow_].values[field.Index()] = field.Convert(value);
        return;
    }
    if (state_ == DataSetState::CalcFields)
        throw Error(QStringLiteral("Field '%1' cannot be modified while fields are calculated").arg(field.FieldName()));
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        throw Error(QStringLiteral("%1 is not in edit or insert mode").arg(name_));
    if (field.ReadOnly() || field.DataType() == FieldType::AutoInc)
        throw Error(QStringLiteral("Field '%1' cannot be modified").arg(field.FieldName()));
    // Conversion and validation both come before the first change, so an exception from either
    // leaves the row and modified_ as they were.
    QVariant converted = field.Convert(value);
    if (field.OnValidate)
        field.OnValidate(field, converted);
    rows_[cur_].values[field.Index()] = std::move(converted);
    changed_[field.Index()] = 1;
    modified_ = true;
    // Done before OnChange, so the handler already reads calculated fields that go with the new
    // value.
    CalculateRow(cur_);
    if (field.OnChange)
        field.OnChange(field);
    Notify(DataEvent::RecordChanged, &field);
}

// Fills a field of a new row without the read-only check, OnValidate and OnChange, so it can also
// set an AutoInc or read-only field. The field is marked in changed_, but modified_ stays as it
// is, so a row filled only this way still counts as untouched.
void DataSet::SetNewRecordValue(Field &field, const QVariant &value)
{
    if (state_ != DataSetState::Insert || field.Kind() != FieldKind::Data)
        throw Error(QStringLiteral("Field '%1' cannot be filled here").arg(field.FieldName()));
    rows_[cur_].values[field.Index()] = field.Convert(value);
    changed_[field.Index()] = 1;
}

// ---- sort and filter ----

void DataSet::SetIndexFieldNames(const QString &names)
{
    // The text is parsed completely before anything is replaced: "Name; Number DESC" gives an
    // ascending and a descending key, and a third word in a part is an error.
    std::vector<SortKey> keys;
    for (const QString &part : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QStringList words = part.simplified().split(QLatin1Char(' '));
        if (words.isEmpty() || words.size() > 2)
            throw Error(QStringLiteral("%1: bad sort '%2'").arg(name_, names));
        bool descending = false;
        if (words.size() == 2) {
            if (words.at(1).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0)
                descending = true;
            else if (words.at(1).compare(QLatin1String("ASC"), Qt::CaseInsensitive) != 0)
                throw Error(QStringLiteral("%1: bad sort '%2'").arg(name_, names));
        }
        keys.push_back({words.at(0), descending});
    }
    if (Active()) {
        CheckBrowseMode();
        // ApplySort checks the names before it moves a row, so after an exception the old keys
        // still suit the order of the rows.
        const std::vector<SortKey> old = std::move(sortKeys_);
        sortKeys_ = keys;
        try {
            ApplySort();
        } catch (...) {
            sortKeys_ = old;
            throw;
        }
        indexFieldNames_ = names;
        Notify(DataEvent::DataSetChanged);
        return;
    }
    // While the data set is closed the names are not compared with its fields; ApplySort does that
    // when rows are loaded.
    sortKeys_ = std::move(keys);
    indexFieldNames_ = names;
}

void DataSet::SetFilter(const QString &filter)
{
    std::vector<FilterTerm> terms;
    FilterParser parser{filter};
    while (!parser.AtEnd()) {
        FilterTerm term;
        term.field = parser.Name();
        term.notEqual = parser.NotEqual();
        term.value = parser.Literal();
        terms.push_back(term);
        if (parser.AtEnd())
            break;
        // Something follows the term, so it must be "and" with another term behind it: "A=1 and"
        // fails, and so does "A=1 B=2".
        if (parser.Word().compare(QLatin1String("and"), Qt::CaseInsensitive) != 0)
            parser.Fail();
        if (parser.AtEnd())
            parser.Fail();
    }
    // Replaced only after the whole text was understood, so a bad filter leaves the old one in
    // force. An empty text has no terms and keeps all rows. Field names are checked later, in
    // ApplyFilter.
    filter_ = filter;
    filterTerms_ = std::move(terms);
    // The rows have to be read again, as those the old filter dropped are no longer in memory.
    if (Active() && filtered_)
        Refresh();
}

void DataSet::SetFiltered(bool filtered)
{
    if (filtered_ == filtered)
        return;
    filtered_ = filtered;
    if (Active())
        Refresh();
}

// ---- views and details ----

void DataSet::DisableControls()
{
    ++disableCount_;
}

void DataSet::EnableControls()
{
    if (disableCount_ == 0)
        throw Error(QStringLiteral("%1: controls were not disabled").arg(name_));
    // The calls nest. Only the outermost one ends the silence, with a single DataSetChanged for
    // everything held back since.
    if (--disableCount_ == 0 && notifyPending_) {
        notifyPending_ = false;
        Notify(DataEvent::DataSetChanged);
    }
}

void DataSet::Notify(DataEvent event, Field *field)
{
    // UpdateRecord passes even while controls are disabled, because Post and CheckBrowseMode need
    // the views' pending input before they decide. The events held back are remembered as one
    // flag, not one by one.
    if (disableCount_ > 0 && event != DataEvent::UpdateRecord && event != DataEvent::LayoutChanged) {
        notifyPending_ = true;
        return;
    }
    if (sources_.empty())
        return;
    // A copy, since a source may add or remove sources while it handles the event.
    const std::vector<DataSource *> sources = sources_;
    for (DataSource *source : sources)
        source->Receive(event, field);
}

void DataSet::AddSource(DataSource *source)
{
    if (std::find(sources_.begin(), sources_.end(), source) == sources_.end())
        sources_.push_back(source);
}

void DataSet::RemoveSource(DataSource *source)
{
    sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

void DataSet::RegisterDetailOf(DataSet &master)
{
    if (&master == this)
        throw Error(QStringLiteral("%1 cannot be its own master").arg(name_));
    if (std::find(master.details_.begin(), master.details_.end(), this) == master.details_.end())
        master.details_.push_back(this);
}

void DataSet::UnregisterDetailOf(DataSet &master)
{
    master.details_.erase(std::remove(master.details_.begin(), master.details_.end(), this), master.details_.end());
}

// Tells all details, closed ones too, unlike PostDetails, which passes over those. Each decides
// for itself in MasterChanged what to do.
void DataSet::NotifyDetails()
{
    const std::vector<DataSet *> details = details_;
    for (DataSet *detail : details)
        detail->MasterChanged();
}

// Settles a pending edit, as moving would, and then raises a read failure that was kept. A closed
// data set has neither and returns at once.
void PostPending(DataSet &dataSet)
{
    if (!dataSet.Active())
        return;
    dataSet.CheckBrowseMode();
    dataSet.CheckRowsRead(); // a command goes on only with the rows it would read
}

} // namespace db
