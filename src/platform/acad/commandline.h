#pragma once
// The stand-in drawing program's command line. Text sent to a document is appended to one input
// buffer kept across sends; whole inputs are taken from its front and run:
// - an expression starting with "(" once its parentheses balance outside strings (a blank or line
//   break after it is its Enter);
// - any other word once a blank or line break (Enter) ends it: a command name, prefixes "_" and
//   "." ignored, without regard to case; a command waiting at a prompt takes the next words as
//   its answers ("_ucs _w ").
// Commands: UCS (World), SELECT (the user's selection becomes the pick-first set), RESUME,
// SOLIDEDIT (Face, coLor: paints picked faces of solids), and every "c:" function defined in Lisp.
// Lisp's load looks for a file in the support folders in order and, from the trusted-paths
// version on, refuses one outside TRUSTEDPATHS. Errors are logged as the command line prints
// them ("; error: ..."), never raised. The document logs the texts sent (SentCommands).
#include "platform/acad/interaction.h"
#include "platform/acad/lispinterpreter.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace acad {

class Application;
class LineCommand;

class CommandLine : public CommandProcessor {
public:
    // From this version on, files are loaded only from the folders in TRUSTEDPATHS.
    static constexpr const char *kTrustedPathsVersion = "19.1s (LMS Tech)";

    CommandLine();
    ~CommandLine() override;

    void Feed(Document &document, const QString &text) override;
    // Busy while a command waits at a prompt, while a Lisp expression is incomplete, while a
    // prompt is left open, and for the idle polls the user took to answer the last prompts.
    bool IsBusy() override;

    // The user presses Escape in the drawing program's window: the running command ends.
    void Escape();
    // A running command waits for its next answer, and the question it asks ("" when the
    // window's user is asked instead).
    bool Asking() const { return active_ != nullptr; }
    QString Prompt() const;

    // Input kept because it does not yet form a whole expression or word.
    const QString &Pending() const { return pending_; }
    // Errors as printed: "; error: ..." for Lisp, the command's message for commands.
    const QStringList &Errors() const { return errors_; }
    // What the commands reported, one line each ("UCS World", "RESUME", ...).
    const QStringList &History() const { return history_; }

    // Calls of the drawing routines, with their arguments as received; rasstposall's end with
    // the value of qx_detlist it worked on.
    struct RoutineCall {
        QString routine;
        LispArgs args;
    };
    const QList<RoutineCall> &RoutineCalls() const { return calls_; }
    void RecordRoutineCall(const QString &routine, const LispArgs &args) { calls_.append({routine, args}); }

    LispInterpreter &Lisp() { return lisp_; }
    // The value of a Lisp variable (nil when unbound), e.g. "tt" or "qx_detlist".
    LispValue Variable(const QString &name) const { return lisp_.Value(name); }
    // The document the current input runs in; only valid while a send is processed.
    Document &CurrentDocument() const;
    UserInteraction &User() const;

    // Before the user answers a prompt of a running command: counts the idle polls the user
    // takes; throws when the user leaves the prompt open.
    void AwaitUser();
    void Report(const QString &line) { history_.append(line); }

private:
    void Process();
    bool TakeExpression();
    bool TakeWord();
    void RunLisp(const QString &text);
    void StartCommand(const QString &word);
    void StartBuiltInCommand(const QString &word);
    void Answer(const QString &input);
    void Pause();
    void Drive(const std::function<bool()> &step);
    void CommandFunction(const LispArgs &args);
    void EndCommand(const QString &error = {});
    void LeftOpenInput(const QString &input);
    LispValue Load(const LispArgs &args);
    bool IsTrusted(const QString &folder) const;

    LispInterpreter lisp_;
    Document *document_ = nullptr;
    QString pending_;
    std::unique_ptr<LineCommand> active_;
    bool leftOpen_ = false;
    bool leftOpenInLisp_ = false;
    int lispDepth_ = 0;
    int busyPolls_ = 0;
    QStringList errors_;
    QStringList history_;
    QList<RoutineCall> calls_;
};

// Installs a new command line on the application and returns it.
std::shared_ptr<CommandLine> InstallCommandLine(Application &app);

} // namespace acad
