// Files without a name until they are put in place: nothing of them shows in the folder before
// the commit, nor after the process is killed, and the commit replaces a file in one step.
#include "platform/win/sysutils.h"
#include "platform/win/unnamedfile.h"
#include "support/filesizelimit.h"
#include "support/locales.h"
#include "support/readonlyfolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

[[maybe_unused]] static void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace {

QByteArray Bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

void Put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QStringList Entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

TEST(UnnamedFile, NothingShowsUntilTheCommitReplacesTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString table = dir.filePath(QStringLiteral("Borders.dbf"));
    const QString added = dir.filePath(QStringLiteral("job.dbf"));
    Put(table, "old rows");
    {
        win::UnnamedFile replacing(table);
        win::UnnamedFile adding(added);
        replacing.Write("new ");
        replacing.Write("rows");
        adding.Write("part table");
        // Code that opens files by name reaches the unnamed file.
        EXPECT_EQ(Bytes(replacing.OpenPath()), "new rows");
        EXPECT_EQ(Entries(dir.path()), QStringList{"Borders.dbf"});
        EXPECT_EQ(Bytes(table), "old rows");

        replacing.SetPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
        replacing.Commit();
        EXPECT_EQ(Bytes(table), "new rows");
        EXPECT_EQ(QFile::permissions(table) & 0x7077,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
        EXPECT_EQ(Entries(dir.path()), QStringList{"Borders.dbf"});
        // `adding` is never committed.
    }
    EXPECT_EQ(Entries(dir.path()), QStringList{"Borders.dbf"});
}

// A new file takes a name only when no file has it: one taken, also meanwhile, stays as it was.
TEST(UnnamedFile, ANewFileNeverTakesTheNameOfAnother)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = dir.filePath(QStringLiteral("Order 7.xlsx")), second = dir.filePath(QStringLiteral("Order 7 (2).xlsx"));
    win::UnnamedFile work(first);
    work.Write("new");
    Put(first, "taken meanwhile");
    EXPECT_FALSE(work.CommitNew(first));
    EXPECT_EQ(Entries(dir.path()), QStringList{"Order 7.xlsx"});
    EXPECT_TRUE(work.CommitNew(second));
    EXPECT_EQ(Bytes(first), "taken meanwhile");
    EXPECT_EQ(Bytes(second), "new");
    EXPECT_EQ(Entries(dir.path()), (QStringList{"Order 7 (2).xlsx", "Order 7.xlsx"}));
}

TEST(UnnamedFile, AKilledProcessLeavesNothingBehind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString table = dir.filePath(QStringLiteral("Borders.dbf"));
    Put(table, "old rows");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            win::UnnamedFile replacing(table);
            win::UnnamedFile adding(dir.filePath(QStringLiteral("job.dbf")));
            replacing.Write(QByteArray(100000, 'r'));
            adding.Write(QByteArray(100000, 'a'));
            std::raise(SIGKILL);
        } catch (...) {
        }
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(Entries(dir.path()), QStringList{"Borders.dbf"});
    EXPECT_EQ(Bytes(table), "old rows");
}

TEST(UnnamedFile, FailuresNameTheFileAndTheSystemsReason)
{
    const testsupport::ScopedCLocale english(LC_MESSAGES, "C"); // the system's reasons read in English
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("job.dbf"));
    const auto message = [&](const QString &reason) { return "Cannot create file \"" + file + "\". " + reason; };
    {
        const testsupport::FileSizeLimit full(1000);
        win::UnnamedFile work(file);
        try {
            work.Write(QByteArray(5000, 'x'));
            ADD_FAILURE() << "written past the limit";
        } catch (const win::FileError &error) {
            EXPECT_EQ(error.Message(), message("File too large"));
            EXPECT_EQ(error.Reason(), "File too large");
        }
    }
    EXPECT_TRUE(Entries(dir.path()).isEmpty());

    const testsupport::ReadOnlyFolder readOnly(dir.path());
    if (!readOnly.Closed())
        GTEST_SKIP() << "nothing keeps this user from making files in a folder";
    try {
        win::UnnamedFile work(file);
        ADD_FAILURE() << "made in a read-only folder";
    } catch (const win::FileError &error) {
        EXPECT_EQ(error.Message(), message(readOnly.Reason()));
    }
}
