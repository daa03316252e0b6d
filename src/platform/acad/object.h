#pragma once
// Base of every object of the stand-in drawing program that is reachable by automation.
#include "platform/automation/automation.h"
#include "platform/automation/members.h"

#include <functional>
#include <memory>

namespace acad {

class Application;

class AcadObject : public ax::Dispatch, public std::enable_shared_from_this<AcadObject> {
public:
    // Logs the call, applies injected failures, then runs the member of this object's table.
    QVariant Invoke(ax::CallKind kind, const QString &member, QVariantList &args) final;

    // The automation reference to this object.
    ax::Object Ref() { return ax::Object(shared_from_this()); }
    // The name under which failures are injected and calls logged ("Layer", "3DSolid", ...).
    virtual QString ClassName() const = 0;
    // The application the object belongs to; nullptr once it is gone.
    virtual Application *App() const = 0;

protected:
    // Runs one member; false when this object has none of that name.
    virtual bool InvokeMember(ax::CallKind kind, const QString &member, QVariantList &args, QVariant &result) = 0;
    // Objects that are no longer usable (erased entities) refuse every call here.
    virtual void CheckUsable() const {}
};

template <class T>
std::shared_ptr<T> SharedAs(AcadObject *object)
{
    return std::static_pointer_cast<T>(object->shared_from_this());
}

// The revert of an object's change for undo: a copy of the whole object, assigned back (shapes
// and lists are shared, so the copy is cheap).
template <class Kind>
std::function<void()> KeepStateOf(Kind &object)
{
    return [self = SharedAs<Kind>(&object), saved = Kind(object)] { *self = saved; };
}

} // namespace acad
