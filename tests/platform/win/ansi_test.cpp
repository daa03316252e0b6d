/*
 * Converts between QString and single-byte ANSI text, first all 256 byte values there and back,
 * then chosen characters against their windows-1251 bytes.
 */
#include "platform/win/ansi.h"

#include <gtest/gtest.h>

TEST(Ansi, EveryByteSurvivesARoundTrip)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = win::FromAnsi(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(win::ToAnsi(text), all);
}

TEST(Ansi, Characters)
{
    struct Case { QString text; QByteArray bytes; };
    const Case cases[] = {
        {QString::fromUtf8("Деталь"), "\xC4\xE5\xF2\xE0\xEB\xFC"},
        {QString::fromUtf8("Ёё№€"), "\xA8\xB8\xB9\x88"},
        {QString::fromUtf8("«±»"), "\xAB\xB1\xBB"},
        {QString::fromUtf8("é中"), "??"},
        {QString::fromUtf8("a😀b"), "a?b"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(win::ToAnsi(c.text), c.bytes) << c.text.toStdString();
        // A '?' in the expected bytes marks a character without an ANSI byte, so no case may hold
        // a real question mark.
        EXPECT_EQ(win::IsAnsiText(c.text), !c.bytes.contains('?')) << c.text.toStdString();
    }
}
