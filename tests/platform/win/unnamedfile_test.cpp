// Files without a name until they are put in place: nothing of them shows in the folder before
// the commit, nor after the process is killed, and the commit replaces a file in one step.
#include "platform/win/sysutils.h"
#include "platform/win/unnamedfile.h"
#include "support/fakefilesystem.h"
#include "support/filesizelimit.h"
#include "support/locales.h"
#include "support/readonlyfolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstring>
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

// A new file takes a name only when no file has it: one taken, also meanwhile, stays as it was;
// also without unnamed files, where a file system may not refuse to replace in one rename, nor
// have hard links.
TEST(UnnamedFile, ANewFileNeverTakesTheNameOfAnother)
{
    const struct {
        const char *fileSystem;
        bool unnamedFiles, renameNewRefused, hardLinks;
    } cases[] = {
        {"unnamed files", true, false, true},
        {"passing names", false, false, true},
        {"no one-step rename", false, true, true},
        {"no one-step rename nor hard links", false, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fileSystem);
        const testsupport::ScopedFileSystem fileSystem(c.unnamedFiles, 0, c.renameNewRefused, c.hardLinks);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString first = dir.filePath(QStringLiteral("Order 7.xlsx")), second = dir.filePath(QStringLiteral("Order 7 (2).xlsx"));
        win::UnnamedFile work(first);
        work.Write("new");
        Put(first, "taken meanwhile");
        EXPECT_FALSE(work.CommitNew(first));
        EXPECT_EQ(Bytes(first), "taken meanwhile");
        EXPECT_TRUE(work.CommitNew(second));
        EXPECT_EQ(Bytes(second), "new");
        EXPECT_EQ(Entries(dir.path()), (QStringList{"Order 7 (2).xlsx", "Order 7.xlsx"}));
    }
}

// Where the file system has no unnamed files (FAT), a killed process leaves its passing names;
// the next file made in their folder removes them, but never those of a process that still runs,
// of another host or of another program.
TEST(UnnamedFile, AKilledProcessLeavesNothingBehind)
{
    for (const bool unnamedFiles : {true, false}) {
        SCOPED_TRACE(unnamedFiles ? "with unnamed files" : "without unnamed files");
        const testsupport::ScopedFileSystem fileSystem(unnamedFiles, 0);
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
        QStringList kept{QStringLiteral("Borders.dbf")};
        if (!unnamedFiles) {
            QStringList left = Entries(dir.path());
            left.removeOne(QStringLiteral("Borders.dbf"));
            ASSERT_EQ(left.size(), 2) << left.join(' ').toStdString();
            const QString ended = left.constFirst();
            const QString killed = QStringLiteral("-%1-").arg(child);
            ASSERT_TRUE(ended.contains(killed)) << ended.toStdString();
            const QString others[] = {
                QString(ended).replace(killed, QStringLiteral("-%1-").arg(getpid())), // a process that runs
                QString(ended).replace(QStringLiteral(".kortelo-"), QStringLiteral(".kortelo-other-")), // another host
                QString(ended).replace(QStringLiteral(".kortelo-"), QStringLiteral(".")), // another program
                QStringLiteral("Borders.dbf.Ab12Cd~"),
            };
            for (const QString &other : others) {
                Put(dir.filePath(other), "another's");
                kept << other;
            }
            const win::UnnamedFile next(dir.filePath(QStringLiteral("other.dbf")));
        }
        kept.sort();
        EXPECT_EQ(Entries(dir.path()), kept);
        EXPECT_EQ(Bytes(table), "old rows");
    }
}

// A file system that keeps no permissions (FAT, NTFS through FUSE) refuses to set them; the file
// is still written and put in place. Other failures are told.
TEST(UnnamedFile, PermissionsAFileSystemCannotKeepAreLeftAsTheyAre)
{
    const testsupport::ScopedCLocale english(LC_MESSAGES, "C"); // the system's reasons read in English
    const struct {
        int error;
        const char *failure; // empty: put in place
    } cases[] = {
        {ENOSYS, ""}, {EPERM, ""}, {EOPNOTSUPP, ""}, {EIO, "Input/output error"},
    };
    for (const auto &c : cases) {
        for (const bool unnamedFiles : {true, false}) {
            SCOPED_TRACE(std::string(std::strerror(c.error)) + (unnamedFiles ? "" : ", without unnamed files"));
            const testsupport::ScopedFileSystem fileSystem(unnamedFiles, c.error);
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const QString table = dir.filePath(QStringLiteral("Borders.dbf"));
            Put(table, "old rows");
            QString failure;
            try {
                win::UnnamedFile replacing(table);
                replacing.Write("new rows");
                replacing.SetPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
                replacing.Commit();
            } catch (const win::FileError &error) {
                failure = error.Reason();
            }
            EXPECT_EQ(failure, QLatin1String(c.failure));
            EXPECT_EQ(Bytes(table), *c.failure ? "old rows" : "new rows");
            EXPECT_EQ(Entries(dir.path()), QStringList{"Borders.dbf"});
        }
    }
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
