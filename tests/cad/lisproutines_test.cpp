// The exact command texts sent to the drawing program, with data escaped inside AutoLISP strings.
#include "cad/lisproutines.h"

#include <gtest/gtest.h>

namespace {

// Every text ends in a space, which the command line takes like Enter; without it the expression
// would wait there unfinished.
TEST(LispRoutines, CommandTexts)
{
    struct Case {
        QString actual;
        const char *expected;
    };
    // Flags are written as 1 and 0. The %1 inside the shelf name must come through as data and not
    // be taken for a place to fill in. AppendTextCommand passes its text on unchanged, so the
    // caller has to escape it first.
    const Case cases[] = {
        {LispLoadExpression(SolidanFile), R"((load "solidan18.fas") )"},
        {LispLoadExpression(VstposFile), R"((load "vstpos9.fas") )"},
        {CheckColorsCommand(QStringLiteral("2A7")), R"((qx_check_colors "2A7") )"},
        {ClearDetListCommand(), "(setq qx_detlist (list)) "},
        {AddToDetListCommand(-1, 12), "(setq qx_detlist (cons (cons -1 12) qx_detlist)) "},
        {RasstposallCommand(true, true, QStringLiteral("A1"), false, 0), R"((rasstposall 1 1 "A1" 0 0) )"},
        {RasstposallCommand(false, true, QStringLiteral(R"(Shelf "B" 5\6 %1)"), true, 2),
         R"((rasstposall 0 1 "Shelf \"B\" 5\\6 %1" 1 2) )"},
        {ClearTextCommand(), R"((setq tt "") )"},
        {AppendTextCommand(QStringLiteral(R"({\\ftxt|c204;1. Side\\P)")), R"((setq tt (strcat tt "{\\ftxt|c204;1. Side\\P")) )"},
        {PlaceTextCommand(), "(vivtext tt) "},
        {ExplodeForBandsCommand(), "(explodeforpokr) "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QString::fromUtf8(c.expected), c.actual);
}

// LispString adds the surrounding quotes, LispEscape does not. A backslash followed by a quote
// becomes two backslashes and an escaped quote; the backslash added for the quote must not be
// doubled in turn.
TEST(LispRoutines, EscapingBackslashesAndQuotesAndBlankingControlCharacters)
{
    // The literal with \x1b is split before the d, which would otherwise be read as a further hex
    // digit.
    const struct {
        const char *data;
        const char *literal;
    } cases[] = {
        {"Kitchen", R"("Kitchen")"},
        {R"(C:\orders\)", R"("C:\\orders\\")"},
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(\")", R"("\\\"")"},
        {"(setq x 1) ; \t", "\"(setq x 1) ;  \""}, // a raw TAB or CR would reach the command line
        {"a\rb\nc\x1b" "d", R"("a b c d")"},
        {"", R"("")"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QString::fromUtf8(c.literal), LispString(QString::fromUtf8(c.data))) << c.data;
    EXPECT_EQ(QStringLiteral("Кухня \\\"1\\\""), LispEscape(QStringLiteral("Кухня \"1\"")));
}

// Braces and backslashes get a backslash, and the caret is written as \U+005E because it starts a
// control code in multiline text. Quotes stay as they are.
TEST(LispRoutines, MultilineTextEscapingShowsEveryCharacterAsItself)
{
    const struct {
        const char *data;
        const char *mtext;
    } cases[] = {
        {"K{1}\\P2", R"(K\{1\}\\P2)"},
        {"Say \"hi\" \\ ok", R"(Say "hi" \\ ok)"},
        {"a^b", R"(a\U+005Eb)"},
        {"a\rb\nc\td", "a b c d"},
        {"Кухня 木 %%c", "Кухня 木 %%c"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QString::fromUtf8(c.mtext), MTextEscape(QString::fromUtf8(c.data))) << c.data;
}

} // namespace
