/*
 * Works out the folders the program uses and takes file names apart as plain text with "/" as
 * separator. The application data identifiers all lead through DataHome to one per-user folder, on
 * which DataFolder builds. MatchFileCase makes up for file systems that tell upper from lower
 * case, using the two Extract functions to split and rejoin the name.
 */
#include "platform/win/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace win {

namespace {

QString DataHome()
{
    // A relative $XDG_DATA_HOME is invalid and ignored, as the base directory rules say.
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    const QString home = QDir::homePath();
    if (home.isEmpty())
        return QString();
    return QDir::cleanPath(home + QStringLiteral("/.local/share"));
}

} // namespace

QString GetSpecialFolderPath(int folder)
{
    switch (folder) {
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA:
    case CSIDL_COMMON_APPDATA: {
        const QString path = DataHome();
        // mkpath also succeeds when the folder is already there, so empty text means that it could
        // not be made or that no home is known.
        if (path.isEmpty() || !QDir().mkpath(path))
            return QString();
        return path;
    }
    default:
        return QString();
    }
}

QString DataFolder()
{
    const QString folder = GetSpecialFolderPath(CSIDL_COMMON_APPDATA) + QStringLiteral("/kortelo/");
    QDir().mkpath(folder);
    return folder;
}

QString ProgramFolder()
{
    return IncludeTrailingPathDelimiter(QCoreApplication::applicationDirPath());
}

QString DocumentsFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return IncludeTrailingPathDelimiter(folder);
}

QString IncludeTrailingPathDelimiter(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

// "/a/b.ini" gives "/a/", and a bare "b.ini" gives empty text.
QString ExtractFilePath(const QString &fileName)
{
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : fileName.left(slash + 1);
}

QString ExtractFileName(const QString &fileName)
{
    // Without a slash lastIndexOf gives -1, so the cut starts at 0 and the whole name is returned.
    return fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
}

bool FileExists(const QString &fileName)
{
    const QFileInfo info(fileName);
    return !fileName.isEmpty() && info.exists() && !info.isDir();
}

// Only the last part of the path is matched loosely; the folders must be spelled exactly. The
// folder text is put back as given, so a relative name stays relative.
QString MatchFileCase(const QString &fileName)
{
    if (fileName.isEmpty() || QFileInfo::exists(fileName))
        return fileName;
    const QString folder = ExtractFilePath(fileName);
    const QString name = ExtractFileName(fileName);
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    for (const QString &entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return folder + entry;
    }
    return fileName;
}

} // namespace win
