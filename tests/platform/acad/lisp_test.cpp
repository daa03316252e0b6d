/*
 * Checks the Lisp reader and interpreter mostly by printed text: a source string is read or
 * evaluated, and the resulting LispValue is printed and compared with the expected form. Symbols
 * are stored in upper case and strings are printed with their escapes, so the expected text often
 * differs from the input. An interpreter keeps its globals from one EvalText call to the next,
 * which some tests build on and others avoid with a new interpreter for each case. Malformed text
 * and failed evaluation both surface as LispError.
 */
#include "platform/acad/lispinterpreter.h"
#include "platform/acad/lispreader.h"

#include <gtest/gtest.h>

using namespace acad;

TEST(LispReader, ReadsWhatTheProgramSends)
{
    struct Case { const char *text; const char *printed; };
    // Raw string literals keep the backslashes for the Lisp reader instead of the C++ compiler. An
    // octal escape becomes its character, so \101 (65) prints as A, and a whole real prints with
    // ".0" to stay distinct from an integer.
    const Case cases[] = {
        {"42", "42"},
        {"-7", "-7"},
        {"+3", "3"},
        {"4294967296", "4.29497e+09"}, // beyond 32 bits: a real
        {"1.5", "1.5"},
        {"2.", "2.0"},
        {"-.25", "-0.25"},
        {"1e3", "1000.0"},
        {"qx_DetList", "QX_DETLIST"},
        {"nil", "nil"},
        {"c:qx_drawface", "C:QX_DRAWFACE"},
        {R"("")", R"("")"},
        {R"("A\\B")", R"("A\\B")"},
        {R"("say \"hi\"")", R"("say \"hi\"")"},
        {R"("{\\ftxt|c204;Side 600x400\\PTop}")", R"("{\\ftxt|c204;Side 600x400\\PTop}")"},
        {R"("a\nb\tc")", R"("a\nb\tc")"},
        {R"("\101")", R"("A")"},
        {"(cons 3 1)", "(CONS 3 1)"},
        {"(3 . 1)", "(3 . 1)"},
        {"((3 . 1) (2 . -5))", "((3 . 1) (2 . -5))"},
        {"'x", "(QUOTE X)"},
        {"(a ; a comment\n b)", "(A B)"},
        {"(a ;| block |; b)", "(A B)"},
        {"( )", "nil"},
    };
    for (const Case &c : cases) {
        const QList<LispValue> values = LispReader::ReadAll(QString::fromUtf8(c.text));
        // Exactly one value also proves that comments leave nothing behind. The assertion must
        // come before first(), which needs a list that is not empty.
        ASSERT_EQ(values.size(), 1) << c.text;
        EXPECT_EQ(values.first().print(), QString::fromUtf8(c.printed)) << c.text;
    }
}

TEST(LispReader, RefusesMalformedInput)
{
    // Besides the bad escape: text that ends inside a string or list, a closing parenthesis with
    // nothing open, a dot with nothing before it and a dot followed by two items.
    const char *const texts[] = {
        R"("bad \q escape")", // only the known escapes pass
        R"("unterminated)",
        "(a b",
        ")",
        "(. a)",
        "(a . b c)",
    };
    for (const char *text : texts)
        EXPECT_THROW(LispReader::ReadAll(QString::fromUtf8(text)), LispError) << text;
}

TEST(LispReader, FindsTheEndOfAnExpression)
{
    struct Case { const char *text; int end; };
    // The result is the index just past the first expression, leading blanks included: two blanks
    // plus the nine characters of (a (b) c) give 11. -1 means that no complete expression is there
    // yet, be it unfinished or blank.
    const Case cases[] = {
        {"(setq tt \"\") ", 12},
        {"  (a (b) c)x", 11},
        {"(setq tt (strcat tt \"x)\"", -1},     // the ")" inside the string does not count
        {"(setq tt (strcat tt \"x)\"))", 26},
        {R"((setq a "q\"(") )", 15},             // escaped quote keeps the string open
        {R"((setq a "back\\"))", 17},            // escaped backslash: the quote closes it
        {R"((setq a "open\")", -1},
        {"(a ; ) comment\n)", 16},
        {"(a", -1},
        {"", -1},
        {"   ", -1},
        {"\"text\" ", 6},
        {"word rest", 4},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LispReader::ExpressionEnd(QString::fromUtf8(c.text), 0), c.end) << c.text;
    // A stray closing parenthesis raises instead of giving -1, since no further text could
    // complete it.
    EXPECT_THROW(LispReader::ExpressionEnd(QStringLiteral(") (a)"), 0), LispError);
}

TEST(LispInterpreter, EvaluatesTheProgramsExpressions)
{
    struct Case { const char *text; const char *result; };
    // The order of the cases matters: qx_detlist and tt grow from one line to the next. A cons
    // onto a list extends it, while a cons onto an atom gives a dotted pair.
    const Case cases[] = {
        {"(setq qx_detlist (list))", "nil"},
        {"(setq qx_detlist (cons (cons 3 1) qx_detlist))", "((3 . 1))"},
        {"(setq qx_detlist (cons (cons -1 2) qx_detlist))", "((-1 . 2) (3 . 1))"},
        {"qx_detlist", "((-1 . 2) (3 . 1))"},
        {"(setq tt \"\")", R"("")"},
        {R"((setq tt (strcat tt "{A1\\P")))", R"("{A1\\P")"},
        {R"((setq tt (strcat tt "say \"x\"}")))", R"("{A1\\Psay \"x\"}")"},
        {"(list 1 \"a\" 2.5)", R"((1 "a" 2.5))"},
        {"(cons 1 (list 2 3))", "(1 2 3)"},
        {"(cons 1 2)", "(1 . 2)"},
        {"(strcat)", R"("")"},
        {"'(1 . 2)", "(1 . 2)"},
        {"(setq a 1 b 2)", "2"},
        {"unbound_symbol", "nil"},
        {"t", "T"},
        {"(progn (setq a 5) a)", "5"},
    };
    // One interpreter for the whole table, so that later cases see the values set by earlier ones.
    LispInterpreter lisp;
    for (const Case &c : cases)
        EXPECT_EQ(lisp.EvalText(QString::fromUtf8(c.text)).print(), QString::fromUtf8(c.result)) << c.text;
}

TEST(LispInterpreter, DefunBindsParametersAndLocalsForTheCallOnly)
{
    LispInterpreter lisp;
    lisp.EvalText(QStringLiteral("(setq x \"outer\" y \"outer y\" n 0)"));
    // x is a parameter and y, after the slash, a local; n is in neither list. The call joins "ab",
    // "-" and "ab", and afterwards x and y must have their outer values back while n keeps the
    // result.
    EXPECT_EQ(lisp.EvalText(QStringLiteral("(defun join (x / y) (setq y \"-\") (setq n (strcat x y x)))")).print(),
              QStringLiteral("JOIN"));
    EXPECT_EQ(lisp.EvalText(QStringLiteral("(join \"ab\")")).print(), QStringLiteral("\"ab-ab\""));
    EXPECT_EQ(lisp.Value(QStringLiteral("x")).text(), QStringLiteral("outer"));
    EXPECT_EQ(lisp.Value(QStringLiteral("y")).text(), QStringLiteral("outer y"));
    EXPECT_EQ(lisp.Value(QStringLiteral("n")).text(), QStringLiteral("ab-ab")); // not bound: a global

    // An error inside the call gives the bindings back too.
    EXPECT_THROW(lisp.EvalText(QStringLiteral("(defun bad (x) (strcat x nil)) (bad \"in\")")), LispError);
    EXPECT_EQ(lisp.Value(QStringLiteral("x")).text(), QStringLiteral("outer"));
}

TEST(LispInterpreter, ErrorsCarryTheDrawingProgramsTexts)
{
    struct Case { const char *text; const char *error; };
    const Case cases[] = {
        {"(qx_check_colors \"2A0\")", "no function definition: QX_CHECK_COLORS"},
        {"(strcat tt \"x\")", "bad argument type: stringp nil"},
        {"(cons 1)", "too few arguments"},
        {"(cons 1 2 3)", "too many arguments"},
        {"(defun one (a) a) (one)", "too few arguments"},
        {"(defun one (a) a) (one 1 2)", "too many arguments"},
        {"(setq a)", "too few arguments in SETQ"},
        {"(setq 1 2)", "bad argument type: symbolp 1"},
        {"(defun loop () (loop)) (loop)", "stack overflow"},
    };
    for (const Case &c : cases) {
        // A new interpreter for each case keeps tt unbound, hence the "stringp nil" text, and
        // stops one definition from reaching the next case.
        LispInterpreter lisp;
        try {
            lisp.EvalText(QString::fromUtf8(c.text));
            ADD_FAILURE() << "no error: " << c.text;
        } catch (const LispError &e) {
            EXPECT_EQ(e.text(), QString::fromUtf8(c.error)) << c.text;
        }
    }
}
