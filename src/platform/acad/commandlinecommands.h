#pragma once
// The built-in commands of the command line. Each one is a small state machine: it runs up to
// its first prompt, then takes one answer at a time, typed or passed by Lisp's command function,
// or given by the user in the window (a pause).
#include <QString>
#include <memory>
#include <stdexcept>

namespace acad {

class CommandLine;

// Ends the running command with a message on the command line.
class CommandFailed : public std::runtime_error {
public:
    explicit CommandFailed(const QString &text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString &text() const { return text_; }

private:
    QString text_;
};

// The user leaves a prompt open: the command stays where it is until Escape.
struct PromptLeftOpen {};

class LineCommand {
public:
    explicit LineCommand(CommandLine &line) : line_(line) {}
    virtual ~LineCommand() = default;
    virtual QString Name() const = 0;
    // Runs up to the first prompt; true when the command has ended already.
    virtual bool Start() = 0;
    // One answer; "" is Enter. True when the command has ended.
    virtual bool Input(const QString &input) = 0;
    // The user answers the current prompt in the window. True when the command has ended.
    virtual bool Pause();
    // The question the command waits at for its next answer ("" when the window asks it).
    virtual QString Prompt() const = 0;

protected:
    CommandLine &line_;
};

// The built-in command of that name (without prefixes, lower case); nullptr when there is none.
std::unique_ptr<LineCommand> MakeLineCommand(const QString &name, CommandLine &line);
// A command or option word without its "_" and "." prefixes, in lower case.
QString CommandWord(const QString &text);

} // namespace acad
