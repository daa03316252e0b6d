#pragma once
// What U and UNDO take back: a drawing's changes in steps. A step is an undo group that a
// program opens (StartUndoMark .. EndUndoMark, nested marks belonging to the outermost), one
// command of the command line, or, between those, the changes programs make on their own. Each
// change keeps how to put the drawing back; an object's state is kept once per step, before its
// first change, so recording costs one copy per object and step whatever the number of changes.
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace acad {

class UndoLog {
public:
    void StartGroup();
    // False when no group is open (the drawing program ignores such an end).
    bool EndGroup();
    int GroupDepth() const { return depth_; }
    // A command of the command line starts or ends; inside a group it is part of the group.
    void CommandStarts(const QString &name);
    void CommandEnds();
    // The next change starts a step of its own (an action in the host's window).
    void CloseStep(const QString &nextName = {});

    // Records a change of `object` (nullptr: a change that is always recorded, an erase). The
    // revert is made by `makeRevert` only when the object has not been kept in this step yet.
    template <class MakeRevert>
    void Record(const void *object, MakeRevert makeRevert)
    {
        if (reverting_)
            return;
        modified_ = true;
        Step &step = Collecting();
        if (object && step.kept.contains(object))
            return;
        if (object)
            step.kept.insert(object);
        step.reverts.push_back(makeRevert());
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
    };
    Step &Collecting();

    std::vector<Step> steps_;
    bool collecting_ = false;
    QString nextName_;
    int depth_ = 0;
    bool reverting_ = false;
    bool modified_ = false;
};

} // namespace acad
