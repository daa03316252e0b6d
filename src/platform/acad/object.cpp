/*
 * Carries out an automation call in a fixed order: a missing application fails first, then come
 * BeforeCall and CheckUsable, so a call the object refuses has already been announced to the
 * application.
 */
#include "platform/acad/object.h"

#include "platform/acad/application.h"
#include "platform/acad/errors.h"
#include "platform/acad/shape.h"

namespace acad {

QVariant AcadObject::Invoke(ax::CallKind kind, const QString &member, QVariantList &args)
{
    Application *app = App();
    if (!app)
        throw ax::AutomationError(err::kDisconnected);
    app->BeforeCall(ClassName(), member);
    CheckUsable();
    QVariant result;
    bool found = false;
    GeometryBoundary([&] { found = InvokeMember(kind, member, args, result); });
    if (!found)
        throw ax::AutomationError(ax::kUnknownName);
    return result;
}

} // namespace acad
