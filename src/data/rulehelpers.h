#pragma once
// What the tables' rules of both data modules share: field access by a short name, defaults for
// empty fields and the refusal that stops a post or a delete.
#include "platform/db/dataset.h"
#include "platform/vcl/dialogs.h"
#include "platform/win/sysutils.h"
#include "settings/messages.h"

namespace rules {

// Shows the message and stops the operation silently.
[[noreturn]] inline void Refuse(msg::Id message)
{
    vcl::ShowMessage(LoadStr(message));
    win::Abort();
}

inline db::Field &F(db::DataSet &dataSet, const char *name)
{
    return dataSet.FieldByName(QString::fromLatin1(name));
}

inline void DefaultTo(db::Field &field, const QVariant &value)
{
    if (field.IsNull())
        field.SetValue(value);
}

} // namespace rules
