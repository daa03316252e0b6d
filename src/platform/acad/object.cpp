#include "platform/acad/object.h"

#include "platform/acad/application.h"
#include "platform/acad/errors.h"

namespace acad {

QVariant AcadObject::Invoke(ax::CallKind kind, const QString &member, QVariantList &args)
{
    Application *app = App();
    if (!app)
        throw ax::AutomationError(err::kDisconnected);
    app->BeforeCall(ClassName(), member);
    CheckUsable();
    QVariant result;
    if (!InvokeMember(kind, member, args, result))
        throw ax::AutomationError(ax::kUnknownName);
    return result;
}

} // namespace acad
