#pragma once
// What U and UNDO take back: a drawing's changes in steps. A step is an undo group that a
// program opens (StartUndoMark .. EndUndoMark, nested marks belonging to the outermost), one
// command of the command line or action in the host's window, or, between those, the changes
// programs make on their own. Groups belong to the program that opened them (its owner id), so
// the groups of a program that went away can be ended without touching another's. Each
// change keeps how to put the drawing back; an object's state is kept once per step, before its
// first change, so recording costs one copy per object and step whatever the number of changes.
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace acad {

// What keeping an object's state costs besides its texts and data: the copy and its revert.
inline constexpr qsizetype kKeptStateBytes = 256;
// The memory the steps keep at most; beyond it the oldest steps go, as editors with an undo
// limit drop them. An ordinary step keeps a few KiB, so this holds many thousands of them.
inline constexpr qsizetype kUndoBudgetBytes = 64 * 1024 * 1024;

class UndoLog {
public:
    // `owner`: who opens and ends the group (a program's connection; 0 in this process).
    void StartGroup(quint64 owner = 0);
    // False when the owner has no group open (the drawing program ignores such an end).
    bool EndGroup(quint64 owner = 0);
    // Ends every group the owner still has open (the program went away); false when it had none.
    // The step stays whole, one step for U.
    bool EndGroupsOf(quint64 owner);
    // Groups open, of all owners.
    int GroupDepth() const { return depth_; }
    // A command of the command line or an action in the host's window starts or ends; while a
    // group is open it is part of the group.
    void CommandStarts(const QString &name);
    void CommandEnds();

    // Records a change of `object` (nullptr: a change that is always recorded, an erase). The
    // revert is made by `makeRevert` only when the object has not been kept in this step yet;
    // `keptBytes` tells then what the kept state holds beyond kKeptStateBytes (texts and data).
    template <class MakeRevert, class KeptBytes>
    void Record(const void *object, MakeRevert makeRevert, KeptBytes keptBytes)
    {
        if (reverting_)
            return;
        modified_ = true;
        Step &step = Collecting();
        if (object && step.kept.contains(object))
            return;
        if (object)
            step.kept.insert(object);
        const qsizetype bytes = kKeptStateBytes + keptBytes();
        step.reverts.push_back(makeRevert());
        Kept(step, bytes);
    }
    template <class MakeRevert>
    void Record(const void *object, MakeRevert makeRevert)
    {
        Record(object, std::move(makeRevert), [] { return qsizetype(0); });
    }

    // A new entity: taking it back is the revert `makeRevert` makes. One that goes again in the
    // same step (ForgetNew) leaves no trace, so a command's temporary entities are not kept.
    template <class MakeRevert>
    void RecordNew(const void *object, MakeRevert makeRevert)
    {
        if (reverting_)
            return;
        modified_ = true;
        Step &step = Collecting();
        step.kept.insert(object);
        step.added.insert(object, step.reverts.size());
        step.reverts.push_back(makeRevert());
        Kept(step, kKeptStateBytes);
    }
    // False when the object is not new in this step.
    bool ForgetNew(const void *object);

    // An item added to a list of `owner`: taking it back removes it.
    template <class Item>
    void RecordAdded(std::shared_ptr<const void> owner, QList<std::shared_ptr<Item>> &list,
                     const std::shared_ptr<Item> &item)
    {
        Record(item.get(), [&] { return [owner = std::move(owner), &list, item] { list.removeOne(item); }; });
    }

    // Takes back at most `count` steps, the last first; the names of those taken back.
    QStringList Undo(int count);
    int Steps() const { return int(steps_.size()); }
    // What the steps keep, by the figures their changes were recorded with.
    qsizetype KeptBytes() const { return bytes_; }
    // Tests only: another budget (0 restores kUndoBudgetBytes).
    void SetBudgetForTests(qsizetype bytes) { budget_ = bytes > 0 ? bytes : kUndoBudgetBytes; }

    // Changed since it was opened or saved.
    bool Modified() const { return modified_; }
    void SetSaved() { modified_ = false; }
    // A drawing as it was just opened: nothing to take back, nothing changed.
    void Reset();

private:
    struct Step {
        QString name;
        std::vector<std::function<void()>> reverts;
        QSet<const void *> kept;
        QHash<const void *, std::size_t> added;
        qsizetype bytes = 0;
    };
    Step &Collecting();
    // Counts what the step keeps now; beyond the budget the oldest steps go, never the one
    // being collected.
    void Kept(Step &step, qsizetype bytes);
    // The next change starts a step of its own.
    void CloseStep(const QString &nextName = {});
    void GroupsEnded(int count);

    std::deque<Step> steps_;
    qsizetype bytes_ = 0;
    qsizetype budget_ = kUndoBudgetBytes;
    bool collecting_ = false;
    QString nextName_;
    int depth_ = 0;
    QHash<quint64, int> depthOf_; // open groups by owner
    bool reverting_ = false;
    bool modified_ = false;
};

} // namespace acad
