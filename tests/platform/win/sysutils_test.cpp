/*
 * Tests rounding to even, the conversion between numbers and text, and the comparison of names
 * without regard to Latin case.
 */
#include "platform/win/sysutils.h"

#include <QLocale>
#include <gtest/gtest.h>

TEST(SysUtils, RoundHalfEven)
{
    struct Case { double value; int decimals; double expected; };
    // A half goes to the even neighbour: 600.5 gives 600, 601.5 gives 602. Values a hair away
    // still count as a half, so 16.5000000001 gives 16 and 17.4999999999 gives 18. With decimals
    // the last kept digit becomes even: 600.35 is 6003.5 tenths, so 6004, or 600.4.
    const Case cases[] = {
        {600.5, 0, 600}, {601.5, 0, 602}, {16.5, 0, 16}, {17.5, 0, 18}, {-0.5, 0, 0}, {0.4, 0, 0},
        {2.5, 0, 2}, {600.4, 0, 600}, {600.6, 0, 601},
        {16.5000000001, 0, 16}, {17.4999999999, 0, 18}, {16.6, 0, 17},
        {600.25, 1, 600.2}, {600.35, 1, 600.4}, {600.05, 1, 600.0}, {12.345, 2, 12.34}, {1.26, 1, 1.3},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(win::RoundHalfEven(c.value, c.decimals), c.expected) << c.value << " at " << c.decimals;
}

TEST(SysUtils, NumberTextIgnoresLocale)
{
    // Russian writes a decimal comma, so text made by the default locale would fail here.
    QLocale::setDefault(QLocale(QLocale::Russian));
    EXPECT_EQ(win::FloatToStr(2.45), "2.45");
    EXPECT_EQ(win::FloatToStr(600), "600");
    EXPECT_EQ(win::FloatToStrF(6955.2, 2), "6955.20");
    double v = 0;
    EXPECT_TRUE(win::TryStrToFloat(" 2,5 ", v));
    EXPECT_DOUBLE_EQ(v, 2.5);
    EXPECT_FALSE(win::TryStrToFloat("abc", v));
    int i = 0;
    EXPECT_TRUE(win::TryStrToInt("$409", i));
    EXPECT_EQ(i, 1033);
    EXPECT_FALSE(win::TryStrToInt("yes", i));
    // Too large for an int: refused, not cut to the nearest end.
    EXPECT_FALSE(win::TryStrToInt("99999999999", i));
    // The default locale is shared by the whole process. An ASSERT above would return early and
    // leave Russian to later tests.
    QLocale::setDefault(QLocale::c());
}

// Only a to z and A to Z are one letter: other letters keep their case (the Turkish dotted and
// dotless i, Cyrillic), as names from other programs' files are compared.
TEST(SysUtils, SameTextFoldsTheLatinLettersOnly)
{
    const struct {
        const char *a;
        const char *b;
        bool same;
    } cases[] = {
        {"PRIPUSK", "pripusk", true}, {"Material", "MATERIAL", true}, {"CODE", "CODE", true},
        {"CODE", "CODES", false},     {"İ", "i", false},              {"ı", "I", false},
        {"Бук", "БУК", false},        {"Бук", "Бук", true},           {"", "", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(win::SameText(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.same) << c.a << " " << c.b;
}
