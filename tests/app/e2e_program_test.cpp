// The program itself, started from its executable as a user starts it, for what only its own
// start decides. A Qt plugin of the tests (tests/support/presser) presses one menu item in it.
#include "programfixture.h"
#include "support/environment.h"
#include "support/locales.h"
#include "support/xlsxreader.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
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
};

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

} // namespace
