/*
 * Types text into the command line of a drawing program and checks what it leaves behind: Lisp
 * variables, pending text, logged errors, history and the idle state. A Session supplies the
 * program, its command line and a scripted user; table tests build one per case, the fixture
 * inherits one. Answers to prompts must be queued before the send that asks for them, because the
 * command runs inside that send. Busy time is then read back by polling, and errors are read from
 * the log.
 */
#include "platform/acad/application.h"
#include "platform/acad/commandline.h"
#include "platform/acad/document.h"
#include "platform/acad/entities.h"
#include "platform/acad/fixtures.h"
#include "platform/acad/scriptedinteraction.h"
#include "commandline_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace acad;

namespace {

// The assertion ends this helper alone, so a failed open is recorded and the calling test goes on.
// The file is flushed and closed when the local goes out of scope, before any script can load it.
void WriteFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Inheriting the session lets test bodies use Send, line, user and doc without a prefix. A new
// fixture object is made for each test, so no variable or queued answer carries over.
class CommandLineTest : public ::testing::Test, protected Session {};

} // namespace

// The texts the program sends for the numbers and the list, some split at awkward places.
TEST(CommandLine, TheProgramsTextsLeaveNothingPending)
{
    // The sends go into one session in turn. The expected text is the printed form, in which
    // quotes and backslashes are escaped again, not the raw value.
    struct Case {
        QStringList sends;
        const char *variable;
        const char *printed;
    };
    // New pairs go to the front of the list, so sending 3, -1 and 12 prints 12, -1, 3. Backslashes
    // pass two layers: four in the C++ literal are two in the Lisp text and one in the value, and
    // printing makes them two again.
    const Case cases[] = {
        {{"(setq qx_detlist (list)) ", "(setq qx_detlist (cons (cons 3 1) qx_detlist)) ",
          "(setq qx_detlist (cons (cons -1 2) qx_detlist)) ", "(setq qx_detlist (cons (cons 12 3) qx_detlist)) "},
         "qx_detlist", "((12 . 3) (-1 . 2) (3 . 1))"},
        {{"(setq qx_detlist (list)) "}, "qx_detlist", "nil"},
        {{"(setq tt \"\") ",
          "(setq tt (strcat tt \"{\\\\ftxt|c204;A1.1 Side \\\"Oak\\\" 600x400 1 pcs.\\\\PA1.2 Back 720x560 2 pcs.\")) ",
          "(setq tt (strcat tt \"\\\\PA1.3 C:\\\\dir\\\\ 16x16 1 pcs.}\")) "},
         "tt", R"("{\\ftxt|c204;A1.1 Side \"Oak\" 600x400 1 pcs.\\PA1.2 Back 720x560 2 pcs.\\PA1.3 C:\\dir\\ 16x16 1 pcs.}")"},
        // one text in pieces: inside the symbol, between a backslash and what it escapes, inside a string
        {{"(setq tt \"\") (setq tt (str", "cat tt \"a\\\\", "\\\"b", "\")", ") "}, "tt", R"("a\\\"b")"},
        // several expressions in one send, and a line break as Enter
        {{"(setq a 1) (setq b 2)\n(setq tt (strcat \"x\" \"y\"))\n"}, "tt", R"("xy")"},
    };
    for (const Case &c : cases) {
        // A new session per case keeps a tt or qx_detlist left by one case from deciding the next.
        Session s;
        for (const QString &text : c.sends)
            s.Send(text);
        EXPECT_EQ(s.Printed(c.variable), QString::fromUtf8(c.printed)) << c.sends.join("|").toStdString();
        EXPECT_EQ(s.line->Pending(), QString()) << c.sends.join("|").toStdString();
        EXPECT_EQ(s.Errors(), QString());
        EXPECT_TRUE(s.app->IsQuiescent());
    }
}

TEST_F(CommandLineTest, UnbalancedTextStaysPendingAndKeepsTheProgramBusy)
{
    Send("(setq tt \"\") ");
    // The bracket after "unclosed" lies inside the string and the last quote is escaped, so
    // neither closes anything and the whole text has to wait.
    Send("(setq tt (strcat tt \"unclosed) \\\"");
    EXPECT_EQ(line->Pending(), "(setq tt (strcat tt \"unclosed) \\\"");
    EXPECT_FALSE(app->IsQuiescent());
    EXPECT_EQ(Printed("tt"), "\"\"");

    Send("\")) "); // the next send closes it
    EXPECT_EQ(line->Pending(), QString());
    // What failed to close the expression above is now plain content of the value: the bracket, a
    // blank and a quote.
    EXPECT_EQ(Text("tt"), "unclosed) \"");
    EXPECT_TRUE(app->IsQuiescent());

    // A command word waits for its Enter without making the program busy.
    doc.SetWorldUcs(false);
    Send("_ucs");
    EXPECT_EQ(line->Pending(), "_ucs");
    EXPECT_TRUE(app->IsQuiescent());
    Send(" ");
    EXPECT_FALSE(app->IsQuiescent()); // UCS asks for its option
    Send("_w ");
    // The world system was switched off beforehand, so this can hold only if the typed option took
    // effect.
    EXPECT_TRUE(doc.IsWorldUcs());
    EXPECT_TRUE(app->IsQuiescent());
    EXPECT_TRUE(line->Errors().isEmpty()) << Errors().toStdString();
}

TEST(CommandLine, ErrorsAreLoggedNeverRaised)
{
    struct Case { const char *text; const char *error; };
    // Symbols are reported in capitals, and a command word loses its underscore: "_foo" is logged
    // as "FOO". The strcat case fails because tt was never set and therefore reads as nil.
    const Case cases[] = {
        {"(qx_check_colors \"2A0\") ", "; error: no function definition: QX_CHECK_COLORS"},
        {"(rasstposall 1 1 \"A1\" 0 0) ", "; error: no function definition: RASSTPOSALL"},
        {"(setq tt (strcat tt \"x\")) ", "; error: bad argument type: stringp nil"},
        {"(setq tt \"bad \\q\") ", "; error: bad escape sequence in string: \\q"},
        {"(load \"nowhere.fas\") ", "; error: LOAD failed: \"nowhere.fas\""},
        {") ", "; error: extra right paren on input"},
        {"_foo ", "Unknown command \"FOO\".  Press F1 for help."},
        {"_ucs _v ", "UCS: only the World option is known here, not \"_v\""},
        {"-view _front ", "-VIEW: only Top and SEiso are known here, not \"_front\""},
        {"_mleaderstyle 0 ", "MLEADERSTYLE: \"0\" is no text height"},
        {"_mleaderstyle x ", "MLEADERSTYLE: \"x\" is no text height"},
    };
    for (const Case &c : cases) {
        Session s;
        s.Send(QString::fromUtf8(c.text));
        // The joined log must equal the one message, so a second error following from the first
        // would fail here too.
        EXPECT_EQ(s.Errors(), QString::fromUtf8(c.error)) << c.text;
        EXPECT_EQ(s.line->Pending(), QString()) << c.text;
        EXPECT_TRUE(s.app->IsQuiescent()) << c.text;
        // The document keeps an error list of its own; a failure in the typed text belongs in the
        // command line's log and must not show up there.
        EXPECT_TRUE(s.doc.CommandErrors().isEmpty()) << c.text;
    }
}

// The drawing's view and its multileader style, as typed: what point translation and
// multileaders then use.
TEST(CommandLine, ViewAndMultileaderStyleCommandsSetTheDrawing)
{
    Session s;
    s.Send("-view _seiso ");
    EXPECT_EQ(s.doc.View(), acad::SouthEastIsometricView());
    s.Send("_.mleaderstyle 40 ");
    EXPECT_EQ(s.doc.MLeaderTextHeight(), 40);
    // The first blank ends the command word and the second is an empty answer to the height
    // prompt. The 40 set just before is what has to survive, so these steps need the same session.
    s.Send("_mleaderstyle  "); // Enter keeps it
    EXPECT_EQ(s.doc.MLeaderTextHeight(), 40);
    s.Send("-VIEW Top ");
    EXPECT_EQ(s.doc.View(), acad::PlanView());
    EXPECT_EQ(s.Errors(), QString());
    // The history holds a normalised form: prefixes such as "_" and "_." are gone, command names
    // are in capitals and view names in small letters. The empty answer is logged with the height
    // it kept.
    EXPECT_EQ(s.line->History(), (QStringList{"-VIEW seiso", "MLEADERSTYLE text height 40", "MLEADERSTYLE text height 40",
                                              "-VIEW top"}));
}

TEST(CommandLine, LoadTakesTheFirstSupportFolderThatHoldsTheFileAndHonoursTrustedPaths)
{
    QTemporaryDir root;
    const QString empty = root.filePath("empty"), first = root.filePath("first"), second = root.filePath("second");
    for (const QString &folder : {empty, first, second})
        QDir().mkpath(folder);
    // Both files have the same name but set a different value, so loaded_from tells which of them
    // ran.
    WriteFile(first + "/routines.fas", "(setq loaded_from \"first\")");
    WriteFile(second + "/routines.fas", "(setq loaded_from \"second\")");
    // The doubled semicolon makes an empty entry; the search has to pass over it, and over the
    // folder without the file, to reach the first copy.
    const QString supportPath = empty + ";;" + first + ";" + second;

    struct Case { const char *version; QString trusted; const char *loadedFrom; };
    // An empty loadedFrom stands for a refused load. The upper-case case shows that a trusted
    // folder must match in letter case as well.
    const Case cases[] = {
        {"19.1s (LMS Tech)", first, "first"},
        {"19.1s (LMS Tech)", empty + ";" + first + "/", "first"}, // a trailing separator does not matter
        {"19.1s (LMS Tech)", second, ""},      // the first folder holding it decides: refused
        {"19.1s (LMS Tech)", "", ""},
        {"20.0s (LMS Tech)", first.toUpper(), ""},
        {"18.2s (LMS Tech)", "", "first"},     // older versions load from any support folder
    };
    for (const Case &c : cases) {
        Session s;
        // Version, support path and trusted folders must be in place before the send, since the
        // load happens within it.
        s.app->SetVersion(c.version);
        s.app->SetSupportPath(supportPath);
        s.doc.SetVariable("TRUSTEDPATHS", c.trusted);
        s.Send("(load \"routines.fas\") ");
        // A variable that was never set gives empty text, so one comparison covers both the loaded
        // and the refused cases.
        EXPECT_EQ(s.Text("loaded_from"), QString::fromUtf8(c.loadedFrom)) << c.version << " " << c.trusted.toStdString();
        EXPECT_EQ(s.Errors(), *c.loadedFrom ? QString() : QStringLiteral("; error: LOAD failed: \"routines.fas\""));
    }
}

TEST_F(CommandLineTest, ShippedFilesDefineTheRoutines)
{
    // Stops here if the source folder is not set up, so that a missing file is not mistaken for a
    // loader error further down.
    ASSERT_TRUE(QFile::exists(ShippedLispFolder() + "/solidan18.fas"));
    UseShippedFiles();
    const char *const routines[] = {"qx_check_colors", "rasstposall", "vivtext", "explodeforpokr"};
    // None of the routines may exist beforehand; otherwise the checks after the loads would prove
    // nothing.
    for (const char *routine : routines)
        EXPECT_FALSE(line->Variable(routine).isFunction()) << routine;
    Send("(load \"solidan18.fas\") ");
    EXPECT_TRUE(line->Variable("qx_check_colors").isFunction());
    EXPECT_FALSE(line->Variable("rasstposall").isFunction());
    Send("(load \"vstpos9.fas\") ");
    for (const char *routine : routines)
        EXPECT_TRUE(line->Variable(routine).isFunction()) << routine;
    EXPECT_TRUE(line->Errors().isEmpty()) << Errors().toStdString();
}

TEST_F(CommandLineTest, SelectTakesTheScriptedSelectionAfterTheBusyPolls)
{
    const QString a = doc.ModelSpace().AddLine({0, 0, 0}, {1, 0, 0})->Handle();
    const QString b = doc.ModelSpace().AddLine({0, 0, 0}, {0, 1, 0})->Handle();
    user->QueueBusy(2);
    user->QueueBusy(1);
    // The lines are queued in reverse order of creation, so the check below shows that the order
    // of picking is kept.
    user->QueueSelection({b, a});
    Send("_select ");
    EXPECT_EQ(doc.PickfirstHandles(), (QStringList{b, a}));
    EXPECT_EQ(PollsUntilIdle(), 4); // three busy polls, then idle
    EXPECT_TRUE(doc.SentCommands().last().waited);
    EXPECT_EQ(user->Prompts(), QStringList{"Select objects:"});

    user->QueueEnter(); // nothing selected
    Send("_select ");
    EXPECT_TRUE(doc.PickfirstHandles().isEmpty());

    user->QueueEscape();
    // Escape must leave an earlier selection alone, unlike Enter, which empties it. Setting one
    // here makes the difference visible.
    doc.SetPickfirst({a});
    Send("_select ");
    EXPECT_EQ(doc.PickfirstHandles(), QStringList{a});
    Send("_resume ");
    // A cancelled selection goes into the history as "*Cancel*" and does not count as an error.
    EXPECT_EQ(line->History(), (QStringList{"SELECT 2 found", "SELECT 0 found", "*Cancel*", "RESUME"}));
    EXPECT_TRUE(line->Errors().isEmpty());
    EXPECT_EQ(user->Remaining(), 0);
}

TEST_F(CommandLineTest, AScriptThatDoesNotFitIsReportedNotHidden)
{
    // A string cannot answer a selection prompt. The command line logs the mismatch, while the
    // Utility prompts raise std::logic_error for it. The wrong answer is used up, so the second
    // send finds the queue empty.
    user->QueueString("text");
    Send("_select ");
    EXPECT_EQ(line->Errors(), QStringList{"The scripted string does not answer the prompt \"Select objects:\""});
    Send("_select ");
    EXPECT_EQ(line->Errors().last(), "The script has no answer left for the prompt \"Select objects:\"");
    EXPECT_TRUE(app->IsQuiescent());
}

namespace {

// The definition the program sends for painting faces in a band's colour.
QString PaintDefinition(const QString &color)
{
    // The function calls itself after each face and has no end condition, so it runs until an
    // error such as a cancel stops it. "pause" hands the pick to the user, the empty string ends
    // the picking, and the two exits leave the nested menus.
    return "(defun c:qx_drawface () (command \"_solidedit\" \"_face\" \"_color\" pause \"\" \"" + color
        + "\" \"_exit\" \"_exit\") (c:qx_drawface)) ";
}

// Lists the colours by face index; a face without a colour of its own reads -1.
QList<int> OwnFaceColors(const Solid3D &solid)
{
    QList<int> colors;
    for (int i = 0; i < solid.FaceCount(); ++i)
        colors.append(solid.FaceOwnColor(i));
    return colors;
}

} // namespace

TEST(CommandLine, PaintCommandPaintsEachPickedFaceUntilEscape)
{
    struct Case { const char *color; int painted; };
    // Colour 0 has to be stored as a real value and not be confused with the -1 of an unpainted
    // face.
    const Case cases[] = {{"3", 3}, {"0", 0}, {"255", 255}};
    for (const Case &c : cases) {
        Session s;
        const auto solid = s.doc.ModelSpace().AddSolid(fixtures::Box(600, 400, 16));
        s.Send(PaintDefinition(c.color));
        EXPECT_TRUE(s.line->Variable("c:qx_drawface").isFunction());
        EXPECT_TRUE(s.app->IsQuiescent()); // the definition only

        s.user->QueueFacePick(solid->Handle(), 0);
        s.user->QueueEnter(); // picks nothing, the painting goes on
        s.user->QueueBusy(2);
        s.user->QueueFacePick(solid->Handle(), 4);
        s.user->QueueEscape();
        s.Send("_.qx_drawface ");
        QList<int> expected(solid->FaceCount(), -1);
        expected[0] = expected[4] = c.painted;
        EXPECT_EQ(OwnFaceColors(*solid), expected) << c.color;
        EXPECT_EQ(s.Errors(), "; error: Function cancelled");
        // Two queued busy polls, then the idle one, make 3. The busy entry is no answer, so the
        // two picks, Enter and Escape account for the four prompts below.
        EXPECT_EQ(s.PollsUntilIdle(), 3);
        EXPECT_EQ(s.line->Pending(), QString());
        EXPECT_EQ(s.user->Prompts().size(), 4);
    }
}

TEST(CommandLine, APaintPromptLeftOpenKeepsTheProgramBusyUntilEscape)
{
    Session s;
    const auto solid = s.doc.ModelSpace().AddSolid(fixtures::Box(600, 400, 16));
    s.Send(PaintDefinition("5"));
    s.user->QueueFacePick(solid->Handle(), 1);
    // Leaves the second prompt unanswered, so the send returns while the command is still waiting.
    s.user->QueueLeaveOpen();
    s.Send("_.qx_drawface ");
    EXPECT_EQ(solid->FaceOwnColor(1), 5);
    // The result -1 means that none of the five polls found the program idle.
    EXPECT_EQ(s.PollsUntilIdle(5), -1);

    // What the program sends meanwhile goes to the open prompt and is lost.
    s.Send("(setq a 1) ");
    EXPECT_TRUE(s.line->Variable("a").isNil());
    EXPECT_EQ(s.Errors(), "SOLIDEDIT waits for the user; input ignored: (setq a 1)");

    s.line->Escape();
    EXPECT_TRUE(s.app->IsQuiescent());
    EXPECT_EQ(s.line->Errors().last(), "; error: Function cancelled");
    // The same text that was ignored before now takes effect, which shows that the open prompt had
    // swallowed it.
    s.Send("(setq a 1) ");
    EXPECT_EQ(s.Printed("a"), "1");
}

TEST(CommandLine, APickThatIsNoFaceOfASolidEndsThePainting)
{
    Session s;
    const auto line = s.doc.ModelSpace().AddLine({0, 0, 0}, {1, 0, 0});
    s.Send(PaintDefinition("3"));
    s.user->QueueFacePick(line->Handle(), 0);
    s.Send("_.qx_drawface ");
    // The handle belongs to a line, so the pick names an existing entity but no face. The error
    // also breaks the recursion: a further prompt would have found no answer and logged a second
    // message.
    EXPECT_EQ(s.Errors(), "; error: SOLIDEDIT: no face 0 of a solid " + line->Handle());
    EXPECT_TRUE(s.app->IsQuiescent());
    EXPECT_EQ(s.user->Remaining(), 0);
}
