#pragma once
// The one service for message boxes, Yes/No questions and file dialogs. The program calls the
// short forms below; tests install a ScriptedDialogs that records every text and answers from
// a script, so they can check exact texts without a person at the screen.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <stdexcept>

namespace vcl {

enum class DialogKind { Message, Error, Question, OpenFile, SaveFile };

// The button that Return presses in a Yes/No box. A question whose Yes deletes or replaces
// stored rows defaults to No, so a keypress never throws data away.
enum class DefaultButton { Yes, No };

struct FileDialogOptions {
    QString title;
    // Pairs of description and masks: "Kortelo DB (kortelo_base.mdb)|*.mdb|dll Librarys|*.dll;*.DLL".
    QString filter;
    int filterIndex = 1; // the pair shown first, counted from 1
    QString initialDir;
    QString fileName;   // proposed name
    QString defaultExt; // added to a typed name without extension ("dll", no dot)
};

class DialogService {
public:
    virtual ~DialogService() = default;
    // A modal box with Ok; kind is Message (information) or Error.
    virtual void ShowMessage(const QString &text, DialogKind kind) = 0;
    // A warning box with Yes and No; true only for Yes (No, Escape and closing are false).
    virtual bool MessageYesNo(const QString &text, DefaultButton defaultButton) = 0;
    // The chosen file, or empty text after Cancel.
    virtual QString OpenFile(const FileDialogOptions &options) = 0;
    virtual QString SaveFile(const FileDialogOptions &options) = 0;
    // A modal notice with Cancel while the program waits for something outside it: `done` is
    // called again and again (each call may wait a moment) until it is true. False when the
    // user cancelled.
    virtual bool WaitWithCancel(const QString &text, const std::function<bool()> &done) = 0;
};

// The real boxes and dialogs, centred on the active window, captioned with the application name.
class QtDialogs : public DialogService {
public:
    void ShowMessage(const QString &text, DialogKind kind) override;
    bool MessageYesNo(const QString &text, DefaultButton defaultButton) override;
    QString OpenFile(const FileDialogOptions &options) override;
    QString SaveFile(const FileDialogOptions &options) override;
    bool WaitWithCancel(const QString &text, const std::function<bool()> &done) override;
};

// Qt's filter list of a "description|masks|..." filter ("Kortelo DB (*.mdb)" and so on).
QStringList QtFileFilters(const QString &filter);

DialogService &Dialogs();
// Replaces the service (tests); nullptr restores the real one.
void SetDialogs(DialogService *service);

void ShowMessage(const QString &text);
void ShowError(const QString &text);
bool MessageYesNo(const QString &text, DefaultButton defaultButton = DefaultButton::Yes);
QString OpenFileDialog(const FileDialogOptions &options);
QString SaveFileDialog(const FileDialogOptions &options);
bool WaitWithCancel(const QString &text, const std::function<bool()> &done);

// A question came that the test did not script an answer for (or not an answer of that kind).
class UnscriptedDialog : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Records every box and dialog in order and answers from a queue.
class ScriptedDialogs : public DialogService {
public:
    struct Shown {
        DialogKind kind;
        QString text; // the message or question, or the file dialog's title
        FileDialogOptions file;
        DefaultButton defaultButton = DefaultButton::Yes; // of a question
    };

    void Answer(bool yes);                 // the next Yes/No question
    void AnswerFile(const QString &path);  // the next file dialog; empty text is Cancel
    qsizetype PendingAnswers() const { return answers_.size(); }

    QList<Shown> shown;
    // Texts of every box, question and file dialog shown so far, in order.
    QStringList Texts() const;
    QStringList Texts(DialogKind kind) const;
    // Questions that found no answer; each also threw UnscriptedDialog.
    QStringList unanswered;

    // How the next notice of a wait is answered: `whileShown` runs once it shows (a test frees
    // there what the program waits for), then Cancel is pressed when `cancel` is set, else the
    // wait goes on until it ends by itself. Unscripted notices are waited through.
    void AnswerWait(bool cancel, std::function<void()> whileShown = {});
    // Texts of the notices of waits shown so far. Kept apart from `shown`: whether a wait is
    // long enough to show depends on how fast the machine is.
    QStringList waited;

    void ShowMessage(const QString &text, DialogKind kind) override;
    bool MessageYesNo(const QString &text, DefaultButton defaultButton) override;
    QString OpenFile(const FileDialogOptions &options) override;
    QString SaveFile(const FileDialogOptions &options) override;
    bool WaitWithCancel(const QString &text, const std::function<bool()> &done) override;

private:
    QVariant TakeAnswer(const QString &text, QMetaType::Type type);
    QList<QVariant> answers_; // bool for a question, QString for a file dialog
    struct WaitAnswer {
        bool cancel;
        std::function<void()> whileShown;
    };
    QList<WaitAnswer> waitAnswers_;
};

// Installs a ScriptedDialogs for its own lifetime.
class ScopedDialogs {
public:
    ScopedDialogs() { SetDialogs(&script); }
    ~ScopedDialogs() { SetDialogs(nullptr); }
    ScopedDialogs(const ScopedDialogs &) = delete;
    ScopedDialogs &operator=(const ScopedDialogs &) = delete;
    ScriptedDialogs *operator->() { return &script; }
    ScriptedDialogs script;
};

} // namespace vcl
