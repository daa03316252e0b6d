#include "data/dbfiles.h"
#include "platform/win/paths.h"
#include "settings/language.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>

QString DefaultDbPath(const QString &fileName)
{
    return win::DataFolder() + fileName;
}

QString OriginalDbPath(const QString &fileName)
{
    return win::ExtractFilePath(ProgramFileName()) + fileName;
}

void ProvideDefaultDatabase(const QString &path, const QString &fileName)
{
    if (QDir::cleanPath(path) != QDir::cleanPath(DefaultDbPath(fileName)) || QFileInfo::exists(path))
        return;
    const QString original = OriginalDbPath(fileName);
    if (!win::FileExists(original))
        return;
    // The copy is made under a name of its own and renamed when whole, so a copy cut short is
    // never taken for the database.
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    if (!QFile::copy(original, part))
        return;
    QFile::setPermissions(part, QFile::ReadOwner | QFile::WriteOwner);
    if (!QFile::rename(part, path))
        QFile::remove(part);
}
