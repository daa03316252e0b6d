#pragma once
// A person at the host window answers the drawing program's prompts: the prompt shows on the
// command line, the view takes clicks for it, and the call waits (its caller kept alive) until
// the answer comes. Escape cancels the prompt with the drawing program's error.
#include "platform/acad/interaction.h"

#include <QObject>
#include <QStringList>

class QEventLoop;

namespace acadhost {

class CommandPane;
class DrawingView;

class InteractiveUser : public QObject, public acad::UserInteraction {
    Q_OBJECT
public:
    enum class Asking { Nothing, Point, String, Selection, Face };

    InteractiveUser(DrawingView *view, CommandPane *pane, QObject *parent = nullptr);

    ax::Point3 GetPoint(const QString &prompt) override;
    QString GetString(bool allowBlanks, const QString &prompt) override;
    QStringList SelectEntities(const QString &prompt) override;
    acad::FacePick PickFace(const QString &prompt) override;

    Asking CurrentlyAsking() const { return asking_; }
    bool Waiting() const { return asking_ != Asking::Nothing; }

    // Answers from the window.
    void AnswerText(const QString &text);
    void Enter();
    void Cancel();

signals:
    // A prompt opened or closed (the drawing program is busy while one is open).
    void WaitingChanged(bool waiting);

private:
    void Ask(Asking what, const QString &prompt);
    void Answered();
    void TypedPick(const QString &text);

    DrawingView *view_;
    CommandPane *pane_;
    QEventLoop *loop_ = nullptr;
    Asking asking_ = Asking::Nothing;
    bool cancelled_ = false;
    ax::Point3 point_{};
    QString text_;
    QStringList selection_;
    acad::FacePick face_;
};

} // namespace acadhost
