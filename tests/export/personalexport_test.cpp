// The user's export library: which file is loaded, the messages of every failure, the keys the
// entry points receive, and that nothing of the library stays loaded after a command.
#include "exportfixture.h"

#include "export/personalexport.h"
#include "platform/win/paths.h"
#include "settings/messages.h"

#include <QDir>
#include <dlfcn.h>

namespace {

// Runs the export command against small test libraries and watches it from outside. The libraries
// write their calls to a log whose path they get through an environment variable, and Calls reads
// that log back. The current folder is moved to the test's own folder, so that a library found
// there by mistake would be noticed, and StillLoaded asks the loader whether a library is still in
// the process.
class PersonalExport : public ExportFixture {
protected:
    void SetUp() override
    {
        ExportFixture::SetUp();
        log_ = Path("calls.log");
        qputenv("KORTELO_TEST_EXPORT_LOG", QFile::encodeName(log_));
        savedCurrent_ = QDir::currentPath();
        QDir::setCurrent(dir.path());
    }
    // The current folder and the environment belong to the whole process, so both are put back for
    // the tests that follow.
    void TearDown() override
    {
        QDir::setCurrent(savedCurrent_);
        qunsetenv("KORTELO_TEST_EXPORT_LOG");
        ExportFixture::TearDown();
    }
    // Reading also deletes the log, so the result covers the calls since the previous reading. An
    // empty text means that no entry point wrote anything.
    QString Calls()
    {
        QFile file(log_);
        const QString text = file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
        file.remove();
        return text;
    }
    static bool StillLoaded(const QString &path)
    {
        // RTLD_NOLOAD gives a handle only for a library already in the process, but that handle
        // adds a reference, which dlclose must give back or the check itself would keep the
        // library loaded.
        void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
        if (handle)
            dlclose(handle);
        return handle != nullptr;
    }

    const QString full = QStringLiteral(KORTELO_TEST_USEREXPORT);
    const QString orderOnly = QStringLiteral(KORTELO_TEST_USEREXPORT_ORDER);

private:
    QString log_;
    QString savedCurrent_;
};

TEST_F(PersonalExport, LoadsTheNamedLibraryAndReportsEachFailure)
{
    // A library in the current folder, named without a folder, is not run: a relative setting is
    // looked for beside the program only.
    QFile::copy(full, Path("mine.so"));
    // This file can be found but not loaded; the last case expects the same "Failure to find
    // library" text for it, with the bare file name.
    QFile bad(Path("bad.so"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a library");
    bad.close();
    const QString besideProgram = QDir(win::ProgramFolder()).relativeFilePath(full);
    const QString orderOnlyName = win::ExtractFileName(orderOnly);
    // The current folder holds, under the same relative name, a library without "ExportUnit".
    QDir().mkpath(win::ExtractFilePath(dir.filePath(besideProgram)));
    // A decoy: if the relative setting were resolved from the current folder, this copy would be
    // loaded and the ExportUnit case would report a missing procedure instead of logging
    // "ExportUnit 2 10".
    ASSERT_TRUE(QFile::copy(orderOnly, dir.filePath(besideProgram)));

    // The logged line holds the entry point, the order key and the article key, so {full,
    // "ExportUnit", 11} with order 2 gives "ExportUnit 2 11".
    const struct {
        QString setting;
        const char *proc;
        int article;
        QString message; // empty: none
        QString calls;
    } cases[] = {
        {QString(), "ExportZakaz", 10, LoadStr(msg::ErrExportDllPath), QString()},
        {full, "ExportZakaz", 10, QString(), "ExportZakaz 2 10\n"},
        {full, "ExportUnit", 11, QString(), "ExportUnit 2 11\n"},
        {orderOnly, "ExportZakaz", 0, QString(), "ExportZakaz 2 0\n"},
        {orderOnly, "ExportUnit", 10, "Failure to load procedure ExportUnit from the library " + orderOnlyName,
         QString()},
        {besideProgram, "ExportUnit", 10, QString(), "ExportUnit 2 10\n"},
        {"mine.so", "ExportZakaz", 10, "Failure to find library#13" + win::ProgramFolder() + "mine.so", QString()},
        {"nothere/x.so", "ExportZakaz", 10, "Failure to find library#13" + win::ProgramFolder() + "nothere/x.so",
         QString()},
        {Path("bad.so"), "ExportZakaz", 10, "Failure to find library#13bad.so", QString()},
    };
    for (const auto &c : cases) {
        Settings.Personal.ExportDll = c.setting;
        dialogs->shown.clear();
        RunPersonalExport(c.proc, 2, c.article);
        EXPECT_EQ(dialogs->Texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message})
            << c.setting.toStdString() << " " << c.proc;
        EXPECT_EQ(Calls(), c.calls) << c.setting.toStdString() << " " << c.proc;
        // Checked after the failing cases too, above all the missing procedure, where the library
        // had already been loaded.
        EXPECT_FALSE(StillLoaded(full) || StillLoaded(orderOnly) || StillLoaded(Path("mine.so")));
    }
}

TEST_F(PersonalExport, AFailureInsideTheLibraryPropagatesAndTheLibraryIsFreed)
{
    Settings.Personal.ExportDll = full;
    // The order key -1 makes the test library throw. The exception must reach the caller with no
    // dialog shown, and the library must be gone once it has.
    EXPECT_THROW(RunPersonalExport(PersonalExportOrder, -1, 0), std::runtime_error);
    EXPECT_FALSE(StillLoaded(full));
    EXPECT_EQ(dialogs->Texts(), QStringList());
}

} // namespace
