/*
 * Decides where one undo step ends and the next begins, and takes steps back. Closing a step only
 * clears a flag and notes a name; the step itself is made by the first change recorded afterwards,
 * so a command that changes nothing leaves none. The step being collected is the last of the
 * deque, while the budget drops steps from the front.
 */
#include "platform/acad/undolog.h"

#include <ranges>

namespace acad {

namespace {
const QString kGroupStep = QStringLiteral("GROUP");
const QString kProgramStep = QStringLiteral("changes from a program");
} // namespace

void UndoLog::StartGroup(quint64 owner)
{
    ++depthOf_[owner];
    // Only the first group open among all owners starts a step: if owner 1 opens two and owner 2
    // one, the depth is 3 and the step lasts until it is back at 0.
    if (depth_++ == 0)
        CloseStep(kGroupStep);
}

bool UndoLog::EndGroup(quint64 owner)
{
    const auto it = depthOf_.find(owner);
    if (it == depthOf_.end())
        return false;
    if (--*it == 0)
        depthOf_.erase(it);
    GroupsEnded(1);
    return true;
}

bool UndoLog::EndGroupsOf(quint64 owner)
{
    const int open = depthOf_.take(owner);
    if (open == 0)
        return false;
    GroupsEnded(open);
    return true;
}

void UndoLog::GroupsEnded(int count)
{
    depth_ -= count;
    if (depth_ == 0)
        CloseStep();
}

void UndoLog::CommandStarts(const QString &name)
{
    if (depth_ == 0)
        CloseStep(name);
}

void UndoLog::CommandEnds()
{
    if (depth_ == 0)
        CloseStep();
}

void UndoLog::CloseStep(const QString &nextName)
{
    collecting_ = false;
    nextName_ = nextName;
}

UndoLog::Step &UndoLog::Collecting()
{
    if (!collecting_) {
        steps_.push_back(Step{nextName_.isEmpty() ? kProgramStep : nextName_, {}, {}, {}, 0});
        collecting_ = true;
    }
    return steps_.back();
}

void UndoLog::Kept(Step &step, qsizetype bytes)
{
    step.bytes += bytes;
    bytes_ += bytes;
    while (bytes_ > budget_ && steps_.size() > 1) {
        bytes_ -= steps_.front().bytes;
        steps_.pop_front();
    }
}

bool UndoLog::ForgetNew(const void *object)
{
    if (reverting_ || !collecting_)
        return false;
    Step &step = steps_.back();
    const auto it = step.added.constFind(object);
    if (it == step.added.constEnd())
        return false;
    // The slot is emptied, not erased, because `added` holds positions in `reverts` that would
    // shift.
    step.reverts[*it] = nullptr;
    step.added.erase(it);
    // Its address may be given to another new object.
    step.kept.remove(object);
    return true;
}

QStringList UndoLog::Undo(int count)
{
    CloseStep();
    QStringList undone;
    // What a revert does is not a change of its own.
    struct Reverting {
        bool &on;
        explicit Reverting(bool &flag) : on(flag) { on = true; }
        ~Reverting() { on = false; }
    } reverting{reverting_};
    // Steps without a live revert are dropped uncounted, so Undo(1) goes on to the step before
    // them.
    while (undone.size() < count && !steps_.empty()) {
        Step step = std::move(steps_.back());
        steps_.pop_back();
        bytes_ -= step.bytes;
        bool changed = false; // a step of temporary entities only changed nothing
        for (const auto &revert : std::views::reverse(step.reverts)) {
            if (revert) {
                revert();
                changed = true;
            }
        }
        if (changed)
            undone.append(step.name);
    }
    if (!undone.isEmpty())
        modified_ = true;
    return undone;
}

void UndoLog::Reset()
{
    // Groups still open keep their depth here.
    steps_.clear();
    bytes_ = 0;
    collecting_ = false;
    nextName_.clear();
    modified_ = false;
}

} // namespace acad
