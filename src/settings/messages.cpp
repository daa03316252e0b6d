#include "settings/messages.h"

namespace {

const QHash<int, QString> &BuiltInTable()
{
    static const QHash<int, QString> table = {
        {msg::LanguageId, QStringLiteral("$409")},
        {msg::ProductTitle, QStringLiteral("Kortelo")},
        {msg::HelpFile, QStringLiteral("kortelo_help_eng.chm")},
        {msg::Pcs, QStringLiteral("pcs.")},
        {msg::ColDetail, QStringLiteral("Detail")},
        {msg::ColLength, QStringLiteral("Length")},
        {msg::ColWidth, QStringLiteral("Width")},
        {msg::ColQuantity, QStringLiteral("Quantity")},
    };
    return table;
}

} // namespace

QString LoadStr(msg::Id id) { return BuiltInTable().value(int(id)); }
