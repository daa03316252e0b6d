#include "cad/xdata.h"

#include "cad/acadobj.h"
#include "platform/vcl/dialogs.h"
#include "platform/win/sysutils.h"

namespace {

// The entity's extended data of the application as two parallel lists; false when there is none
// or it cannot be read.
bool ReadXData(const ax::Object &entity, const QString &app, ax::Int16Array &types, QVariantList &values)
{
    try {
        QVariant typeData, valueData;
        entity.Call(QStringLiteral("GetXData"), {app, ax::Out(typeData), ax::Out(valueData)});
        if (ax::IsEmpty(typeData) || ax::IsNull(typeData))
            return false;
        types = ax::ToInt16Array(typeData);
        values = ax::ToVariantList(valueData);
        return !types.isEmpty() && types.size() == values.size();
    } catch (const std::exception &) {
        return false;
    }
}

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

QVariant GetXDataValue(const ax::Object &entity, const QString &app, int code)
{
    QVariant value = ax::Null();
    ax::Int16Array types;
    QVariantList values;
    if (!ReadXData(entity, app, types, values))
        return value;
    for (int i = 0; i < types.size(); ++i)
        if (types[i] == code)
            value = values[i];
    return value;
}

void SetXDataValue(const ax::Object &entity, const QString &app, int code, const QVariant &value)
{
    ax::Int16Array types;
    QVariantList values;
    if (ReadXData(entity, app, types, values)) {
        int last = -1;
        for (int i = 0; i < types.size(); ++i)
            if (types[i] == code)
                last = i;
        if (last >= 1) {
            values[last] = value;
        } else {
            types.append(qint16(code));
            values.append(value);
        }
    } else {
        types = {qint16(XdAppName), qint16(code)};
        values = {app, value};
    }
    entity.Call(QStringLiteral("SetXData"), {QVariant::fromValue(types), QVariant(values)});
}

void GetDetailXDataVectors(const ax::Object &entity, TVector3 &first, TVector3 &second)
{
    first = TVector3{};
    second = TVector3{};
    const char *why = "a vector that cannot be read stays zero, as an absent one";
    win::IgnoreFailure<ax::AutomationError>(why, [&] {
        const QVariant a = GetXDataValue(entity, XDataApp, XdPoint);
        if (!ax::IsNull(a))
            first = VarArrayToVector(a);
    });
    win::IgnoreFailure<ax::AutomationError>(why, [&] {
        const QVariant b = GetXDataValue(entity, XDataApp, XdDirection);
        if (!ax::IsNull(b))
            second = NormalizeVector(VarArrayToVector(b));
    });
}

void SplitBandString(const QString &text, int (&keys)[5], QString &rest)
{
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
        dictionary = dictionaries.CallObject(QStringLiteral("Add"), {QStringLiteral("Qx_dict")});
    }
    ax::Object record = FindUidRecord(dictionary);
    if (record.IsNull())
        record = dictionary.CallObject(QStringLiteral("AddXRecord"), {QStringLiteral("uid")});
    record.Call(QStringLiteral("SetXRecordData"),
                {QVariant::fromValue(ax::Int16Array{qint16(XdInt32)}), QVariant(QVariantList{articleId})});
}

bool ConfirmDrawingArticle(TAbstrAcadObj &acad, int articleId, msg::Id question)
{
    if (GetDrawingUid(acad.FDoc) == articleId)
        return true;
    return vcl::MessageYesNo(LoadStr(question));
}

std::unique_ptr<TAbstrAcadObj> CheckDrawingArticle(int articleId)
{
    auto acad = std::make_unique<TAbstrAcadObj>();
    try {
        if (!ConfirmDrawingArticle(*acad, articleId, msg::AskWrongDrawingContinue))
            return nullptr;
    } catch (...) {
        return nullptr;
    }
    return acad;
}
