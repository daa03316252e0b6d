/*
 * Converts values to a field's type, reads them in other types and formats them for display. A
 * field holds no row value itself: reads go to the owning data set through CurrentValue or
 * RowValue, and writes go through Assign to SetFieldValue. Lookup fields are the exception, as
 * they keep a cache of key and result pairs that RefreshLookupList fills and LookupValue searches.
 * Attribute setters store first and then tell the data set that the layout changed.
 */
#include "platform/db/field.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/formatfloat.h"
#include "platform/db/sqlhelpers.h"
#include "platform/db/table.h"
#include "platform/win/sysutils.h"
#include "platform/win/userformat.h"
#include <QSqlQuery>
#include <limits>

namespace db {

namespace {

// Counted in characters: text without a positive size gets 20, and 5 is just enough for "False".
int DefaultWidth(FieldType type, int size)
{
    switch (type) {
    case FieldType::String:
        return size > 0 ? size : 20;
    case FieldType::Boolean:
        return 5;
    default:
        return 10;
    }
}

// Ignores case and surrounding blanks, so " Yes " is true while "2" is refused. On refusal the
// output is left untouched, so callers must test the result first.
bool ParseBoolean(const QString &text, bool &value)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("true") || t == QLatin1String("t") || t == QLatin1String("yes") || t == QLatin1String("y")
        || t == QLatin1String("1")) {
        value = true;
        return true;
    }
    if (t == QLatin1String("false") || t == QLatin1String("f") || t == QLatin1String("no") || t == QLatin1String("n")
        || t == QLatin1String("0")) {
        value = false;
        return true;
    }
    return false;
}

// Byte arrays count as text, so Convert parses them by its own rules instead of leaving the
// conversion to QVariant.
bool IsText(int typeId)
{
    return typeId == QMetaType::QString || typeId == QMetaType::QByteArray;
}

} // namespace

// The size is kept for String only, where it is the length Convert cuts to; 0 or less means no
// limit.
Field::Field(DataSet &owner, QString name, FieldType type, FieldKind kind, int size)
    : owner_(owner), name_(std::move(name)), type_(type), kind_(kind), size_(type == FieldType::String ? size : 0),
      displayWidth_(DefaultWidth(type, size))
{
}

bool Field::IsNumeric() const
{
    return type_ == FieldType::Integer || type_ == FieldType::SmallInt || type_ == FieldType::AutoInc
        || type_ == FieldType::Float;
}

void Field::NotifyLayout()
{
    owner_.Notify(DataEvent::LayoutChanged, this);
}

Field &Field::SetDisplayLabel(const QString &label)
{
    label_ = label;
    NotifyLayout();
    return *this;
}

Field &Field::SetDisplayWidth(int characters)
{
    displayWidth_ = characters;
    NotifyLayout();
    return *this;
}

Field &Field::SetVisible(bool visible)
{
    visible_ = visible;
    NotifyLayout();
    return *this;
}

Field &Field::SetReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    NotifyLayout();
    return *this;
}

Field &Field::SetDisplayFormat(const QString &format)
{
    // Tried before the store, so a pattern refused with an exception leaves the old format in
    // place.
    FormatFloat(format, 0); // refuses a pattern it cannot show
    displayFormat_ = format;
    NotifyLayout();
    return *this;
}

// ---- conversion ----

QVariant Field::Convert(const QVariant &value) const
{
    // Empty text ends as the same invalid QVariant in each type. Blank text does too, except in a
    // String field, which keeps its blanks.
    if (detail::IsNull(value)) // also an invalid value
        return {};
    // Throws and never returns; the QVariant return type only lets the cases below write "return
    // fail(...)".
    const auto fail = [this, &value](const char *what) -> QVariant {
        throw Error(QStringLiteral("'%1' is not a valid %2 value for field '%3'")
                        .arg(value.toString(), QLatin1String(what), name_));
    };
    // Most values come in the field's own type (what the file holds, what the program assigns):
    // those are taken as they are.
    const int typeId = detail::TypeOf(value);
    switch (type_) {
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::AutoInc: {
        // SmallInt is left out of this shortcut because an int such as 40000 must still meet the
        // range check below.
        if (typeId == QMetaType::Int && type_ != FieldType::SmallInt)
            return value;
        qint64 number = 0;
        if (typeId == QMetaType::Int || typeId == QMetaType::LongLong) {
            number = detail::Whole(value);
        } else if (IsText(typeId)) {
            const QString text = value.toString().trimmed();
            if (text.isEmpty())
                return {};
            int parsed = 0;
            if (!win::TryStrToInt(text, parsed))
                return fail("integer");
            number = parsed;
        } else if (typeId == QMetaType::Double || typeId == QMetaType::Float) {
            // Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
            number = qint64(win::RoundHalfEven(value.toDouble()));
        } else {
            bool ok = false;
            number = value.toLongLong(&ok);
            if (!ok)
                return fail("integer");
        }
        // The limits are compared in 64 bits, before the cast to int, so 3000000000 is refused for
        // an Integer field instead of wrapping to a negative number.
        const qint64 low = type_ == FieldType::SmallInt ? -32768 : std::numeric_limits<qint32>::min();
        const qint64 high = type_ == FieldType::SmallInt ? 32767 : std::numeric_limits<qint32>::max();
        if (number < low || number > high)
            throw Error(QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
                            .arg(number)
                            .arg(name_)
                            .arg(low)
                            .arg(high));
        return int(number);
    }
    case FieldType::Float: {
        if (typeId == QMetaType::Double)
            return value;
        if (IsText(typeId)) {
            const QString text = value.toString().trimmed();
            if (text.isEmpty())
                return {};
            // Typed as shown: with the user's decimal separator, or with a point or a comma.
            double parsed = 0;
            if (!win::TryStrToFloat(win::WithPointDecimalSeparator(text), parsed))
                return fail("floating point");
            return parsed;
        }
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok)
            return fail("floating point");
        return number;
    }
    case FieldType::String: {
        if (typeId == QMetaType::QString) {
            // Reads the string inside the variant without copying it, which is valid only because
            // the type was just checked to be QString.
            const QString &text = *static_cast<const QString *>(value.constData());
            if (text.isEmpty())
                return {};
            // With size 3, "abcd" is stored as "abc" without an error; text that fits goes back as
            // the variant it came in.
            return size_ > 0 && text.size() > size_ ? QVariant(text.left(size_)) : value;
        }
        QString text;
        // Booleans are spelled as AsString and FormatValue spell them, so a value copied as text
        // reads the same.
        if (typeId == QMetaType::Double || typeId == QMetaType::Float)
            text = win::FloatToStr(value.toDouble());
        else if (typeId == QMetaType::Bool)
            text = value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        else
            text = value.toString();
        if (text.isEmpty())
            return {};
        if (size_ > 0 && text.size() > size_)
            text.truncate(size_);
        return text;
    }
    case FieldType::Boolean: {
        if (IsText(typeId)) {
            if (value.toString().trimmed().isEmpty())
                return {};
            bool parsed = false;
            if (!ParseBoolean(value.toString(), parsed))
                return fail("boolean");
            return parsed;
        }
        if (typeId == QMetaType::Bool)
            return value.toBool();
        // Numbers are tested as doubles, so 0.5 and 2 are both true, although the text "2" is
        // refused above.
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok)
            return fail("boolean");
        return number != 0;
    }
    }
    return {};
}

// A whole number without a display format shows its plain digits, while a Float goes through
// FormatFloat even when the format is empty. Null shows as empty text.
QString Field::FormatValue(const QVariant &value) const
{
    if (value.isNull())
        return {};
    // Numbers show with the user's decimal separator.
    switch (type_) {
    case FieldType::Float:
        return win::WithUserDecimalSeparator(FormatFloat(displayFormat_, detail::Real(value)));
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::AutoInc:
        return displayFormat_.isEmpty()
            ? QString::number(detail::Whole(value))
            : win::WithUserDecimalSeparator(FormatFloat(displayFormat_, detail::Real(value)));
    case FieldType::Boolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::String:
        return value.toString();
    }
    return {};
}

// ---- reading ----

QVariant Field::Value() const
{
    // Returns a copy, because the reference from CurrentValue ends when the rows or the lookup
    // cache change.
    return owner_.CurrentValue(*this);
}

// Leaves the display format out, unlike DisplayText, so the result does not depend on how the
// field is shown.
QString Field::AsString() const
{
    const QVariant &value = owner_.CurrentValue(*this);
    if (detail::IsNull(value))
        return {};
    switch (type_) {
    case FieldType::Float:
        return win::FloatToStr(detail::Real(value));
    case FieldType::Boolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::String:
        return value.toString();
    default:
        return QString::number(detail::Whole(value));
    }
}

// Null reads as 0, just like a stored 0; callers that must tell them apart need Value. Text that
// is no integer throws instead of giving 0.
int Field::AsInteger() const
{
    const QVariant &value = owner_.CurrentValue(*this);
    if (detail::IsNull(value))
        return 0;
    switch (type_) {
    case FieldType::Float:
        return win::RoundToInt(detail::Real(value));
    case FieldType::Boolean:
        return value.toBool() ? 1 : 0;
    case FieldType::String: {
        int number = 0;
        if (!win::TryStrToInt(value.toString().trimmed(), number))
            throw Error(QStringLiteral("'%1' is not a valid integer value").arg(value.toString()));
        return number;
    }
    default:
        return int(detail::Whole(value));
    }
}

// Follows AsInteger: null gives 0, a Boolean gives 1 or 0, and text that does not parse throws.
double Field::AsFloat() const
{
    const QVariant &value = owner_.CurrentValue(*this);
    if (detail::IsNull(value))
        return 0;
    switch (type_) {
    case FieldType::Boolean:
        return value.toBool() ? 1 : 0;
    case FieldType::String: {
        double number = 0;
        if (!win::TryStrToFloat(value.toString(), number))
            throw Error(QStringLiteral("'%1' is not a valid floating point value").arg(value.toString()));
        return number;
    }
    default:
        return detail::Real(value);
    }
}

bool Field::AsBoolean() const
{
    const QVariant &value = owner_.CurrentValue(*this);
    if (detail::IsNull(value))
        return false;
    if (type_ == FieldType::String) {
        bool parsed = false;
        if (!ParseBoolean(value.toString(), parsed))
            throw Error(QStringLiteral("'%1' is not a valid boolean value").arg(value.toString()));
        return parsed;
    }
    // Compared as a real number, so a fraction such as 0.5 counts as true.
    if (type_ == FieldType::Float)
        return detail::Real(value) != 0;
    return detail::Whole(value) != 0;
}

QString Field::DisplayText() const
{
    return FormatValue(Value());
}

// Reads another row without moving the cursor, so painting a grid sets off no scroll events and
// posts no pending edit.
QVariant Field::ValueAt(int row) const
{
    return owner_.RowValue(row, *this);
}

QString Field::DisplayTextAt(int row) const
{
    return FormatValue(ValueAt(row));
}

// ---- writing ----

void Field::Assign(const QVariant &value)
{
    // The setters below and Clear all pass through here, so whatever SetFieldValue checks or
    // announces applies to each of them alike.
    owner_.SetFieldValue(*this, value);
}

void Field::SetValue(const QVariant &value)
{
    Assign(value);
}

void Field::SetAsString(const QString &text)
{
    Assign(text);
}

void Field::SetAsInteger(int value)
{
    Assign(value);
}

void Field::SetAsFloat(double value)
{
    Assign(value);
}

void Field::SetAsBoolean(bool value)
{
    Assign(value);
}

void Field::Clear()
{
    // An invalid QVariant is this layer's null, the same form Convert gives for empty text.
    Assign(QVariant());
}

// ---- lookups ----

void Field::LookupSetup(const QString &keyField, Table &lookupDataSet, const QString &lookupKeyField,
                        const QString &lookupResultField)
{
    // Only notes where to look. The cache is not filled until RefreshLookupList runs, and the
    // lookup table is held by pointer, so it must still exist at each refresh.
    keyField_ = keyField;
    lookupDataSet_ = &lookupDataSet;
    lookupKeyField_ = lookupKeyField;
    lookupResultField_ = lookupResultField;
}

// Queries the lookup table in the database directly, not the rows its data set holds, so that
// set's filter, cursor and unposted edits play no part. Changes to the table show here only after
// another call.
void Field::RefreshLookupList()
{
    // Must come before the pointer is used below, since only LookupSetup gives a field its lookup
    // table.
    if (kind_ != FieldKind::Lookup)
        throw Error(QStringLiteral("Field '%1' is no lookup field").arg(name_));
    // Cleared before the connection is tested, so keys deleted from the table disappear and a
    // closed connection leaves the list empty.
    lookupCache_.clear();
    Connection &connection = lookupDataSet_->GetConnection();
    if (connection.Connected()) {
        QSqlQuery query(connection.Database());
        // The result is walked once from start to end, so Qt need not keep the rows already
        // passed.
        query.setForwardOnly(true);
        detail::Prepare(query, QStringLiteral("select %1, %2 from %3")
                                   .arg(detail::QuoteName(lookupKeyField_), detail::QuoteName(lookupResultField_),
                                        detail::QuoteName(lookupDataSet_->TableName())));
        detail::Exec(query);
        while (query.next()) {
            const QVariant key = query.value(0);
            // Rows without a key are skipped, as LookupValue never searches for null. If a key
            // repeats, the later row replaces the earlier: 1 with "A", then 1 with "B", leaves
            // "B". Results pass through Convert, so they are held in this field's type.
            if (!key.isNull())
                lookupCache_.insert(detail::Whole(key), Convert(query.value(1)));
        }
        query.finish();
    }
    // Any row may show a different result now, so the views are told to redraw everything and not
    // just the current record.
    if (owner_.Active())
        owner_.Notify(DataEvent::DataSetChanged);
}

const QVariant &Field::LookupValue(const QVariant &key) const
{
    // Static because the function returns a reference: a null or unknown key needs an object that
    // outlives the call. A reference to a found value lasts only until the cache is next
    // refreshed.
    static const QVariant null;
    if (detail::IsNull(key))
        return null;
    // The key goes through the same Whole as when the cache was filled, so an int and a 64-bit
    // integer of equal value find the same entry.
    const auto found = lookupCache_.constFind(detail::Whole(key));
    return found == lookupCache_.cend() ? null : *found;
}

} // namespace db
