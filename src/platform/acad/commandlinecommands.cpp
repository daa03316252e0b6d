/*
 * Implements the command line's built-in commands as small objects that are fed one answer at a
 * time. MakeLineCommand picks the class for a normalized name, and CommandLine then calls Start
 * once and Input for each later answer, through its Drive step. A step that returns true ends the
 * command, false keeps it waiting at its prompt, and a thrown CommandFailed ends it with that
 * message. The commands keep only their own prompt state; the drawing, the user and the history
 * are reached through the shared line_, so a step must run while the command line has a current
 * document.
 */
#include "platform/acad/commandlinecommands.h"

#include "platform/acad/commandline.h"
#include "platform/acad/document.h"
#include "platform/acad/entities.h"

namespace acad {

namespace {

// Compares whole words, not beginnings, so each accepted short form must be listed. The names must
// be lower case, because CommandWord lowers the input and drops its prefixes: "_W" becomes "w" and
// matches {"w", "world"}.
bool IsOption(const QString &input, std::initializer_list<const char *> names)
{
    const QString word = CommandWord(input);
    for (const char *name : names)
        if (word == QLatin1String(name))
            return true;
    return false;
}

// UCS: only the World option, which is also the default answer (Enter).
class UcsCommand : public LineCommand {
public:
    using LineCommand::LineCommand;
    QString Name() const override { return QStringLiteral("UCS"); }
    QString Prompt() const override { return QStringLiteral("Enter an option [World] <World>:"); }
    bool Start() override { return false; }
    bool Input(const QString &input) override
    {
        // An empty input is Enter: the command line passes it on when a blank or line break comes
        // with no word before it.
        if (!input.isEmpty() && !IsOption(input, {"w", "world"}))
            throw CommandFailed(QStringLiteral("UCS: only the World option is known here, not \"%1\"").arg(input));
        line_.CurrentDocument().SetWorldUcs(true);
        line_.Report(QStringLiteral("UCS World"));
        return true;
    }
};

// -VIEW: the preset views the host offers, Top (plan) and SEiso (south-east isometric), as the
// drawing's current view.
class ViewCommand : public LineCommand {
public:
    using LineCommand::LineCommand;
    QString Name() const override { return QStringLiteral("-VIEW"); }
    QString Prompt() const override { return QStringLiteral("Enter an option [Top/SEiso]:"); }
    bool Start() override { return false; }
    // This prompt has no default, so Enter matches neither view and fails like an unknown option.
    bool Input(const QString &input) override
    {
        if (IsOption(input, {"top"}))
            line_.CurrentDocument().SetView(PlanView());
        else if (IsOption(input, {"seiso"}))
            line_.CurrentDocument().SetView(SouthEastIsometricView());
        else
            throw CommandFailed(QStringLiteral("-VIEW: only Top and SEiso are known here, not \"%1\"").arg(input));
        line_.Report(QStringLiteral("-VIEW %1").arg(CommandWord(input)));
        return true;
    }
};

// MLEADERSTYLE: the text height of the drawing's multileader style; Enter keeps it.
class MLeaderStyleCommand : public LineCommand {
public:
    using LineCommand::LineCommand;
    QString Name() const override { return QStringLiteral("MLEADERSTYLE"); }
    QString Prompt() const override
    {
        return QStringLiteral("Text height of multileaders <%1>:").arg(line_.CurrentDocument().MLeaderTextHeight());
    }
    bool Start() override { return false; }
    // Enter skips the change but still reports the height in force. Other input must parse
    // completely as a number and pass IsTextHeight before the drawing is touched, so a refused
    // answer leaves the old height.
    bool Input(const QString &input) override
    {
        Document &document = line_.CurrentDocument();
        if (!input.isEmpty()) {
            bool ok = false;
            const double height = input.trimmed().toDouble(&ok);
            if (!ok || !IsTextHeight(height))
                throw CommandFailed(QStringLiteral("MLEADERSTYLE: \"%1\" is no text height").arg(input));
            document.SetMLeaderTextHeight(height);
        }
        line_.Report(QStringLiteral("MLEADERSTYLE text height %1").arg(document.MLeaderTextHeight()));
        return true;
    }
};

// SELECT: the user selects in the window; the selection becomes the pick-first set.
class SelectCommand : public LineCommand {
public:
    using LineCommand::LineCommand;
    QString Name() const override { return QStringLiteral("SELECT"); }
    QString Prompt() const override { return {}; }
    // Does all its work in Start, since the answer comes from the window and not from the typed
    // text.
    bool Start() override
    {
        // Must come before the user is asked: it throws when the prompt is left open, and the
        // pick-first set then stays as it was.
        line_.AwaitUser();
        const QStringList handles = line_.User().SelectEntities(QStringLiteral("Select objects:"));
        line_.CurrentDocument().SetPickfirst(handles);
        line_.Report(QStringLiteral("SELECT %1 found").arg(handles.size()));
        return true;
    }
    bool Input(const QString &input) override
    {
        throw CommandFailed(QStringLiteral("SELECT: \"%1\" is no selection").arg(input));
    }
};

// RESUME: continues an interrupted script; there is none here, so it only leaves its mark.
class ResumeCommand : public LineCommand {
public:
    using LineCommand::LineCommand;
    QString Name() const override { return QStringLiteral("RESUME"); }
    QString Prompt() const override { return {}; }
    bool Start() override
    {
        line_.Report(QStringLiteral("RESUME"));
        return true;
    }
    bool Input(const QString &) override { return true; }
};

// SOLIDEDIT with its Face / coLor branch: faces picked one by one, Enter ends the selection,
// then the colour number; eXit leaves the face menu and then the command.
class SolidEditCommand : public LineCommand {
public:
    using LineCommand::LineCommand;
    QString Name() const override { return QStringLiteral("SOLIDEDIT"); }
    bool Start() override { return false; }

    QString Prompt() const override
    {
        switch (state_) {
        case State::Main: return QStringLiteral("Enter a solids editing option [Face/eXit] <eXit>:");
        case State::FaceMenu: return QStringLiteral("Enter a face editing option [coLor/eXit] <eXit>:");
        case State::SelectFaces: return QStringLiteral("Select faces or [Undo/Remove]:");
        case State::Color: return QStringLiteral("Enter new color <BYLAYER>:");
        }
        return {};
    }

    // Walks Main, FaceMenu, SelectFaces, Color and back to FaceMenu. For example "f", "l", a pick
    // through Pause, "" and "1" paint the picked face with colour 1; two more Enters lead from the
    // face menu to Main and then end the command. Only an exit at Main returns true.
    bool Input(const QString &input) override
    {
        switch (state_) {
        case State::Main:
            if (input.isEmpty() || IsOption(input, {"x", "exit"}))
                return true;
            if (!IsOption(input, {"f", "face"}))
                throw Unknown(input);
            state_ = State::FaceMenu;
            return false;
        case State::FaceMenu:
            if (input.isEmpty() || IsOption(input, {"x", "exit"})) {
                state_ = State::Main;
                return false;
            }
            // Lower-case spellings of the prompt's coLor: its capital letter is the short form,
            // "l".
            if (!IsOption(input, {"l", "color"}))
                throw Unknown(input);
            state_ = State::SelectFaces;
            // Each pass through the colour branch starts with an empty selection.
            picks_.clear();
            return false;
        case State::SelectFaces:
            // Faces come only through Pause; typed text other than Enter fails the whole command.
            if (!input.isEmpty())
                throw CommandFailed(QStringLiteral("SOLIDEDIT: \"%1\" is no face selection").arg(input));
            state_ = State::Color;
            return false;
        case State::Color:
            Paint(ParseColor(input));
            state_ = State::FaceMenu;
            return false;
        }
        return false;
    }

    // Adds at most one face per call and stays in SelectFaces, so several faces need several
    // pauses before the Enter that ends the selection. In the other states the base class refuses
    // the pause.
    bool Pause() override
    {
        if (state_ != State::SelectFaces)
            return LineCommand::Pause();
        line_.AwaitUser();
        const FacePick pick = line_.User().PickFace(Prompt());
        // Enter picks nothing; the selection ends with the next Enter given by the caller.
        if (pick.handle.isEmpty())
            return false;
        // The cast gives null both for an unknown handle and for an entity that is no solid, so
        // one test covers them. Face indices run from 0 to FaceCount() - 1.
        const auto solid = std::dynamic_pointer_cast<Solid3D>(line_.CurrentDocument().EntityByHandle(pick.handle));
        if (!solid || pick.face < 0 || pick.face >= solid->FaceCount())
            throw CommandFailed(QStringLiteral("SOLIDEDIT: no face %1 of a solid %2").arg(pick.face).arg(pick.handle));
        picks_.append(pick);
        return false;
    }

private:
    enum class State { Main, FaceMenu, SelectFaces, Color };

    // Builds the exception without throwing it; the throw stays visible in Input's branches.
    CommandFailed Unknown(const QString &input) const
    {
        return CommandFailed(QStringLiteral("SOLIDEDIT: the option \"%1\" is not known here").arg(input));
    }

    // Accepts the two names, with prefixes and in either case, or a whole number from 0 to 256.
    // "_ByLayer" works as a name, but "_1" fails, because the number is read from the input with
    // its prefix still on.
    static int ParseColor(const QString &input)
    {
        const QString word = CommandWord(input);
        if (word == QLatin1String("bylayer"))
            return kColorByLayer;
        if (word == QLatin1String("byblock"))
            return kColorByBlock;
        bool ok = false;
        const int color = input.trimmed().toInt(&ok);
        if (!ok || color < 0 || color > 256)
            throw CommandFailed(QStringLiteral("SOLIDEDIT: \"%1\" is no colour number").arg(input));
        return color;
    }

    void Paint(int color)
    {
        Document &document = line_.CurrentDocument();
        for (const FacePick &pick : std::as_const(picks_)) {
            // A pick holds a handle and a face index, not the solid, so the solid is looked up
            // again; it may have gone since it was picked.
            const auto solid = std::dynamic_pointer_cast<Solid3D>(document.EntityByHandle(pick.handle));
            if (!solid)
                throw CommandFailed(QStringLiteral("SOLIDEDIT: the solid %1 is gone").arg(pick.handle));
            solid->SetFaceColor(pick.face, color);
        }
        // Counts picks, so a face picked twice counts twice.
        line_.Report(QStringLiteral("SOLIDEDIT %1 faces colour %2").arg(picks_.size()).arg(color));
        picks_.clear();
    }

    State state_ = State::Main;
    QList<FacePick> picks_;
};

// U takes back the last step of the drawing; UNDO asks how many (Enter: one).
class UndoCommand : public LineCommand {
public:
    // One class serves both names: ask_ false is U, which finishes in Start, and ask_ true is
    // UNDO, which waits for a count.
    UndoCommand(CommandLine &line, bool ask) : LineCommand(line), ask_(ask) {}
    QString Name() const override { return ask_ ? QStringLiteral("UNDO") : QStringLiteral("U"); }
    QString Prompt() const override { return QStringLiteral("Enter the number of operations to undo <1>:"); }
    bool Start() override
    {
        if (!ask_) {
            TakeBack(1);
            return true;
        }
        line_.Report(Prompt());
        return false;
    }
    bool Input(const QString &input) override
    {
        // Starts as true because Enter means 1 and never reaches toInt, which would otherwise set
        // it.
        bool ok = true;
        const int count = input.isEmpty() ? 1 : input.trimmed().toInt(&ok);
        if (!ok || count < 1)
            throw CommandFailed(QStringLiteral("UNDO: \"%1\" is no positive whole number").arg(input));
        TakeBack(count);
        return true;
    }

private:
    // Expects a count of at least 1. Undo may give back fewer steps than asked for: with a count
    // of 5 and two steps returned, two "Undone" lines are followed by the closing message.
    void TakeBack(int count)
    {
        UndoLog &changes = line_.CurrentDocument().Changes();
        // The program that opened the group is still at work; its changes are not whole yet.
        if (changes.GroupDepth() > 0)
            throw CommandFailed(QStringLiteral("%1: a program's undo group is still open").arg(Name()));
        const QStringList undone = changes.Undo(count);
        for (const QString &step : undone)
            line_.Report(QStringLiteral("Undone: %1").arg(step));
        if (undone.size() < count)
            line_.Report(QStringLiteral("Everything has been undone"));
    }

    bool ask_;
};

} // namespace

// The default for commands that take typed answers only; a command that accepts picks from the
// window overrides it.
bool LineCommand::Pause()
{
    throw CommandFailed(QStringLiteral("%1: this prompt takes no answer from the window").arg(Name()));
}

// Strips any run of leading "_" and "." in any order, then lowers the rest: "_.UCS" gives "ucs". A
// hyphen stays, so "_-VIEW" gives "-view", and text made only of prefixes gives an empty word.
QString CommandWord(const QString &text)
{
    int i = 0;
    while (i < text.size() && (text[i] == QLatin1Char('_') || text[i] == QLatin1Char('.')))
        ++i;
    return text.mid(i).toLower();
}

// Expects a name already passed through CommandWord; "UCS" or "_ucs" would not match. The caller
// owns the new command.
std::unique_ptr<LineCommand> MakeLineCommand(const QString &name, CommandLine &line)
{
    if (name == QLatin1String("ucs"))
        return std::make_unique<UcsCommand>(line);
    if (name == QLatin1String("-view"))
        return std::make_unique<ViewCommand>(line);
    if (name == QLatin1String("mleaderstyle"))
        return std::make_unique<MLeaderStyleCommand>(line);
    if (name == QLatin1String("select"))
        return std::make_unique<SelectCommand>(line);
    if (name == QLatin1String("resume"))
        return std::make_unique<ResumeCommand>(line);
    if (name == QLatin1String("solidedit"))
        return std::make_unique<SolidEditCommand>(line);
    if (name == QLatin1String("u") || name == QLatin1String("undo"))
        return std::make_unique<UndoCommand>(line, name == QLatin1String("undo"));
    // A null result is how the caller learns that the command is unknown, and it logs the error
    // itself.
    return nullptr;
}

} // namespace acad
