#pragma once
// A user that answers the drawing program's prompts from a script: a queue of answers consumed
// in order, one per prompt. Escape makes a prompt raise "User cancelled the input"; Enter gives
// an empty string, an empty selection or no face (it ends a face selection). Busy and LeaveOpen
// entries say how long the user takes before answering the next prompt of a running command.
// An answer that does not fit the prompt, or no answer left, raises std::logic_error: the
// script is wrong.
#include "platform/acad/interaction.h"

#include <QList>
#include <QStringList>
#include <memory>

namespace acad {

class Application;

class ScriptedInteraction : public UserInteraction {
public:
    void QueuePoint(const ax::Point3 &point);
    void QueueString(const QString &text);
    void QueueEnter();
    void QueueEscape();
    // Handles of the selected entities; an empty list is a selection that found nothing.
    void QueueSelection(const QStringList &handles);
    // One pick of a face of a solid (the face's index in the solid).
    void QueueFacePick(const QString &handle, int face);
    // The drawing program stays busy for that many idle polls before the next prompt's answer.
    void QueueBusy(int polls);
    // The user leaves the next prompt of a running command open (until Escape in the window).
    void QueueLeaveOpen();

    int Remaining() const { return int(answers_.size()); }
    // Every prompt asked, in order.
    const QStringList &Prompts() const { return prompts_; }

    ax::Point3 GetPoint(const QString &prompt) override;
    QString GetString(bool allowBlanks, const QString &prompt) override;
    QStringList SelectEntities(const QString &prompt) override;
    FacePick PickFace(const QString &prompt) override;
    int PollsBeforeAnswer() override;

private:
    enum class Kind { Point, String, Enter, Escape, Selection, FacePick, Busy, LeaveOpen };
    struct Answer {
        Kind kind;
        ax::Point3 point{};
        QString text;
        QStringList handles;
        int number = 0;
    };
    // The next answer for a prompt that waits synchronously; Escape raises.
    Answer Next(const QString &prompt, std::initializer_list<Kind> fitting);

    QList<Answer> answers_;
    QStringList prompts_;
};

// Installs a scripted user on the application and returns it.
std::shared_ptr<ScriptedInteraction> InstallScriptedUser(Application &app);

} // namespace acad
