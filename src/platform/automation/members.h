#pragma once
// The member table of an in-process automation server class: names matched without regard to
// case, property gets and methods treated alike (late binding calls both the same way),
// argument counts checked.
#include "platform/automation/automation.h"

#include <QHash>
#include <functional>

namespace ax {

// Argument helpers for member implementations.
void RequireArgs(const QVariantList &args, int min, int max);
// The argument at `index`, Empty when it was not passed.
QVariant Arg(const QVariantList &args, int index);

template <class T>
class Members {
public:
    using Getter = std::function<QVariant(T &)>;
    using Putter = std::function<void(T &, const QVariant &)>;
    using Caller = std::function<QVariant(T &, QVariantList &)>;

    Members &Get(const QString &name, Getter getter)
    {
        entries_[name.toLower()].get = std::move(getter);
        return *this;
    }
    Members &Put(const QString &name, Putter putter)
    {
        entries_[name.toLower()].put = std::move(putter);
        return *this;
    }
    Members &Method(const QString &name, Caller method)
    {
        entries_[name.toLower()].call = std::move(method);
        return *this;
    }

    // False when the table has no member of that name (the caller may try a base table).
    bool Invoke(T &self, CallKind kind, const QString &member, QVariantList &args, QVariant &result) const
    {
        auto it = entries_.constFind(member.toLower());
        if (it == entries_.constEnd())
            return false;
        const Entry &e = *it;
        if (kind == CallKind::Put) {
            if (!e.put)
                throw AutomationError(kMemberNotFound);
            RequireArgs(args, 1, 1);
            e.put(self, args.last());
            result = QVariant();
            return true;
        }
        if (e.call && (kind == CallKind::Call || !e.get)) {
            result = e.call(self, args);
            return true;
        }
        if (e.get) {
            RequireArgs(args, 0, 0);
            result = e.get(self);
            return true;
        }
        throw AutomationError(kMemberNotFound);
    }

    bool Has(const QString &member) const { return entries_.contains(member.toLower()); }

private:
    struct Entry {
        Getter get;
        Putter put;
        Caller call;
    };
    QHash<QString, Entry> entries_;
};

} // namespace ax
