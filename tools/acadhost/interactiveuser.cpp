/*
 * Turns the drawing program's blocking prompts into a nested event loop. The four prompt methods
 * go through Ask, which sets asking_, switches the view's mode and runs the loop while clicks,
 * typed text, Enter and Escape arrive as ordinary events. Those handlers check asking_, store what
 * they got in point_, text_ or face_ and end the loop through Answered; a selection is read from
 * the view afterwards.
 */
#include "acadhost/interactiveuser.h"

#include "acadhost/commandpane.h"
#include "acadhost/drawingview.h"

#include "platform/acad/errors.h"
#include "platform/win/sysutils.h"

#include <QEventLoop>

namespace acadhost {

InteractiveUser::InteractiveUser(DrawingView *view, CommandPane *pane, QObject *parent)
    : QObject(parent), view_(view), pane_(pane)
{
    // The connections last as long as the object, so the check of asking_ keeps a pick made
    // without a matching prompt from changing a stored answer.
    connect(view_, &DrawingView::PointPicked, this, [this](const ax::Point3 &p) {
        if (asking_ == Asking::Point) {
            point_ = p;
            pane_->Append(QStringLiteral("%1,%2,%3").arg(win::FloatToStrF(p[0], 4), win::FloatToStrF(p[1], 4), win::FloatToStrF(p[2], 4)));
            Answered();
        }
    });
    connect(view_, &DrawingView::FacePicked, this, [this](const QString &handle, int face) {
        if (asking_ == Asking::Face) {
            face_ = acad::FacePick{handle, face};
            pane_->Append(QStringLiteral("face %1 of %2").arg(face).arg(handle));
            Answered();
        }
    });
    connect(view_, &DrawingView::EnterPressed, this, &InteractiveUser::Enter);
    connect(view_, &DrawingView::EscapePressed, this, &InteractiveUser::Cancel);
}

// Returns only with an answer; a cancelled prompt leaves by exception, so the callers never return
// a stale value.
void InteractiveUser::Ask(Asking what, const QString &prompt)
{
    // One prompt at a time, as the drawing program has one command line.
    if (asking_ != Asking::Nothing)
        throw ax::AutomationError(QString::fromLatin1(acad::err::kCallRejected));
    // Set before WaitingChanged goes out: the host window refreshes on that signal and, seeing
    // Waiting() true, leaves this prompt on show.
    asking_ = what;
    cancelled_ = false;
    pane_->SetPrompt(prompt);
    switch (what) {
    case Asking::Point: view_->SetMode(DrawingView::Mode::Point); break;
    case Asking::Selection: view_->SetMode(DrawingView::Mode::Select); break;
    case Asking::Face: view_->SetMode(DrawingView::Mode::Face); break;
    default: break;
    }
    emit WaitingChanged(true);
    QEventLoop loop;
    loop_ = &loop;
    loop.exec();
    loop_ = nullptr;
    if (what == Asking::Selection)
        selection_ = view_->Selection();
    view_->SetMode(DrawingView::Mode::Look);
    pane_->SetPrompt(QString());
    // Cleared before the cancel exception is thrown, or each later prompt would be refused as a
    // second one.
    asking_ = Asking::Nothing;
    emit WaitingChanged(false);
    if (cancelled_) {
        pane_->Append(QStringLiteral("*Cancel*"));
        throw ax::AutomationError(QString::fromLatin1(acad::err::kCancelled));
    }
}

// quit() only marks the loop to end: Ask goes on after the handler that called this has returned.
void InteractiveUser::Answered()
{
    if (loop_)
        loop_->quit();
}

ax::Point3 InteractiveUser::GetPoint(const QString &prompt)
{
    Ask(Asking::Point, prompt);
    return point_;
}

// The flag for blanks is ignored: the text is taken whole, blanks included.
QString InteractiveUser::GetString(bool, const QString &prompt)
{
    Ask(Asking::String, prompt);
    return text_;
}

QStringList InteractiveUser::SelectEntities(const QString &prompt)
{
    Ask(Asking::Selection, prompt);
    return selection_;
}

acad::FacePick InteractiveUser::PickFace(const QString &prompt)
{
    // Emptied first, so that TypedPick can tell a miss by the empty handle.
    face_ = acad::FacePick{};
    Ask(Asking::Face, prompt);
    return face_;
}

namespace {

// Typed coordinates "x,y" or "x,y,z".
bool ParsePoint(const QString &text, ax::Point3 &point)
{
    const QStringList parts = text.split(u',');
    double v[3] = {0, 0, 0};
    // "10,20" gives (10, 20, 0), while "10" or four parts fail before v is indexed. The point is
    // written only when every part parses.
    bool ok = parts.size() == 2 || parts.size() == 3;
    for (int i = 0; ok && i < parts.size(); ++i)
        ok = win::TryStrToFloat(parts[i], v[i]);
    if (ok)
        point = {v[0], v[1], v[2]};
    return ok;
}

} // namespace

void InteractiveUser::AnswerText(const QString &text)
{
    switch (asking_) {
    case Asking::String:
        text_ = text;
        pane_->Append(text);
        Answered();
        return;
    case Asking::Point:
        if (!ParsePoint(text, point_)) {
            pane_->Append(QStringLiteral("Invalid point."));
            // The loop keeps running, so the prompt stays open for another try.
            return;
        }
        pane_->Append(text);
        Answered();
        return;
    case Asking::Selection:
    case Asking::Face:
        TypedPick(text);
        return;
    default:
        if (text.isEmpty())
            Enter();
        return;
    }
}

// A typed point picks what a click at its place would: an object to select, or a face.
void InteractiveUser::TypedPick(const QString &text)
{
    ax::Point3 p;
    if (text.isEmpty()) {
        Enter();
        return;
    }
    if (!ParsePoint(text, p)) {
        pane_->Append(QStringLiteral("Invalid point."));
        return;
    }
    const QStringList before = view_->Selection();
    // A face hit fills face_ through FacePicked. asking_ still holds afterwards, since Ask cannot
    // resume before this returns.
    view_->ClickAt(p);
    if (asking_ == Asking::Face && face_.handle.isEmpty())
        pane_->Append(QStringLiteral("No face of a solid there."));
    else if (asking_ == Asking::Selection && view_->Selection() == before)
        pane_->Append(QStringLiteral("No object there."));
}

void InteractiveUser::Enter()
{
    switch (asking_) {
    case Asking::String:
        text_.clear();
        Answered();
        return;
    case Asking::Selection:
        pane_->Append(QStringLiteral("%1 found").arg(view_->Selection().size()));
        Answered();
        return;
    case Asking::Face:
        face_ = acad::FacePick{}; // ends the face selection
        Answered();
        return;
    default:
        return; // a point has no default
    }
}

void InteractiveUser::Cancel()
{
    if (asking_ == Asking::Nothing)
        return;
    cancelled_ = true;
    // Until Ask resumes, Waiting() stays true, so the host window's own slot for Escape in the
    // view does not cancel the running command as well.
    Answered();
}

} // namespace acadhost
