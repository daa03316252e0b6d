// Files replaced whole: a disk that runs full while the new file is written leaves the old one.
#include "platform/win/inifile.h"
#include "platform/win/sysutils.h"
#include "platform/win/wholefile.h"
#include "support/filesizelimit.h"
#include "support/locales.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads as empty, so the comparison with OldSettings() also fails
// when the old file is gone.
QByteArray Bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// kd.ini as a user has it: 3,065 bytes of settings.
QByteArray OldSettings()
{
    QByteArray bytes = "[path]\r\nkortelo_base=/home/user/orders/kortelo_base.mdb\r\n[hight]\r\n";
    // The last line added may run past 3,065 bytes, and left() then cuts it, so the text can end
    // inside a line.
    for (int i = 0; bytes.size() < 3065; ++i)
        bytes += "key" + QByteArray::number(i) + "=" + QByteArray::number(i * 7) + "\r\n";
    return bytes.left(3065);
}

} // namespace

TEST(WholeFile, AFullDiskLeavesTheOldFileAndSaysWhichAndWhy)
{
    const testsupport::ScopedCLocale english(LC_MESSAGES, "C"); // the system's reasons read in English
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("kd.ini"));
    const QByteArray newText = QByteArray("[font]\r\nhight=50\r\n").repeated(200); // 3,600 bytes
    struct Case {
        const char *what;
        std::function<void()> save;
    };
    const Case cases[] = {
        {"settings file",
         [&] {
             win::IniFile ini(path);
             // Each line has at least six characters, as in "key0=0", so 300 of them need over
             // 1,800 bytes, more than the limit of 1,000.
             for (int i = 0; i < 300; ++i)
                 ini.WriteInteger(QStringLiteral("hight"), QStringLiteral("key%1").arg(i), i);
             ini.UpdateFile();
         }},
        {"whole bytes", [&] { win::WriteWholeFile(path, newText); }},
        {"line by line, more than one chunk",
         [&] {
             win::WholeFileWriter file(path);
             // 13 bytes a line make 260,000 bytes.
             for (int i = 0; i < 20000; ++i)
                 file.Write("detail line\r\n");
             file.Commit();
         }},
        {"never committed",
         [&] {
             win::WholeFileWriter file(path);
             file.Write(newText);
             throw win::FileError(QStringLiteral("the export failed before its end"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the old settings again, written before the limit below takes
        // hold.
        win::WriteWholeFile(path, OldSettings());
        QString error;
        {
            // The limit ends with this block, so the checks and the next case's setup run without
            // it. An exception from c.save() is caught inside it.
            const testsupport::FileSizeLimit full(1000);
            try {
                c.save();
            } catch (const win::FileError &e) {
                error = e.Message();
            }
        }
        // This case writes 3,600 bytes, also over the limit, yet expects its own message: Write()
        // alone must not report the full disk here, and leaving without Commit() must drop the new
        // text.
        if (std::string(c.what) == "never committed")
            EXPECT_EQ(error.toStdString(), "the export failed before its end");
        else
            EXPECT_EQ(error.toStdString(), ("Cannot create file \"" + path + "\". File too large").toStdString());
        EXPECT_EQ(Bytes(path), OldSettings());
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"kd.ini"}) << "no temporary file stays";
    }
    // With room on the disk the new file is there, whole.
    win::WriteWholeFile(path, newText);
    EXPECT_EQ(Bytes(path), newText);
}
