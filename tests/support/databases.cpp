/*
 * Locates database files under the build folder and hands tests writable copies, reporting
 * problems as test failures that still let a path come back.
 */
#include "support/databases.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace testsupport {

QString BuiltDatabase(const QString &fileName)
{
    // The untouched files this build made from the scripts.
    const QString path = QDir(qEnvironmentVariable("KORTELO_BUILD_DIR")).filePath(QStringLiteral("resources/db/") + fileName);
    if (!QFileInfo::exists(path))
        ADD_FAILURE() << "The build has not made " << path.toStdString();
    return path;
}

QString CopyBuiltDatabase(const QString &fileName, const QString &folder, const QString &copyName)
{
    const QString target = QDir(folder).filePath(copyName.isEmpty() ? fileName : copyName);
    // QFile::copy does not overwrite, so a copy left at this path has to go first.
    QFile::remove(target);
    if (!QFile::copy(BuiltDatabase(fileName), target))
        ADD_FAILURE() << "Cannot copy " << fileName.toStdString() << " to " << target.toStdString();
    // The copy takes over the source's permissions, so a read-only source would leave it
    // unwritable.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return target;
}

} // namespace testsupport
