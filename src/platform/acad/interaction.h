#pragma once
// The two places where the stand-in drawing program meets a person: the command line that takes
// typed text, and the prompts that wait for a point, a string or a selection. The host window
// answers them interactively; tests answer them from a script.
#include "platform/automation/automation.h"

#include <QString>
#include <QStringList>

namespace acad {

class Document;

// A face of a solid picked by the user: the solid's handle and the face's index in the solid.
struct FacePick {
    QString handle;
    int face = -1;
};

// Prompts of the drawing program. Escape makes each of them throw the automation error
// the drawing program raises for a cancelled input.
class UserInteraction {
public:
    virtual ~UserInteraction() = default;
    virtual ax::Point3 GetPoint(const QString &prompt) = 0;
    virtual QString GetString(bool allowBlanks, const QString &prompt) = 0;
    // Handles of the entities the user selects (click or box); empty when nothing was selected.
    virtual QStringList SelectEntities(const QString &prompt) = 0;
    virtual FacePick PickFace(const QString &prompt) = 0;
    // Called by a running command before it asks: the idle polls that pass before the user
    // answers its next prompt, or -1 when the user leaves the prompt open. A person at the
    // window answers inside the prompt itself, hence 0.
    virtual int PollsBeforeAnswer() { return 0; }
};

// The command line: text sent to a document is kept until it forms whole expressions or
// commands, which then run. Errors inside are logged, never raised to the sender.
class CommandProcessor {
public:
    virtual ~CommandProcessor() = default;
    virtual void Feed(Document &document, const QString &text) = 0;
    // True while a command runs; the application's idle state is its negation.
    virtual bool IsBusy() = 0;
};

} // namespace acad
