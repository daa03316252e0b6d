#pragma once
// Extended data and XRecord data: lists of (type code, value). The code decides the stored type:
// a text, a point of three doubles, a real, a 16-bit or a 32-bit integer.
#include "platform/automation/automation.h"

#include <QJsonArray>
#include <QList>

namespace acad {

struct XDatum {
    int code = 0;
    QVariant value;
    bool operator==(const XDatum &other) const { return code == other.code && value == other.value; }
};
using XDataList = QList<XDatum>;

enum class XKind { Text, Point, Real, Int16, Int32 };

// Raises "Invalid input" for a code the drawing program does not accept there.
XKind ExtendedDataKind(int code);
XKind RecordDataKind(int code);
// The value in the type of its kind (QString, ax::DoubleArray of 3, double, qint16, int);
// raises "Invalid input" when it cannot be converted.
QVariant CoerceDatum(XKind kind, const QVariant &value);

// The memory a value or a list holds, for undo's budget: texts by their characters, the rest by
// a small figure per value.
qsizetype BytesOf(const QVariant &value);
qsizetype BytesOf(const XDataList &data);

// The two parallel automation arrays: type codes (int16) and values (variants).
void ToArrays(const XDataList &data, QVariant &types, QVariant &values);
XDataList FromArrays(const QVariant &types, const QVariant &values, XKind (*kindOf)(int));

// Drawing files: [[code, value], ...] with points as [x, y, z].
QJsonArray DataToJson(const XDataList &data);
XDataList DataFromJson(const QJsonArray &json, XKind (*kindOf)(int));

} // namespace acad
