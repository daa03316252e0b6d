#include "app/datafolderlock.h"
#include "programfixture.h"
#include "support/filesizelimit.h"
#include "support/locales.h"
#include "support/readonlyfolder.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <unistd.h>

namespace {

using OneProgramPerDataFolder = ProgramFixture;

// The program itself, started on the fixture's data folder; killed when the test ends.
class ProgramProcess {
public:
    explicit ProgramProcess(const QString &dataHome)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("KORTELO_AUTOMATION_DIR"), dataHome + QStringLiteral("/no-drawing-program"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(KORTELO_PROGRAM_EXE), QStringList{});
    }
    ~ProgramProcess()
    {
        process.kill();
        process.waitForFinished(5000);
    }
    QProcess process;
};

bool WaitFor(const std::function<bool()> &condition)
{
    for (int i = 0; i < 200 && !condition(); ++i)
        QThread::msleep(50);
    return condition();
}

} // namespace

TEST_F(OneProgramPerDataFolder, SecondCopyIsTurnedAwayUntilTheFirstIsGone)
{
    Install();
    ProgramProcess first(dir.path());
    ASSERT_TRUE(first.process.waitForStarted(5000));
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(DataFile("kortelo.lock")); }));

    // The second copy: one message of its own naming the folder and the first copy's process.
    EXPECT_EQ(LockDataFolder(), nullptr);
    EXPECT_EQ(dialogs->Texts(vcl::DialogKind::Error),
              QStringList{QStringLiteral("Kortelo is already running on the data folder %1 (process %2).\n"
                                         "Only one copy of the program may use a data folder at a time.")
                              .arg(dataFolder)
                              .arg(first.process.processId())});
    EXPECT_EQ(first.process.state(), QProcess::Running);

    // A copy that died leaves its lock behind; the next start takes it over.
    first.process.kill();
    ASSERT_TRUE(first.process.waitForFinished(5000));
    ASSERT_TRUE(QFile::exists(DataFile("kortelo.lock")));
    const auto lock = LockDataFolder();
    ASSERT_NE(lock, nullptr);
    EXPECT_TRUE(lock->IsLocked());
    EXPECT_EQ(dialogs->Texts().size(), 1);
}

// What a lock file holds decides nothing: an empty one (a crash between making and writing it),
// garbage, or one naming a live program of another folder never keeps the user out.
TEST_F(OneProgramPerDataFolder, ALockFileNoProgramHoldsIsTakenOverWhateverItSays)
{
    Install();
    QProcess other; // a live program that holds nothing here
    other.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    ASSERT_TRUE(other.waitForStarted(5000));
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"empty", {}},
        {"garbage", QByteArray("\x00\xff\x13garbage\n\n", 13)},
        {"a live program of another folder", QByteArray::number(other.processId()) + "\nkortelo\nanother-host\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile file(DataFile("kortelo.lock"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        {
            const auto lock = LockDataFolder();
            ASSERT_NE(lock, nullptr);
            EXPECT_TRUE(lock->IsLocked());
            EXPECT_EQ(lock->FilePid(), getpid());
            // Held now: a second start is turned away, naming this process.
            EXPECT_EQ(LockDataFolder(), nullptr);
        }
        EXPECT_EQ(dialogs->Texts(), QStringList{FormatMsg(msg::ErrDataFolderInUse, {dataFolder, qint64(getpid())})});
        dialogs->shown.clear();
    }
    other.kill();
    other.waitForFinished(5000);
}

// A folder where no lock can be made is not used: one message names the folder and the reason.
TEST_F(OneProgramPerDataFolder, AFolderWhereNoLockCanBeMadeRefusesTheStart)
{
    const testsupport::ScopedCLocale english(LC_MESSAGES, "C"); // the system's reasons read in English
    Install();
    const QString lockFile = DataFile("kortelo.lock");
    const struct {
        const char *what;
        std::function<std::shared_ptr<void>()> fault;
        QString reason;
    } cases[] = {
        {"full disk", [] { return std::make_shared<testsupport::FileSizeLimit>(0); }, "File too large"},
        {"a folder in the lock file's place",
         [&] {
             QDir().mkpath(lockFile);
             return std::shared_ptr<void>(nullptr, [&](void *) { QDir(lockFile).removeRecursively(); });
         },
         "Is a directory"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(lockFile);
        dialogs->shown.clear();
        {
            const auto fault = c.fault();
            EXPECT_EQ(LockDataFolder(), nullptr);
        }
        EXPECT_EQ(dialogs->Texts(),
                  QStringList{"Kortelo cannot start on the data folder " + dataFolder +
                              ": the folder cannot be locked against a second copy of the program.\n" + c.reason});
        // Nothing is held: the next start on a sound folder goes on.
        EXPECT_NE(LockDataFolder(), nullptr);
    }
}

// A read-only folder is refused with one message, whether a lock file an earlier run left is in
// it or not: the databases and the files the program saves could not be written there. Nothing
// in the folder changes.
TEST_F(OneProgramPerDataFolder, AReadOnlyFolderIsRefusedAlsoWhenItHoldsALockFile)
{
    Install();
    const QString lockFile = DataFile("kortelo.lock");
    for (const bool leftLock : {false, true}) {
        SCOPED_TRACE(leftLock ? "a lock file left" : "no lock file");
        QFile::remove(lockFile);
        if (leftLock) {
            QFile file(lockFile);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("4242\n");
        }
        const QStringList files = QDir(dataFolder).entryList(QDir::Files | QDir::Hidden);
        dialogs->shown.clear();
        QString reason;
        {
            const testsupport::ReadOnlyFolder readOnly(dataFolder);
            if (!readOnly.Closed())
                GTEST_SKIP() << "nothing keeps this user from making files in a folder";
            reason = readOnly.Reason();
            EXPECT_EQ(LockDataFolder(), nullptr);
        }
        EXPECT_EQ(dialogs->Texts(),
                  QStringList{"Kortelo cannot start on the data folder " + dataFolder +
                              ": the folder cannot be locked against a second copy of the program.\n" + reason});
        EXPECT_EQ(QDir(dataFolder).entryList(QDir::Files | QDir::Hidden), files);
        // Nothing is held: the next start on the folder, writable again, goes on.
        EXPECT_NE(LockDataFolder(), nullptr);
    }
}
