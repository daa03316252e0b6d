/*
 * Answers the program's prompts from a queue filled in advance instead of from a person. The Queue
 * methods append to one list, and the prompt methods take from its front through Next, which also
 * notes each prompt. PollsBeforeAnswer uses up only the waiting entries ahead of an answer. An
 * Escape, or an Enter where a point is wanted, raises an AutomationError like a cancelled call,
 * while a script that does not fit its prompts raises a logic_error.
 */
#include "platform/acad/scriptedinteraction.h"

#include "platform/acad/application.h"
#include "platform/acad/errors.h"
#include "platform/automation/automation.h"

#include <stdexcept>

namespace acad {

namespace {

// The names must stand in the order of the Kind enumerators, as the kind is used as an index
// without a range check.
const char *KindName(int kind)
{
    static const char *const names[] = {"point", "string", "Enter", "Escape", "selection", "face pick", "busy", "leave open"};
    return names[kind];
}

} // namespace

void ScriptedInteraction::QueuePoint(const ax::Point3 &point)
{
    answers_.append({Kind::Point, point, {}, {}, 0});
}

void ScriptedInteraction::QueueString(const QString &text)
{
    answers_.append({Kind::String, {}, text, {}, 0});
}

void ScriptedInteraction::QueueEnter()
{
    answers_.append({Kind::Enter, {}, {}, {}, 0});
}

void ScriptedInteraction::QueueEscape()
{
    answers_.append({Kind::Escape, {}, {}, {}, 0});
}

void ScriptedInteraction::QueueSelection(const QStringList &handles)
{
    answers_.append({Kind::Selection, {}, {}, handles, 0});
}

void ScriptedInteraction::QueueFacePick(const QString &handle, int face)
{
    answers_.append({Kind::FacePick, {}, handle, {}, face});
}

// The poll count is kept in the same number field that holds the face index of a face pick.
void ScriptedInteraction::QueueBusy(int polls)
{
    answers_.append({Kind::Busy, {}, {}, {}, polls});
}

void ScriptedInteraction::QueueLeaveOpen()
{
    answers_.append({Kind::LeaveOpen, {}, {}, {}, 0});
}

ScriptedInteraction::Answer ScriptedInteraction::Next(const QString &prompt, std::initializer_list<Kind> fitting)
{
    // Noted before anything can fail, so a prompt that ends in an error is in the list too.
    prompts_.append(prompt);
    // The prompt waits anyway: the time the user took does not matter here.
    while (!answers_.isEmpty() && answers_.first().kind == Kind::Busy)
        answers_.removeFirst();
    if (answers_.isEmpty())
        throw std::logic_error(QStringLiteral("The script has no answer left for the prompt \"%1\"").arg(prompt).toStdString());
    // The answer leaves the queue before it is checked, so a cancelled or unfitting one is used
    // up. Escape is handled ahead of the fitting kinds because it can end any prompt.
    const Answer answer = answers_.takeFirst();
    if (answer.kind == Kind::Escape)
        throw ax::AutomationError(QString::fromLatin1(err::kCancelled));
    for (Kind kind : fitting)
        if (answer.kind == kind)
            return answer;
    throw std::logic_error(QStringLiteral("The scripted %1 does not answer the prompt \"%2\"")
                               .arg(QLatin1String(KindName(int(answer.kind))), prompt)
                               .toStdString());
}

ax::Point3 ScriptedInteraction::GetPoint(const QString &prompt)
{
    const Answer answer = Next(prompt, {Kind::Point, Kind::Enter});
    // Enter gives no point: the call fails as a cancelled one does.
    if (answer.kind == Kind::Enter)
        throw ax::AutomationError(QString::fromLatin1(err::kCancelled));
    return answer.point;
}

QString ScriptedInteraction::GetString(bool allowBlanks, const QString &prompt)
{
    // An Enter carries an empty text and so gives an empty string. Without blanks allowed, "12 34"
    // gives "12".
    const Answer answer = Next(prompt, {Kind::String, Kind::Enter});
    // Without blanks allowed, a blank ends the input as Enter does.
    return allowBlanks ? answer.text : answer.text.section(QLatin1Char(' '), 0, 0);
}

QStringList ScriptedInteraction::SelectEntities(const QString &prompt)
{
    // Enter was queued without handles, so it returns an empty selection.
    return Next(prompt, {Kind::Selection, Kind::Enter}).handles;
}

FacePick ScriptedInteraction::PickFace(const QString &prompt)
{
    const Answer answer = Next(prompt, {Kind::FacePick, Kind::Enter});
    if (answer.kind == Kind::Enter)
        return {};
    return {answer.text, answer.number};
}

// Adds up the busy entries at the front and leaves the answer behind them in place: busy 2, busy 3
// and a point give 5, and the point still waits for Next. A leave-open entry after them is removed
// and gives -1, whatever the sum was.
int ScriptedInteraction::PollsBeforeAnswer()
{
    int polls = 0;
    while (!answers_.isEmpty() && answers_.first().kind == Kind::Busy)
        polls += answers_.takeFirst().number;
    if (!answers_.isEmpty() && answers_.first().kind == Kind::LeaveOpen) {
        answers_.removeFirst();
        return -1;
    }
    return polls;
}

// The caller receives the same object that the application was given, so it can go on queueing
// answers after this call.
std::shared_ptr<ScriptedInteraction> InstallScriptedUser(Application &app)
{
    auto user = std::make_shared<ScriptedInteraction>();
    app.SetUserInteraction(user);
    return user;
}

} // namespace acad
