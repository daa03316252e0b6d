/*
 * Sorts type codes into storage kinds and brings values into the type of their kind, for data
 * arriving as automation arrays or as JSON. Both readers take the code table as a function
 * pointer, so they serve extended data and records alike. One bad code or value raises an error
 * for the whole list, so callers get no partial result. The writers convert without checking
 * again.
 */
#include "platform/acad/xdata.h"

#include "platform/acad/errors.h"

#include <limits>

namespace acad {

XKind ExtendedDataKind(int code)
{
    switch (code) {
    case 1000:
    case 1001:
    case 1002:
    case 1003:
    case 1005:
        return XKind::Text;
    case 1010:
    case 1011:
    case 1012:
    case 1013:
        return XKind::Point;
    case 1040:
    case 1041:
    case 1042:
        return XKind::Real;
    case 1070:
        return XKind::Int16;
    case 1071:
        return XKind::Int32;
    default:
        throw ax::AutomationError(err::kInvalidInput);
    }
}

XKind RecordDataKind(int code)
{
    if ((code >= 1 && code <= 9) || code == 100 || code == 102 || (code >= 300 && code <= 309))
        return XKind::Text;
    if (code >= 10 && code <= 18)
        return XKind::Point;
    if ((code >= 38 && code <= 59) || (code >= 140 && code <= 149))
        return XKind::Real;
    if ((code >= 60 && code <= 79) || (code >= 170 && code <= 179) || (code >= 270 && code <= 289))
        return XKind::Int16;
    if (code >= 90 && code <= 99)
        return XKind::Int32;
    // Records accept the extended codes too, under the same limits: 1004 is refused by both
    // tables.
    if (code >= 1000)
        return ExtendedDataKind(code);
    throw ax::AutomationError(err::kInvalidInput);
}

// Each `break` leaves the switch for the throw at the end, and a failed conversion is caught and
// falls through to it, so callers see one error whatever went wrong.
QVariant CoerceDatum(XKind kind, const QVariant &value)
{
    try {
        switch (kind) {
        case XKind::Text:
            if (ax::IsEmpty(value) || ax::IsNull(value) || ax::IsObject(value))
                break;
            return ax::ToString(value);
        case XKind::Point:
            return ax::FromPoint(ax::ToPoint(value));
        case XKind::Real:
            if (ax::IsEmpty(value))
                break;
            return ax::ToDouble(value);
        case XKind::Int16: {
            if (ax::IsEmpty(value))
                break;
            const int i = ax::ToInt(value);
            // Checked before narrowing: 40000 is refused here, where a bare cast would turn it
            // into -25536.
            if (i < std::numeric_limits<qint16>::min() || i > std::numeric_limits<qint16>::max())
                break;
            return QVariant::fromValue(qint16(i));
        }
        case XKind::Int32:
            if (ax::IsEmpty(value))
                break;
            return ax::ToInt(value);
        }
    } catch (const ax::AutomationError &) {
    }
    throw ax::AutomationError(err::kInvalidInput);
}

qsizetype BytesOf(const QVariant &value)
{
    // A text of 5 characters counts 32 + 2 * 5 = 42 bytes, a point 32 + 8 * 3 = 56, and other
    // values 32.
    constexpr qsizetype kValueBytes = 32;
    if (value.metaType().id() == QMetaType::QString)
        return kValueBytes + 2 * value.toString().size();
    if (value.metaType() == QMetaType::fromType<ax::DoubleArray>())
        return kValueBytes + 8 * value.value<ax::DoubleArray>().size();
    return kValueBytes;
}

qsizetype BytesOf(const XDataList &data)
{
    qsizetype bytes = 0;
    for (const XDatum &d : data)
        bytes += BytesOf(d.value);
    return bytes;
}

void ToArrays(const XDataList &data, QVariant &types, QVariant &values)
{
    // An empty list becomes two empty variants, not two arrays of length 0. FromArrays does not
    // take an empty list back, so callers have to handle that case themselves.
    if (data.isEmpty()) {
        types = QVariant();
        values = QVariant();
        return;
    }
    ax::Int16Array t;
    QVariantList v;
    for (const XDatum &d : data) {
        t.append(qint16(d.code));
        v.append(d.value);
    }
    types = QVariant::fromValue(t);
    values = v;
}

XDataList FromArrays(const QVariant &types, const QVariant &values, XKind (*kindOf)(int))
{
    const ax::Int16Array t = ax::ToInt16Array(types);
    const QVariantList v = ax::ToVariantList(values);
    if (t.size() != v.size() || t.isEmpty())
        throw ax::AutomationError(err::kInvalidInput);
    XDataList data;
    // The code is looked up before its value is converted, so an unknown code raises whatever the
    // value is.
    for (int i = 0; i < t.size(); ++i)
        data.append(XDatum{t[i], CoerceDatum(kindOf(t[i]), v[i])});
    return data;
}

QJsonArray DataToJson(const XDataList &data)
{
    QJsonArray r;
    for (const XDatum &d : data) {
        QJsonValue value;
        if (d.value.metaType() == QMetaType::fromType<ax::DoubleArray>()) {
            QJsonArray p;
            for (double c : d.value.value<ax::DoubleArray>())
                p.append(c);
            value = p;
        } else if (d.value.metaType().id() == QMetaType::QString) {
            value = d.value.toString();
        } else {
            // Integers go out as doubles, which hold 16-bit and 32-bit values exactly. Their type
            // is not written: on reading, the code restores it, so a 7 under 1070 comes back as a
            // qint16.
            value = d.value.toDouble();
        }
        r.append(QJsonArray{d.code, value});
    }
    return r;
}

XDataList DataFromJson(const QJsonArray &json, XKind (*kindOf)(int))
{
    XDataList data;
    for (const QJsonValue &item : json) {
        const QJsonArray pair = item.toArray();
        // An item that is no array gives an empty pair and so code 0, which neither table accepts;
        // malformed entries therefore raise instead of being skipped.
        const int code = pair.at(0).toInt();
        const QJsonValue value = pair.at(1);
        QVariant v;
        if (value.isArray()) {
            ax::DoubleArray p;
            for (const QJsonValue &c : value.toArray())
                p.append(c.toDouble());
            v = QVariant::fromValue(p);
        } else {
            v = value.toVariant();
        }
        data.append(XDatum{code, CoerceDatum(kindOf(code), v)});
    }
    return data;
}

} // namespace acad
