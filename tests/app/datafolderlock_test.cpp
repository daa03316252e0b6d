#include "app/datafolderlock.h"
#include "programfixture.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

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
    const std::unique_ptr<QLockFile> lock = LockDataFolder();
    ASSERT_NE(lock, nullptr);
    EXPECT_TRUE(lock->isLocked());
    EXPECT_EQ(dialogs->Texts().size(), 1);
}
