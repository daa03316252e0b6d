// The program itself, started from its executable as a user starts it, for what only its own
// start decides. A Qt plugin of the tests (tests/support/presser) presses one menu item in it.
#include "programfixture.h"
#include "platform/win/ansi.h"
#include "support/environment.h"
#include "support/locales.h"
#include "support/xlsxreader.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringDecoder>
#include <clocale>

namespace {

class ProgramRun : public ProgramFixture {
protected:
    // Runs the program under the locale until it has pressed the menu item and ended; what the
    // plugin wrote, or empty text after a failure the test has recorded.
    QString RunPressing(const char *locale, const char *item)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LC_ALL", locale);
        env.insert("LANG", locale);
        env.insert("XDG_DATA_HOME", dir.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("KORTELO_AUTOMATION_DIR", dir.path() + "/no-drawing-program");
        env.insert("QT_PLUGIN_PATH", KORTELO_QT_PLUGINS);
        env.insert("QT_QPA_GENERIC_PLUGINS", QStringLiteral("presser:") + item);
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(KORTELO_PROGRAM_EXE, QStringList{});
        // Generous: a busy machine may take long to start the program.
        const bool ended = program.waitForFinished(120000);
        const QString output = QString::fromUtf8(program.readAllStandardOutput());
        const QString errors = QString::fromUtf8(program.readAllStandardError());
        if (!ended) {
            program.kill();
            program.waitForFinished(5000);
            ADD_FAILURE() << "the program did not end; it wrote: " << output.toStdString() << errors.toStdString();
            return QString();
        }
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors.toStdString();
        EXPECT_EQ(program.exitCode(), 0) << errors.toStdString();
        return output;
    }

    QByteArray KdIniBytes() const
    {
        QFile file(DataFile("kd.ini"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void WriteKdIni(const QByteArray &bytes) const
    {
        QFile file(DataFile("kd.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // The user's documents folder, the default of the export folders, under another name.
    void NameDocumentsFolder(const QString &name) const
    {
        ASSERT_TRUE(QDir().mkpath(dir.filePath(".config")));
        ASSERT_TRUE(QDir().mkpath(dir.filePath(name)));
        QFile dirs(dir.filePath(".config/user-dirs.dirs"));
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/" + name.toUtf8() + "\"\n");
    }
};

bool IsUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

// A user whose desktop writes a decimal comma gets the workbook's numbers with a point, as the
// file format has them: the program keeps the C library's numbers "C" from its start.
TEST_F(ProgramRun, WorkbookNumbersKeepTheirPointUnderADecimalComma)
{
    if (!testsupport::ScopedCLocale(LC_ALL, "ru_RU.UTF-8").Available())
        GTEST_SKIP() << "The system has no ru_RU.UTF-8 locale";
    Install();
    AddArticle({{1, 500.25, 300.5}});
    win::IniFile ini(DataFile("kd.ini"));
    ini.WriteInteger("unit", "precision", 2);
    ini.UpdateFile();
    const testsupport::ScopedHome home(dir.path());
    const testsupport::ScopedXdgOpen desktop("exit 0");

    EXPECT_EQ(RunPressing("ru_RU.UTF-8", "Excel3"), "pressed Export to Excel\n");
    const QStringList books = QDir(home.WorkbookFolder()).entryList({"*.xlsx"}, QDir::Files);
    ASSERT_EQ(books.size(), 1) << books.join(' ').toStdString();
    const testsupport::XlsxBook book = testsupport::ReadXlsx(home.WorkbookFolder() + books[0]);
    ASSERT_EQ(book.sheets.size(), 1u);
    EXPECT_EQ(book.sheets[0].Value(2, 3), 500.25);
    EXPECT_EQ(book.sheets[0].Value(2, 4), 300.5);
    const QByteArray xml = book.parts.at(book.sheets[0].part);
    EXPECT_TRUE(xml.contains("<v>500.25</v>") && xml.contains("<v>300.5</v>")) << xml.toStdString();
}

// kd.ini keeps the encoding it was written in: one a Linux editor saved as UTF-8 is read as UTF-8
// and written back so, one from Windows stays windows-1251 while its text fits, and the text the
// program did not change reads the same after the close.
TEST_F(ProgramRun, KdIniIsWrittenBackInTheEncodingItWasWrittenIn)
{
    struct Case {
        const char *name;
        bool utf8;                 // the file as an editor on Linux saves it, else windows-1251
        const char *documents;     // the documents folder, the default of the export folders
        QByteArray startsWith;     // of the file after the close
        bool utf8After;
    };
    const Case cases[] = {
        {"UTF-8 without a byte-order mark", true, "Documents é", "[path]", true},
        {"windows-1251", false, "Documents", "[path]", false},
        {"windows-1251 that must hold a character it lacks", false, "Documents é", "\xEF\xBB\xBF[path]", true},
    };
    const QString russian = QString::fromUtf8("[sawyer]\r\nmdb=/home/user/Документы/woody.mdb\r\n"
                                              "[AcTable]\r\nColCaption0=Деталь\r\n[old]\r\nnote=Заметка\r\n");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dir.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir.path()));
        Install();
        const testsupport::ScopedHome home(dir.path());
        NameDocumentsFolder(QString::fromUtf8(c.documents));
        const QByteArray installed = KdIniBytes();
        WriteKdIni(installed + (c.utf8 ? russian.toUtf8() : win::ToAnsi(russian)));

        EXPECT_EQ(RunPressing("C.UTF-8", "N5"), "pressed Exit\n");
        const QByteArray after = KdIniBytes();
        EXPECT_TRUE(after.startsWith(c.startsWith)) << after.left(40).toStdString();
        EXPECT_EQ(IsUtf8(after), c.utf8After);
        const QString text = c.utf8After ? QString::fromUtf8(after) : win::FromAnsi(after);
        for (const char *line : {"mdb=/home/user/Документы/woody.mdb\r\n", "ColCaption0=Деталь\r\n", "[old]\r\nnote=Заметка\r\n"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line;
        const QString exportFolder = "path=" + dir.path() + "/" + QString::fromUtf8(c.documents) + "/\r\n";
        EXPECT_TRUE(text.contains(exportFolder)) << exportFolder.toStdString();
    }
}

// A kd.ini larger than the program reads is left as it is on close, the user told once in the
// language in use; the settings after the part read are not lost.
TEST_F(ProgramRun, KdIniLargerThanTheReadBoundIsToldAndNotWrittenBack)
{
    struct Case {
        const char *language;
        const char *pressed;
        const char *message;
    };
    const Case cases[] = {
        {"1033", "pressed Exit", "File %1 is larger than 16 MiB. Only its beginning has been read, and the program does not save "
                                 "it: changes to the settings it holds are not kept."},
        {"1049", "pressed Выход", "Файл %1 больше 16 МБ. Прочитано только его начало, и программа его не сохраняет: изменения "
                                  "хранящихся в нём настроек не сохраняются."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        QDir(dir.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir.path()));
        Install();
        QByteArray bytes = KdIniBytes() + "[inter]\r\nlanguage=" + c.language + "\r\n[comments]\r\n";
        const QByteArray comment = "; " + QByteArray(1000, 'x') + "\r\n";
        while (bytes.size() <= win::IniFile::kReadBound)
            bytes += comment;
        bytes += "[napr]\r\ndlg=0\r\n";
        WriteKdIni(bytes);

        const QString output = RunPressing("C.UTF-8", "N5").remove(QChar(0x2060));
        const QString message = QString::fromUtf8(c.message).arg(DataFile("kd.ini"));
        EXPECT_TRUE(output.startsWith(QString::fromUtf8(c.pressed) + "\n")) << output.toStdString();
        EXPECT_EQ(output.count(message), 1) << output.toStdString();
        EXPECT_EQ(output.count("dialog "), 1) << output.toStdString();
        EXPECT_TRUE(KdIniBytes() == bytes);
    }
}

} // namespace
