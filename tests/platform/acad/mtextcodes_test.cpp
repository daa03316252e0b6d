// What a multiline text (and so a table cell or a multileader) shows of its formatting codes, and
// plain text written so that it shows unchanged.
#include "platform/acad/mtextcodes.h"

#include <gtest/gtest.h>

namespace {

TEST(MTextCodes, LinesShownOfTheCodes)
{
    const struct {
        const char *text;
        QStringList lines;
    } cases[] = {
        {R"({\ftxt|c204;A1.3 600x400\PA1.4})", {"A1.3 600x400", "A1.4"}},
        {R"(K{1}\P2)", {"K1", "2"}},
        {R"(K\{1\}\\P2)", {"K{1}\\P2"}},
        {R"(\LUnder\l \H2.5;big\~end)", {"Under big end"}},
        {R"(a\U+005Eb \U+6728)", {"a^b 木"}},
        {"a^Jb^Ic^ d", {"a", "b\tc^d"}},
        {R"(tail\)", {"tail\\"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(acad::MTextLines(QString::fromUtf8(c.text)), c.lines) << c.text;
}

TEST(MTextCodes, LiteralShowsAsWritten)
{
    for (const char *plain : {"K{1}\\P2", "Say \"hi\" \\ ok", "a^b", "a^Jb", "\\U+0041", "Ель 木", ""})
        EXPECT_EQ(acad::MTextLines(acad::MTextLiteral(QString::fromUtf8(plain))), QStringList{QString::fromUtf8(plain)})
            << plain;
}

} // namespace
