#include "app/datafolderlock.h"

#include "platform/vcl/dialogs.h"
#include "platform/win/paths.h"
#include "settings/language.h"
#include "settings/messages.h"
#include "settings/settings.h"

std::unique_ptr<QLockFile> LockDataFolder()
{
    const QString folder = win::DataFolder();
    auto lock = std::make_unique<QLockFile>(folder + QStringLiteral("kortelo.lock"));
    // Only a lock whose process is gone is stale; a long run keeps its lock however old.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        return lock;
    if (lock->error() != QLockFile::LockFailedError)
        return lock; // nothing to guard with; the folder's own failures show later
    qint64 pid = 0;
    QString host, application;
    lock->getLockInfo(&pid, &host, &application);
    // The refusal comes in the user's language.
    Settings.DataPath = folder;
    LoadLanguageSetting();
    SwitchLanguage(Settings.Inter.Language);
    vcl::ShowError(FormatMsg(msg::ErrDataFolderInUse, {folder, pid}));
    return nullptr;
}
