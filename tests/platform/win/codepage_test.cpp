#include "platform/win/codepage.h"

#include <gtest/gtest.h>

[[maybe_unused]] static void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

// Text written with a byte limit and read back: characters the code page lacks become '?', and a
// character of several bytes is never cut in two.
TEST(CodePage, TextIsWrittenAndReadInTheCodePage)
{
    const struct {
        int codePage;
        const char *text;
        qsizetype limit;
        QByteArray bytes;
        const char *readBack;
    } cases[] = {
        {866, "Белый 18", -1, "\x81\xA5\xAB\xEB\xA9 18", "Белый 18"},
        {866, "Ёлка é", -1, "\xF0\xAB\xAA\xA0 ?", "Ёлка ?"},
        {1251, "Белый 18", 3, "\xC1\xE5\xEB", "Бел"},
        {1252, "Café €", -1, "Caf\xE9 \x80", "Café €"},
        {65001, "Ольха", 5, "\xD0\x9E\xD0\xBB", "Ол"},
        {932, "日本", 3, "\x93\xFA", "日"},
        {932, "a😀b", -1, "a?b", "a?b"},
        {10007, "Дуб", -1, "\x84\xF3\xE1", "Дуб"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.codePage << " " << c.text);
        const auto codePage = win::CodePage::Find(c.codePage);
        ASSERT_TRUE(codePage);
        EXPECT_EQ(codePage->Encode(QString::fromUtf8(c.text), c.limit), c.bytes);
        EXPECT_EQ(codePage->Decode(c.bytes), QString::fromUtf8(c.readBack));
    }
}

// A byte the code page does not define, or a character cut short at the end, is no character.
TEST(CodePage, UndefinedBytesReadAsReplacementCharacters)
{
    EXPECT_EQ(win::CodePage::Find(1252)->Decode("a\x81" "b"), QString::fromUtf8("a\uFFFDb"));
    EXPECT_EQ(win::CodePage::Find(932)->Decode("a\x93"), QString::fromUtf8("a\uFFFD"));
    // windows-1251's one undefined byte survives, as in the program's own files.
    EXPECT_EQ(win::CodePage::Find(1251)->Decode("\x98"), QString(QChar(0x98)));
}

TEST(CodePage, CodePagesTheSystemCannotConvertAreNotFound)
{
    EXPECT_FALSE(win::CodePage::Find(895)); // Kamenicky
    EXPECT_FALSE(win::CodePage::Find(12345));
}
