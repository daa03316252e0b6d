/*
 * Builds the paths of a database file and, when the user's copy is missing, makes it from the
 * shipped original. ProvideDefaultDatabase relies on both path functions. Its empty result means a
 * finished copy as well as nothing to copy, so a caller has to look for the file itself.
 */
#include "data/dbfiles.h"
#include "platform/win/paths.h"
#include "platform/win/sysutils.h"
#include "platform/win/wholefile.h"
#include "settings/language.h"
#include "settings/messages.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
constexpr qint64 kCopyBlock = 1024 * 1024;
} // namespace

QString DefaultDbPath(const QString &fileName)
{
    return win::DataFolder() + fileName;
}

QString OriginalDbPath(const QString &fileName)
{
    return win::ExtractFilePath(ProgramFileName()) + fileName;
}

QString ProvideDefaultDatabase(const QString &path, const QString &fileName)
{
    if (QDir::cleanPath(path) != QDir::cleanPath(DefaultDbPath(fileName)) || QFileInfo::exists(path))
        return QString();
    const QString original = OriginalDbPath(fileName);
    if (!win::FileExists(original))
        return QString();
    // Written whole or not at all, so a copy cut short is never taken for the database.
    QFile source(original);
    try {
        if (!source.open(QIODevice::ReadOnly))
            throw win::FileError(source.errorString());
        win::WholeFileWriter copy(path);
        for (QByteArray block; !(block = source.read(kCopyBlock)).isEmpty();)
            copy.Write(block);
        // An empty block ends the loop at the end of the file and on a read error alike, so the
        // error has to be checked before Commit makes the copy final.
        if (source.error() != QFileDevice::NoError)
            throw win::FileError(source.errorString());
        copy.Commit();
    } catch (const win::FileError &error) {
        return FormatMsg(msg::ErrDefaultDbCopy, {original, error.Reason()});
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return QString();
}
