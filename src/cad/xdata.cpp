/*
 * Reads and writes the program's values attached to entities and to the drawing. An entity's data
 * comes as two parallel arrays, codes and values, which are searched by code, changed in memory
 * and written back whole, because SetXData replaces all data of that application. The drawing's
 * article id sits in an XRecord and is compared with the wanted article before a command goes on.
 * Failed reads turn into Null, an empty list, zero vectors or -1, while failed writes reach the
 * caller.
 */
#include "cad/xdata.h"

#include "cad/acadobj.h"
#include "platform/vcl/dialogs.h"
#include "platform/win/sysutils.h"

namespace {

// Walks the dictionary by index, so a missing record gives a null object and not an exception;
// callers can then tell it from a failed call.
ax::Object FindUidRecord(const ax::Object &dictionary)
{
    const int count = ax::ToInt(dictionary.Get(QStringLiteral("Count")));
    for (int i = 0; i < count; ++i) {
        const ax::Object item = dictionary.CallObject(QStringLiteral("Item"), {i});
        if (ax::ToString(item.Get(QStringLiteral("Name"))) == QLatin1String("uid"))
            return item;
    }
    return {};
}

} // namespace

TXDataList ReadXDataList(const ax::Object &entity, const QString &app)
{
    TXDataList list;
    try {
        QVariant typeData, valueData;
        entity.Call(QStringLiteral("GetXData"), {app, ax::Out(typeData), ax::Out(valueData)});
        if (ax::IsEmpty(typeData) || ax::IsNull(typeData))
            return {};
        list.types = ax::ToInt16Array(typeData);
        list.values = ax::ToVariantList(valueData);
    } catch (const std::exception &) {
        return {};
    }
    // The other functions use one index for both arrays, so lists of different length are dropped
    // here.
    if (list.types.isEmpty() || list.types.size() != list.values.size())
        return {};
    return list;
}

// The search runs to the end because the last match counts. WithXDataValue changes that same
// entry, so a value read after a write is the one just set.
QVariant XDataValue(const TXDataList &list, int code)
{
    QVariant value = ax::Null();
    for (int i = 0; i < list.types.size(); ++i)
        if (list.types[i] == code)
            value = list.values[i];
    return value;
}

TXDataList WithXDataValue(TXDataList list, const QString &app, int code, const QVariant &value)
{
    // AutoCAD expects the application name, code 1001, as the first entry, so a fresh list begins
    // with it.
    if (list.types.isEmpty())
        return {{qint16(XdAppName), qint16(code)}, {app, value}};
    int last = -1;
    for (int i = 0; i < list.types.size(); ++i)
        if (list.types[i] == code)
            last = i;
    // With the codes 1001, 1070, 1040, 1070, setting 1070 replaces the value at index 3, while
    // setting 1000 appends a fifth entry.
    if (last >= 1) {
        list.values[last] = value;
    } else {
        list.types.append(qint16(code));
        list.values.append(value);
    }
    return list;
}

void WriteXDataList(const ax::Object &entity, const TXDataList &list)
{
    entity.Call(QStringLiteral("SetXData"), {QVariant::fromValue(list.types), QVariant(list.values)});
}

QVariant GetXDataValue(const ax::Object &entity, const QString &app, int code)
{
    return XDataValue(ReadXDataList(entity, app), code);
}

void SetXDataValue(const ax::Object &entity, const QString &app, int code, const QVariant &value)
{
    WriteXDataList(entity, WithXDataValue(ReadXDataList(entity, app), app, code, value));
}

void GetDetailXDataVectors(const ax::Object &entity, TVector3 &first, TVector3 &second)
{
    DetailXDataVectors(ReadXDataList(entity, XDataApp), first, second);
}

void DetailXDataVectors(const TXDataList &qarix, TVector3 &first, TVector3 &second)
{
    first = TVector3{};
    second = TVector3{};
    const char *why = "a vector that cannot be read stays zero, as an absent one";
    // The two vectors are read in separate guarded steps, so an unreadable first one does not cost
    // the second.
    win::IgnoreFailure<ax::AutomationError>(why, [&] {
        const QVariant a = XDataValue(qarix, XdPoint);
        if (!ax::IsNull(a))
            first = VarArrayToVector(a);
    });
    win::IgnoreFailure<ax::AutomationError>(why, [&] {
        const QVariant b = XDataValue(qarix, XdDirection);
        if (!ax::IsNull(b))
            second = NormalizeVector(VarArrayToVector(b));
    });
}

void SplitBandString(const QString &text, int (&keys)[5], QString &rest)
{
    // The added semicolon closes a last field that has none. "1;x;3" sets keys 0 and 2, leaves key
    // 1 because "x" is no number, and leaves rest because nothing remains after the third field.
    QString s = text + QLatin1Char(';');
    int taken = 0;
    while (s.contains(QLatin1Char(';')) && taken < 5) {
        const int end = s.indexOf(QLatin1Char(';'));
        int key = 0;
        if (win::TryStrToInt(s.left(end), key))
            keys[taken] = key;
        ++taken;
        s.remove(0, end + 1);
    }
    if (!s.isEmpty())
        rest = s.left(s.indexOf(QLatin1Char(';')));
}

int GetDrawingUid(const ax::Object &document)
{
    try {
        const ax::Object dictionary =
            document.GetObject(QStringLiteral("Dictionaries")).CallObject(QStringLiteral("Item"), {QStringLiteral("Qx_dict")});
        const ax::Object record = FindUidRecord(dictionary);
        if (record.IsNull())
            return -1;
        QVariant typeData, valueData;
        record.Call(QStringLiteral("GetXRecordData"), {ax::Out(typeData), ax::Out(valueData)});
        const ax::Int16Array types = ax::ToInt16Array(typeData);
        const QVariantList values = ax::ToVariantList(valueData);
        // Only a 32-bit integer in first place, as SetDrawingArticleId writes it, counts as an
        // article id.
        if (types.isEmpty() || values.isEmpty() || types[0] != XdInt32)
            return -1;
        return ax::ToInt(values[0]);
    } catch (const std::exception &) {
        return -1;
    }
}

void SetDrawingArticleId(int articleId, const ax::Object &document)
{
    const ax::Object dictionaries = document.GetObject(QStringLiteral("Dictionaries"));
    ax::Object dictionary;
    try {
        dictionary = dictionaries.CallObject(QStringLiteral("Item"), {QStringLiteral("Qx_dict")});
    } catch (const ax::AutomationError &) {
        // Item raises when the drawing has no such dictionary yet, so it is created on the first
        // write.
        dictionary = dictionaries.CallObject(QStringLiteral("Add"), {QStringLiteral("Qx_dict")});
    }
    ax::Object record = FindUidRecord(dictionary);
    if (record.IsNull())
        record = dictionary.CallObject(QStringLiteral("AddXRecord"), {QStringLiteral("uid")});
    record.Call(QStringLiteral("SetXRecordData"),
                {QVariant::fromValue(ax::Int16Array{qint16(XdInt32)}), QVariant(QVariantList{articleId})});
}

// A drawing without an id yields -1, which differs from an ordinary article id, so the question
// comes up for it too.
bool ConfirmDrawingArticle(TAbstrAcadObj &acad, int articleId, msg::Id question)
{
    if (GetDrawingUid(acad.FDoc) == articleId)
        return true;
    return vcl::MessageYesNo(LoadStr(question));
}

std::unique_ptr<TAbstrAcadObj> CheckDrawingArticle(int articleId)
{
    // Made outside the try block so that a failing connection reaches the caller and is not
    // mistaken for a declined question.
    auto acad = std::make_unique<TAbstrAcadObj>();
    try {
        if (!ConfirmDrawingArticle(*acad, articleId, msg::AskWrongDrawingContinue))
            return nullptr;
    } catch (...) {
        return nullptr;
    }
    return acad;
}
