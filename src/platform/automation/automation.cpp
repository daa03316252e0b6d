/*
 * Implements the value side of late-bound automation: calls on an object reference, conversions
 * between QVariant and the typed values, and the lookup of running servers. A member call swaps
 * its by-reference arguments for plain values, passes through the target's Dispatch, and then
 * writes the callee's values back. The conversions accept several representations of the same
 * value and raise an AutomationError for the rest. Server lookup tries a process-wide table first
 * and then a replaceable resolver, which by default connects to another process.
 */
#include "platform/automation/automation.h"
#include "platform/automation/members.h"
#include "platform/automation/remote.h"

#include "platform/win/sysutils.h"

#include <QHash>
#include <cmath>
#include <limits>

namespace ax {

const char *const kTypeMismatch = "Type mismatch.";
const char *const kUnknownName = "Unknown name.";
const char *const kMemberNotFound = "Member not found.";
const char *const kBadParamCount = "Invalid number of parameters.";
const char *const kOperationUnavailable = "Operation unavailable";

// The UTF-8 copy is kept as a member because what() returns a bare pointer, which must stay valid
// as long as the exception does.
AutomationError::AutomationError(const QString &text) : text_(text), utf8_(text.toUtf8()) {}

// --- Object ---------------------------------------------------------------------------------

QVariant Object::Invoke(CallKind kind, const QString &name, const QVariantList &args) const
{
    if (!target_)
        throw AutomationError(QStringLiteral("Object variable not set"));
    // By-reference arguments go in with their current value and come back with the callee's.
    QVariantList actual = args;
    // Positions of the by-reference arguments, remembered because their OutRef is replaced in
    // `actual` and survives only in `args`.
    QList<int> outs;
    for (int i = 0; i < actual.size(); ++i) {
        if (actual[i].metaType() == QMetaType::fromType<OutRef>()) {
            outs.append(i);
            // The callee sees the plain value, never the pointer, so a proxy can send the argument
            // to another process.
            actual[i] = *actual[i].value<OutRef>().target;
        }
    }
    // When this throws, the loop below is skipped and the caller's variables keep their old
    // values.
    QVariant result = target_->Invoke(kind, name, actual);
    // The callee may have shortened the list; an out argument that is no longer there comes back
    // as Empty rather than being read past the end.
    for (int i : outs)
        *args[i].value<OutRef>().target = i < actual.size() ? actual[i] : QVariant();
    return result;
}

QVariant Object::Get(const QString &name, const QVariantList &args) const
{
    return Invoke(CallKind::Get, name, args);
}

void Object::Put(const QString &name, const QVariant &value) const
{
    Invoke(CallKind::Put, name, QVariantList{value});
}

QVariant Object::Call(const QString &name, const QVariantList &args) const
{
    return Invoke(CallKind::Call, name, args);
}

Object Object::GetObject(const QString &name, const QVariantList &args) const
{
    return ToObject(Get(name, args));
}

Object Object::CallObject(const QString &name, const QVariantList &args) const
{
    return ToObject(Call(name, args));
}

// --- values ---------------------------------------------------------------------------------

Matrix Matrix::Identity()
{
    Matrix r;
    for (int i = 0; i < 4; ++i)
        r.m[i][i] = 1;
    return r;
}

// Only the address is stored, so `target` must outlive the call that the result is passed to.
QVariant Out(QVariant &target)
{
    return QVariant::fromValue(OutRef{&target});
}

// A variant holding nullptr is valid, so IsEmpty is false for it and the two states stay distinct.
QVariant Null()
{
    return QVariant::fromValue(nullptr);
}

bool IsEmpty(const QVariant &value)
{
    return !value.isValid();
}

bool IsNull(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<std::nullptr_t>();
}

bool IsObject(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<Object>();
}

QVariant FromObject(const Object &object)
{
    return QVariant::fromValue(object);
}

QVariant FromPoint(double x, double y, double z)
{
    return QVariant::fromValue(DoubleArray{x, y, z});
}

QVariant FromPoint(const Point3 &p)
{
    return FromPoint(p[0], p[1], p[2]);
}

QVariant FromMatrix(const Matrix &matrix)
{
    return QVariant::fromValue(matrix);
}

namespace {

[[noreturn]] void Mismatch()
{
    throw AutomationError(kTypeMismatch);
}

// Tests the stored type, not whether a conversion would work: numeric text is refused here and
// left to the callers to parse. `out` is written only when the result is true.
bool IsNumber(const QVariant &v, double &out)
{
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        out = v.toBool() ? -1 : 0;
        return true;
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
        out = v.toDouble();
        return true;
    default:
        return false;
    }
}

} // namespace

bool ToBool(const QVariant &value)
{
    if (IsEmpty(value))
        return false;
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool();
    double d = 0;
    if (IsNumber(value, d))
        return d != 0;
    // Text is either a word or a number: " True " gives true, "0" gives false, and "yes" ends in a
    // type mismatch.
    if (value.metaType().id() == QMetaType::QString) {
        const QString s = value.toString().trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        if (win::TryStrToFloat(s, d))
            return d != 0;
    }
    Mismatch();
}

double ToDouble(const QVariant &value)
{
    if (IsEmpty(value))
        return 0;
    double d = 0;
    if (IsNumber(value, d))
        return d;
    if (value.metaType().id() == QMetaType::QString && win::TryStrToFloat(value.toString(), d))
        return d;
    Mismatch();
}

int ToInt(const QVariant &value)
{
    const double d = std::nearbyint(ToDouble(value)); // rounds halves to even, as automation does
    // The check runs on the rounded value: 2147483647.4 becomes 2147483647 and passes,
    // 2147483647.5 becomes 2147483648 and overflows. It must precede the cast, which is undefined
    // for NaN and for values outside int.
    if (!std::isfinite(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        throw AutomationError(QStringLiteral("Overflow"));
    return int(d);
}

QString ToString(const QVariant &value)
{
    if (IsEmpty(value))
        return QString();
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return win::FloatToStr(value.toDouble());
    default:
        break;
    }
    // `d` only satisfies IsNumber, which serves as a type test here. The digits come from the
    // integer itself, since a double would lose precision above 2^53.
    double d = 0;
    if (IsNumber(value, d))
        return QString::number(value.toLongLong());
    Mismatch();
}

Object ToObject(const QVariant &value)
{
    if (!IsObject(value))
        Mismatch();
    return value.value<Object>();
}

DoubleArray ToDoubleArray(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<DoubleArray>())
        return value.value<DoubleArray>();
    if (value.metaType() == QMetaType::fromType<QVariantList>()) {
        DoubleArray r;
        for (const QVariant &v : value.toList())
            r.append(ToDouble(v));
        return r;
    }
    if (value.metaType() == QMetaType::fromType<QList<int>>()) {
        DoubleArray r;
        for (int v : value.value<QList<int>>())
            r.append(v);
        return r;
    }
    Mismatch();
}

Point3 ToPoint(const QVariant &value)
{
    const DoubleArray a = ToDoubleArray(value);
    if (a.size() != 3)
        Mismatch();
    return {a[0], a[1], a[2]};
}

Int16Array ToInt16Array(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<Int16Array>())
        return value.value<Int16Array>();
    QVariantList list;
    if (value.metaType() == QMetaType::fromType<QVariantList>())
        list = value.toList();
    else if (value.metaType() == QMetaType::fromType<QList<int>>())
        for (int v : value.value<QList<int>>())
            list.append(v);
    else
        Mismatch();
    Int16Array r;
    for (const QVariant &v : list) {
        const int i = ToInt(v);
        // ToInt has only checked the range of int: 40000 passes there but does not fit 16 bits.
        if (i < std::numeric_limits<qint16>::min() || i > std::numeric_limits<qint16>::max())
            throw AutomationError(QStringLiteral("Overflow"));
        r.append(qint16(i));
    }
    return r;
}

QVariantList ToVariantList(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QVariantList>())
        return value.toList();
    QVariantList r;
    if (value.metaType() == QMetaType::fromType<DoubleArray>()) {
        for (double d : value.value<DoubleArray>())
            r.append(d);
        return r;
    }
    if (value.metaType() == QMetaType::fromType<Int16Array>()) {
        // fromValue keeps the element a qint16; appending `v` directly would widen it to int.
        for (qint16 v : value.value<Int16Array>())
            r.append(QVariant::fromValue(v));
        return r;
    }
    if (value.metaType() == QMetaType::fromType<QStringList>()) {
        for (const QString &s : value.toStringList())
            r.append(s);
        return r;
    }
    Mismatch();
}

Matrix ToMatrix(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<Matrix>())
        return value.value<Matrix>();
    Matrix r;
    if (value.metaType() == QMetaType::fromType<QVariantList>()) {
        const QVariantList rows = value.toList();
        // Four elements may be four rows. A leading double rules that out, and such a list goes on
        // to the flat form, where its size is refused.
        if (rows.size() == 4 && rows[0].metaType() != QMetaType::fromType<double>()) {
            for (int i = 0; i < 4; ++i) {
                const DoubleArray row = ToDoubleArray(rows[i]);
                if (row.size() != 4)
                    Mismatch();
                for (int j = 0; j < 4; ++j)
                    r.m[i][j] = row[j];
            }
            return r;
        }
    }
    const DoubleArray flat = ToDoubleArray(value);
    if (flat.size() != 16)
        Mismatch();
    // The flat form is row by row: element 7 lands in m[1][3], the y translation.
    for (int i = 0; i < 16; ++i)
        r.m[i / 4][i % 4] = flat[i];
    return r;
}

// --- member helpers ---------------------------------------------------------------------------

void RequireArgs(const QVariantList &args, int min, int max)
{
    // Omitted (Empty) arguments past the last one the member takes count as not passed.
    int n = int(args.size());
    // With max 1, the arguments {5, Empty, Empty} count as one. An Empty within the first `max`
    // still counts, and the list itself is not shortened.
    while (n > max && IsEmpty(args[n - 1]))
        --n;
    if (n < min || n > max)
        throw AutomationError(kBadParamCount);
}

QVariant Arg(const QVariantList &args, int index)
{
    return index < args.size() ? args[index] : QVariant();
}

// --- running objects --------------------------------------------------------------------------

namespace {

// A function-local static is built on first use, so registering works even during static
// initialization. The table's copy keeps a registered object alive until it is revoked or
// replaced.
QHash<QString, Object> &Running()
{
    static QHash<QString, Object> table;
    return table;
}

ActiveObjectResolver &Resolver()
{
    // By default a server in another process of this user, reached through its socket.
    static ActiveObjectResolver resolver = ConnectToRunningServer;
    return resolver;
}

} // namespace

void RegisterActiveObject(const QString &progId, const Object &object)
{
    // A second registration under the same name, in whatever case, replaces the first.
    Running().insert(progId.toLower(), object);
}

void RevokeActiveObject(const QString &progId)
{
    Running().remove(progId.toLower());
}

Object GetActiveObject(const QString &progId)
{
    // An unknown name yields a default Object, which is null, so no separate lookup is needed.
    const Object local = Running().value(progId.toLower());
    if (!local.IsNull())
        return local;
    // An empty resolver limits the search to this process. An error the resolver raises itself,
    // such as AttachCancelled, passes through instead of becoming "Operation unavailable".
    if (Resolver()) {
        Object remote = Resolver()(progId);
        if (!remote.IsNull())
            return remote;
    }
    throw AutomationError(kOperationUnavailable);
}

// Replaces the resolver for the whole process, the default included; the earlier one is not kept,
// so a caller cannot get it back from here.
void SetActiveObjectResolver(ActiveObjectResolver resolver)
{
    Resolver() = std::move(resolver);
}

} // namespace ax
