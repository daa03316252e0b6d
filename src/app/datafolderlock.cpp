#include "app/datafolderlock.h"

#include "platform/vcl/dialogs.h"
#include "platform/win/paths.h"
#include "platform/win/sysutils.h"
#include "platform/win/unnamedfile.h"
#include "settings/language.h"
#include "settings/messages.h"
#include "settings/settings.h"

#include <QThread>

namespace {

// The other copy writes its process id right after it took the lock; a start that meets the
// lock in between waits a moment for it.
qint64 HolderPid(const win::ProcessLock &lock)
{
    qint64 pid = lock.FilePid();
    for (int i = 0; pid == 0 && i < 20; ++i) {
        QThread::msleep(50);
        pid = lock.FilePid();
    }
    return pid;
}

// Why the folder takes no new file (the databases' journals and every file the program replaces
// are new files there), empty when it takes them.
QString RefusesNewFiles(const QString &folder)
{
    try {
        const win::UnnamedFile probe(folder + QStringLiteral("kortelo.lock"));
    } catch (const win::FileError &error) {
        return error.Reason();
    }
    return QString();
}

} // namespace

std::unique_ptr<win::ProcessLock> LockDataFolder()
{
    const QString folder = win::DataFolder();
    auto lock = std::make_unique<win::ProcessLock>(folder + QStringLiteral("kortelo.lock"));
    const win::ProcessLock::Result result = lock->TryLock();
    // A lock file left by an earlier run locks in a folder that has become read-only since: such
    // a folder is refused as one where no lock file can be made.
    const QString refusal = result == win::ProcessLock::Result::Locked ? RefusesNewFiles(folder) : lock->ErrorString();
    if (result == win::ProcessLock::Result::Locked && refusal.isEmpty())
        return lock;
    // The refusal comes in the user's language.
    Settings.DataPath = folder;
    LoadLanguageSetting();
    SwitchLanguage(Settings.Inter.Language);
    if (result == win::ProcessLock::Result::HeldByOther)
        vcl::ShowError(FormatMsg(msg::ErrDataFolderInUse, {folder, HolderPid(*lock)}));
    else
        vcl::ShowError(FormatMsg(msg::ErrDataFolderLock, {folder, refusal}));
    return nullptr;
}
