#include "platform/acad/commandline.h"

#include "platform/acad/application.h"
#include "platform/acad/commandlinecommands.h"
#include "platform/acad/document.h"
#include "platform/acad/errors.h"
#include "platform/acad/shape.h"
#include "platform/acad/lispreader.h"
#include "platform/acad/lisproutines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace acad {

namespace {

bool IsCancel(const ax::AutomationError &e)
{
    return e.Text() == QLatin1String(err::kCancelled);
}

// Ends a Lisp evaluation that the user cancelled at a prompt.
struct LispCancelled {};

} // namespace

CommandLine::CommandLine()
{
    lisp_.DefineBuiltin(QStringLiteral("command"), [this](LispInterpreter &, const LispArgs &args) {
        CommandFunction(args);
        return LispValue();
    });
    lisp_.DefineBuiltin(QStringLiteral("load"), [this](LispInterpreter &, const LispArgs &args) { return Load(args); });
    DefineRoutinePrimitives(*this);
}

CommandLine::~CommandLine() = default;

Document &CommandLine::CurrentDocument() const
{
    if (!document_)
        throw LispError(QStringLiteral("no drawing is open"));
    return *document_;
}

UserInteraction &CommandLine::User() const
{
    return CurrentDocument().App()->RequireUser();
}

void CommandLine::Feed(Document &document, const QString &text)
{
    document_ = &document;
    pending_ += text;
    Process();
}

bool CommandLine::IsBusy()
{
    if (busyPolls_ > 0) {
        --busyPolls_;
        return true;
    }
    return active_ || leftOpen_ || pending_.trimmed().startsWith(QLatin1Char('('));
}

QString CommandLine::Prompt() const
{
    return active_ ? active_->Prompt() : QString();
}

void CommandLine::AwaitUser()
{
    const int polls = User().PollsBeforeAnswer();
    if (polls < 0)
        throw PromptLeftOpen();
    busyPolls_ += polls;
}

void CommandLine::Escape()
{
    pending_.clear();
    busyPolls_ = 0;
    if (leftOpenInLisp_)
        errors_.append(QStringLiteral("; error: Function cancelled"));
    if (active_ || leftOpen_)
        Report(QStringLiteral("*Cancel*"));
    active_.reset();
    leftOpen_ = false;
    leftOpenInLisp_ = false;
}

// Takes whole inputs from the front of the buffer until it holds only a part of one.
void CommandLine::Process()
{
    for (;;) {
        if (!active_ && !leftOpen_) {
            int blanks = 0;
            while (blanks < pending_.size() && pending_[blanks].isSpace())
                ++blanks;
            pending_.remove(0, blanks); // Enter at an empty prompt does nothing
        }
        if (pending_.isEmpty())
            return;
        // Each command, and each expression, is one step for undo.
        const bool starts = !active_ && !leftOpen_;
        if (starts)
            document_->Changes().CommandStarts(CommandWord(pending_.section(QLatin1Char(' '), 0, 0)).toUpper());
        const bool lisp = pending_.startsWith(QLatin1Char('(')) || pending_.startsWith(QLatin1Char(')'));
        const bool taken = lisp ? TakeExpression() : TakeWord();
        if (!active_ && !leftOpen_)
            document_->Changes().CommandEnds();
        if (!taken)
            return;
    }
}

bool CommandLine::TakeExpression()
{
    int end = -1;
    try {
        end = LispReader::ExpressionEnd(pending_, 0);
    } catch (const LispError &e) {
        errors_.append(QStringLiteral("; error: ") + e.text());
        pending_.remove(0, 1);
        return true;
    }
    if (end < 0)
        return false;
    const QString text = pending_.left(end);
    // The blank or line break after the expression is its Enter.
    if (end < pending_.size() && pending_[end].isSpace())
        ++end;
    pending_.remove(0, end);
    if (leftOpen_)
        LeftOpenInput(text);
    else
        RunLisp(text);
    return true;
}

bool CommandLine::TakeWord()
{
    int end = 0;
    while (end < pending_.size() && !pending_[end].isSpace())
        ++end;
    if (end >= pending_.size())
        return false; // no Enter yet
    const QString word = pending_.left(end);
    pending_.remove(0, end + 1);
    try {
        if (leftOpen_)
            LeftOpenInput(word);
        else if (active_)
            Answer(word);
        else
            StartCommand(word);
    } catch (const PromptLeftOpen &) {
        leftOpen_ = true;
    }
    return true;
}

void CommandLine::LeftOpenInput(const QString &input)
{
    errors_.append(QStringLiteral("%1 waits for the user; input ignored: %2").arg(active_ ? active_->Name() : QString(), input));
}

void CommandLine::RunLisp(const QString &text)
{
    ++lispDepth_;
    struct Depth {
        int &d;
        ~Depth() { --d; }
    } depth{lispDepth_};
    try {
        GeometryBoundary([&] { lisp_.EvalText(text); });
        return;
    } catch (const LispError &e) {
        errors_.append(QStringLiteral("; error: ") + e.text());
    } catch (const LispCancelled &) {
        errors_.append(QStringLiteral("; error: Function cancelled"));
    } catch (const PromptLeftOpen &) {
        leftOpen_ = true;
        leftOpenInLisp_ = true;
        return;
    } catch (const std::exception &e) {
        errors_.append(QStringLiteral("; error: ") + QString::fromUtf8(e.what()));
    }
    // An error ends the command that the expression had started.
    if (active_) {
        Report(QStringLiteral("*Cancel*"));
        active_.reset();
    }
}

void CommandLine::StartCommand(const QString &word)
{
    const QString name = CommandWord(word);
    if (lisp_.Value(QStringLiteral("c:") + name).isFunction())
        RunLisp(QStringLiteral("(c:%1)").arg(name));
    else
        StartBuiltInCommand(word);
}

void CommandLine::StartBuiltInCommand(const QString &word)
{
    std::unique_ptr<LineCommand> command = MakeLineCommand(CommandWord(word), *this);
    if (!command) {
        errors_.append(QStringLiteral("Unknown command \"%1\".  Press F1 for help.").arg(CommandWord(word).toUpper()));
        return;
    }
    active_ = std::move(command);
    Drive([this] { return active_->Start(); });
}

void CommandLine::Answer(const QString &input)
{
    Drive([this, &input] { return active_->Input(input); });
}

void CommandLine::Pause()
{
    if (!active_)
        throw LispError(QStringLiteral("no command waits for the user's answer"));
    Drive([this] { return active_->Pause(); });
}

// Runs one step of the active command. A failure ends the command with its message and Escape
// ends it quietly; inside Lisp either one also ends the Lisp program that drives the command.
void CommandLine::Drive(const std::function<bool()> &step)
{
    QString error;
    try {
        bool done = false;
        GeometryBoundary([&] { done = step(); });
        if (done)
            active_.reset();
        return;
    } catch (const CommandFailed &e) {
        error = e.text();
    } catch (const ax::AutomationError &e) {
        if (!IsCancel(e))
            error = e.Text();
    } catch (const LispError &) {
        throw;
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    active_.reset();
    if (lispDepth_ > 0) {
        if (error.isEmpty())
            throw LispCancelled();
        throw LispError(error);
    }
    EndCommand(error);
}

void CommandLine::EndCommand(const QString &error)
{
    if (error.isEmpty())
        Report(QStringLiteral("*Cancel*"));
    else
        errors_.append(error);
    active_.reset();
}

// Finds the file in the support folders, in order (a name with a folder is taken as it is), and
// evaluates it. From the trusted-paths version on, a file outside the trusted folders is refused.
LispValue CommandLine::Load(const LispArgs &args)
{
    LispInterpreter::CheckCount(args, 1, 1);
    const QString name = LispInterpreter::StringArg(args[0]);
    const Application &app = *CurrentDocument().App();
    QString path, folder;
    if (QFileInfo(name).isAbsolute()) {
        if (QFileInfo(name).isFile()) {
            path = name;
            folder = QFileInfo(name).path();
        }
    } else {
        for (const QString &entry : app.SupportPath().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString candidate = QDir(entry).filePath(name);
            if (QFileInfo(candidate).isFile()) {
                path = candidate;
                folder = entry;
                break;
            }
        }
    }
    const QString failed = QStringLiteral("LOAD failed: ") + LispStringLiteral(name);
    if (path.isEmpty())
        throw LispError(failed);
    if (QString::compare(app.Version(), QLatin1String(kTrustedPathsVersion)) >= 0 && !IsTrusted(folder)) {
        Report(QStringLiteral("%1 lies outside the trusted folders and was not loaded").arg(path));
        throw LispError(failed);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw LispError(failed);
    const LispValue result = lisp_.EvalText(QString::fromUtf8(file.readAll()));
    Report(QStringLiteral("Loaded %1").arg(path));
    return result;
}

// A folder is trusted when an entry of TRUSTEDPATHS names it; trailing separators do not count.
bool CommandLine::IsTrusted(const QString &folder) const
{
    const auto bare = [](QString path) {
        while (path.size() > 1 && (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))))
            path.chop(1);
        return path;
    };
    const QString trusted = CurrentDocument().GetVariable(QStringLiteral("TRUSTEDPATHS")).toString();
    for (const QString &entry : trusted.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (bare(entry) == bare(folder))
            return true;
    return false;
}

// Lisp's command function: each argument is an answer to the running command, or the name of
// a command to start; "" is Enter, pause lets the user answer; no argument at all cancels.
void CommandLine::CommandFunction(const LispArgs &args)
{
    if (args.isEmpty()) {
        if (active_)
            EndCommand();
        return;
    }
    for (const LispValue &arg : args) {
        if (arg.type() == LispValue::Type::String && arg.text() == QLatin1String("\\")) {
            Pause();
            continue;
        }
        QString input;
        if (arg.type() == LispValue::Type::String)
            input = arg.text();
        else if (arg.isNumber())
            input = arg.print();
        else
            throw LispError(QStringLiteral("bad argument type: ") + arg.print());
        if (active_)
            Answer(input);
        else if (!input.isEmpty())
            StartBuiltInCommand(input);
    }
}

std::shared_ptr<CommandLine> InstallCommandLine(Application &app)
{
    auto line = std::make_shared<CommandLine>();
    app.SetCommandProcessor(line);
    return line;
}

} // namespace acad
