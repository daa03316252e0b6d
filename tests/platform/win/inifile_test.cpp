/*
 * Puts exact bytes into a temporary folder, opens them with win::IniFile and checks either the
 * values read or the bytes on disk after an edit. Edits are made on the object, and the tests look
 * at the file only after UpdateFile, which is also where a failure to write is reported. Expected
 * bytes show the saved form: CRLF line ends, no spaces around the first =, and an empty line after
 * each section.
 */
#include "platform/win/ansi.h"
#include "platform/win/inifile.h"
#include "platform/win/sysutils.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class IniFileTest : public ::testing::Test {
protected:
    QString Path(const QString &name = QStringLiteral("test.ini")) const { return dir.path() + QLatin1Char('/') + name; }
    void Write(const QByteArray &bytes, const QString &name = QStringLiteral("test.ini")) const
    {
        // The QFile closes when the helper returns, which flushes the bytes before an IniFile
        // opens the same path.
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray Bytes(const QString &name = QStringLiteral("test.ini")) const
    {
        // A file that cannot be opened gives an empty array, the same as an empty file.
        QFile f(Path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

// Puts the byte order mark first, then the two bytes of each UTF-16 unit in the order asked for:
// Д, U+0414, becomes 14 04 in little endian and 04 14 in big endian.
QByteArray Utf16(const QString &text, bool littleEndian)
{
    QByteArray bytes = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (const QChar c : text) {
        const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
        bytes.append(littleEndian ? lo : hi).append(littleEndian ? hi : lo);
    }
    return bytes;
}

} // namespace

TEST_F(IniFileTest, ReadsWhatTheFileHolds)
{
    struct Case { const char *name; QByteArray file; const char *section; const char *key; QString expected; };
    const QString cyr = QString::fromUtf8("Деталь");
    // Without a byte order mark the encoding has to be told from the bytes. РёР in windows-1251 is
    // D0 B8 D0: the first two would make a UTF-8 letter, but the last D0 has no second byte, so
    // the file is not UTF-8 and must read as windows-1251. The binary case passes its length
    // because the literal holds zero bytes, at which a plain char pointer would end.
    const Case cases[] = {
        {"spaces around = and line", "  [s]  \r\n   k   =   v w   \r\n", "s", "k", "v w"},
        {"name case ignored", "[Napr]\nDLG=1\n", "nAPR", "dlg", "1"},
        {"comment is no key", "[s]\n;k=1\nk=2\n", "s", "k", "2"},
        {"first = splits", "[s]\nk = a=b\n", "s", "k", "a=b"},
        {"empty value", "[s]\nk=\n", "s", "k", ""},
        {"damaged line skipped", "[s]\ngarbage line\n=nokey\n[broken\nk=1\n", "s", "k", "1"},
        {"repeated section goes on", "[s]\na=1\n[t]\n[S]\nk=2\n", "s", "k", "2"},
        {"first of repeated keys", "[s]\nk=1\nK=2\n", "s", "k", "1"},
        {"bare CR line ends", "[s]\rk=3\r", "s", "k", "3"},
        {"key before any section ignored", "k=1\n[s]\n", "s", "k", "<default>"},
        {"windows-1251", "[s]\nk=" + win::ToAnsi(cyr) + "\n", "s", "k", cyr},
        {"UTF-8 with BOM", "\xEF\xBB\xBF[s]\nk=" + cyr.toUtf8() + "\n", "s", "k", cyr},
        {"UTF-8 without BOM", "[s]\nk=" + cyr.toUtf8() + "\n", "s", "k", cyr},
        {"windows-1251 beside bytes that would be UTF-8", "[s]\nk=" + win::ToAnsi(QString::fromUtf8("РёР")) + "\n", "s", "k",
         QString::fromUtf8("РёР")},
        {"UTF-16LE with BOM", Utf16("[s]\r\nk=" + cyr + "\r\n", true), "s", "k", cyr},
        {"UTF-16BE with BOM", Utf16("[s]\r\nk=" + cyr + "\r\n", false), "s", "k", cyr},
        {"binary before the keys", QByteArray("\x00\x01\xFF\xFE\x98[\x00]=\n", 11) + "[s]\nk=ok\n", "s", "k", "ok"},
    };
    for (const Case &c : cases) {
        Write(c.file);
        const win::IniFile ini(Path());
        // The default is a text no case stores, which tells a missing key from one with an empty
        // value: "k=" must give "", not the default.
        EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), c.expected) << c.name;
    }
}

TEST_F(IniFileTest, IntegersAndBooleans)
{
    // Text that is no whole number, or one too large for an int, gives the default, so "1.5" and
    // "99999999999" read as 7. A leading $ means hexadecimal: $409 is 4 * 256 + 9 = 1033. As a
    // boolean any number but 0 is true. The smallest int is spelt as a subtraction because
    // 2147483648 does not fit an int literal.
    struct Case { const char *value; int integer; bool boolean; };
    // Defaults: 7 and true.
    const Case cases[] = {
        {"12", 12, true}, {"-5", -5, true}, {"0", 0, false}, {"2", 2, true}, {"$409", 1033, true},
        {"0x10", 16, true}, {"yes", 7, true}, {"", 7, true}, {"1.5", 7, true}, {"99999999999", 7, true},
        {"2147483647", 2147483647, true}, {"-2147483648", -2147483647 - 1, true},
    };
    for (const Case &c : cases) {
        Write(QByteArray("[s]\nk=") + c.value + "\n");
        const win::IniFile ini(Path());
        EXPECT_EQ(ini.ReadInteger("s", "k", 7), c.integer) << c.value;
        EXPECT_EQ(ini.ReadBool("s", "k", true), c.boolean) << c.value;
    }
    // Opening a file that does not exist is no error; the object is just empty and each read gives
    // its default.
    const win::IniFile missing(Path("missing.ini"));
    EXPECT_EQ(missing.ReadInteger("s", "k", 7), 7);
    EXPECT_FALSE(missing.ReadBool("s", "k", false));
    EXPECT_TRUE(missing.ReadSections().isEmpty());
}

TEST_F(IniFileTest, SaveKeepsWhatItDoesNotKnow)
{
    Write("; written by hand\r\n[old]\r\nUnknown = kept value\r\n; note\r\nstray line\r\n[napr]\r\ndlg=2\r\n");
    win::IniFile ini(Path());
    ini.WriteBool("NAPR", "Dlg", true);
    ini.WriteInteger("new", "n", -3);
    ini.WriteString("new", "t", "two\r\nlines");
    ini.UpdateFile();
    // Names found without regard to case keep the file's spelling, so writing NAPR/Dlg changes the
    // line dlg in [napr]. Comments and stray lines stay in their places, a new section goes to the
    // end, and the line break inside a value becomes one space, since it would otherwise start a
    // new line of the file.
    EXPECT_EQ(Bytes(),
              "; written by hand\r\n"
              "[old]\r\nUnknown=kept value\r\n; note\r\nstray line\r\n\r\n"
              "[napr]\r\ndlg=1\r\n\r\n"
              "[new]\r\nn=-3\r\nt=two lines\r\n\r\n");
}

TEST_F(IniFileTest, SectionsAndKeysAreEdited)
{
    Write("[a]\nx=1\ny=2\nx=3\n[b]\nz=4\n");
    win::IniFile ini(Path());
    EXPECT_EQ(ini.ReadSections(), QStringList({"a", "b"}));
    EXPECT_EQ(ini.ReadSection("A"), QStringList({"x", "y", "x"}));
    EXPECT_TRUE(ini.SectionExists("B"));
    EXPECT_TRUE(ini.ValueExists("a", "Y"));
    ini.DeleteKey("a", "X");
    EXPECT_FALSE(ini.ValueExists("a", "x")); // the repeated line went too
    EXPECT_EQ(ini.ReadString("a", "y", ""), "2");
    ini.EraseSection("A");
    EXPECT_FALSE(ini.SectionExists("a"));
    EXPECT_EQ(ini.ReadString("b", "z", ""), "4");
    // The erased section is made anew at the end, hence b before a.
    ini.WriteString("a", "x", "5");
    EXPECT_EQ(ini.ReadSections(), QStringList({"b", "a"}));

    // Such names would not read back as written: a=b would split at its first =, ;a would be a
    // comment, and outer spaces would be trimmed. The write itself throws, before any UpdateFile.
    for (const char *badKey : {"", "a=b", " a", "a\nb", ";a", "[a"})
        EXPECT_THROW(ini.WriteString("s", badKey, "v"), std::invalid_argument) << badKey;
    for (const char *badSection : {"", "a]b", "a\nb", "a "})
        EXPECT_THROW(ini.WriteString(badSection, "k", "v"), std::invalid_argument) << badSection;
}

TEST_F(IniFileTest, WritesBackInTheEncodingItRead)
{
    const QString cyr = QString::fromUtf8("Ширина");
    const QString wide = QString::fromUtf8("板材 ✓");
    struct Case { const char *name; QByteArray file; QString value; QByteArray startsWith; win::IniFile::Encoding encoding; };
    // A file keeps its encoding unless that is windows-1251 and the new value does not fit; then
    // it turns into UTF-8 with a byte order mark. The last two cases hold an old Cyrillic value
    // because plain ASCII bytes are the same in both encodings and would not tell them apart.
    const Case cases[] = {
        {"new file in windows-1251", QByteArray(), cyr, "[s]\r\nk=" + win::ToAnsi(cyr), win::IniFile::Encoding::Ansi},
        {"windows-1251 file that no longer fits", "[s]\nk=1\n", wide, "\xEF\xBB\xBF[s]\r\nk=", win::IniFile::Encoding::Utf8},
        {"UTF-16LE stays", Utf16("[s]\n", true), wide, QByteArray("\xFF\xFE[\0s\0]\0\r\0", 10), win::IniFile::Encoding::Utf16LE},
        {"UTF-8 stays", "\xEF\xBB\xBF[s]\n", cyr, "\xEF\xBB\xBF[s]\r\nk=" + cyr.toUtf8(), win::IniFile::Encoding::Utf8},
        {"UTF-8 without BOM stays so", "[s]\nold=" + cyr.toUtf8() + "\n", wide, "[s]\r\nold=" + cyr.toUtf8() + "\r\nk=" + wide.toUtf8(),
         win::IniFile::Encoding::Utf8WithoutBom},
        {"windows-1251 stays", "[s]\nold=" + win::ToAnsi(cyr) + "\n", cyr, "[s]\r\nold=" + win::ToAnsi(cyr) + "\r\nk=" + win::ToAnsi(cyr),
         win::IniFile::Encoding::Ansi},
    };
    for (const Case &c : cases) {
        // A null array stands for no file at all, so whatever the case before left must go first.
        QFile::remove(Path());
        if (!c.file.isNull())
            Write(c.file);
        win::IniFile ini(Path());
        ini.WriteString("s", "k", c.value);
        ini.UpdateFile();
        EXPECT_EQ(ini.FileEncoding(), c.encoding) << c.name;
        EXPECT_TRUE(Bytes().startsWith(c.startsWith)) << c.name;
        // A fresh object reads the value from the disk, not from the edited one's memory.
        EXPECT_EQ(win::IniFile(Path()).ReadString("s", "k", ""), c.value) << c.name;
    }
}

TEST_F(IniFileTest, FileNamesMatchWithoutCase)
{
    Write("[inter]\nlanguage=$419\n", "KD.INI");
    win::IniFile ini(Path("kd.ini"));
    EXPECT_EQ(ini.ReadInteger("inter", "language", 0), 1049);
    ini.WriteInteger("inter", "language", 1033);
    ini.UpdateFile();
    // The change went into the file that was found; where file names are case-sensitive, a second
    // one could have appeared beside it.
    EXPECT_FALSE(QFile::exists(Path("kd.ini")));
    EXPECT_EQ(Bytes("KD.INI"), "[inter]\r\nlanguage=1033\r\n\r\n");
}

TEST_F(IniFileTest, BadFilesNeverBreakReading)
{
    // Random bytes: whatever is read, nothing fails.
    QByteArray noise(64 * 1024, Qt::Uninitialized);
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator generator(42);
    for (char &b : noise)
        b = char(generator.bounded(256));
    Write(noise + "\n[s]\nk=5\n");
    EXPECT_EQ(win::IniFile(Path()).ReadInteger("s", "k", 0), 5);

    // A huge file: its start is read, the rest is left alone.
    QByteArray huge = "[s]\nk=6\n[pad]\n";
    const QByteArray padding = QByteArray(1000, 'x') + "=y\n";
    // Whole lines of 1003 bytes are added until the size reaches 17 MiB, which must stay above
    // kReadBound for [late] to fall outside the part read.
    while (huge.size() < 17 * 1024 * 1024)
        huge += padding;
    Write(huge + "[late]\nk=7\n");
    const win::IniFile big(Path());
    EXPECT_EQ(big.ReadInteger("s", "k", 0), 6);
    EXPECT_FALSE(big.SectionExists("late"));
    EXPECT_TRUE(big.ReadInPart());

    // A folder where the file should be reads as empty.
    EXPECT_TRUE(win::IniFile(dir.path()).ReadSections().isEmpty());
}

// What was not read would be lost: a file larger than the bound is never written back.
TEST_F(IniFileTest, AFileReadInPartIsNotWrittenBack)
{
    struct Case { const char *name; qint64 size; bool inPart; };
    const Case cases[] = {
        {"as large as the bound", win::IniFile::kReadBound, false},
        {"one byte more", win::IniFile::kReadBound + 1, true},
    };
    for (const Case &c : cases) {
        // The last key is past the bound when the file is one byte larger.
        QByteArray bytes = "[s]\nk=1\n[late]\n;";
        // The start takes 16 bytes and the end 4, so size - 20 letters x fill one long comment
        // line between them. In the larger file only the final digit 2 lies past the bound, and
        // the key then reads as the default 0.
        bytes += QByteArray(c.size - bytes.size() - 4, 'x') + "\nk=2";
        ASSERT_EQ(bytes.size(), c.size);
        Write(bytes);
        win::IniFile ini(Path());
        EXPECT_EQ(ini.ReadInPart(), c.inPart) << c.name;
        EXPECT_EQ(ini.ReadInteger("late", "k", 0), c.inPart ? 0 : 2) << c.name;
        ini.WriteInteger("s", "k", 3);
        if (c.inPart) {
            EXPECT_THROW(ini.UpdateFile(), win::FileError) << c.name;
            // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both huge arrays on a
            // failure.
            EXPECT_TRUE(Bytes() == bytes) << c.name;
        } else {
            ini.UpdateFile();
            EXPECT_TRUE(Bytes().startsWith("[s]\r\nk=3\r\n\r\n[late]\r\n;xxx") && Bytes().endsWith("xxx\r\nk=2\r\n\r\n")) << c.name;
        }
    }
}

TEST_F(IniFileTest, WriteFailureIsAFileError)
{
    // The missing folder does not trouble the constructor or the write to the object; only
    // UpdateFile touches the disk and throws.
    win::IniFile ini(Path("no such folder/kd.ini"));
    ini.WriteInteger("s", "k", 1);
    try {
        ini.UpdateFile();
        FAIL() << "no error";
    } catch (const win::FileError &e) {
        EXPECT_TRUE(e.Message().startsWith("Cannot create file")) << e.Message().toStdString();
    }
}
