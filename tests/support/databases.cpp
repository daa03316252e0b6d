#include "support/databases.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace testsupport {

QString BuiltDatabase(const QString &fileName)
{
    // ctest passes the build folder; a test started by hand finds it from its own place
    // (build/tests/<folder>/...).
    QString build = qEnvironmentVariable("KORTELO_BUILD_DIR");
    QString path = QDir(build).filePath(QStringLiteral("src/app/") + fileName);
    if (build.isEmpty() || !QFileInfo::exists(path)) {
        QDir dir(QCoreApplication::applicationDirPath());
        while (!dir.isRoot() && !QFileInfo::exists(dir.filePath(QStringLiteral("src/app/") + fileName)))
            dir.cdUp();
        path = dir.filePath(QStringLiteral("src/app/") + fileName);
    }
    if (!QFileInfo::exists(path))
        ADD_FAILURE() << "The build has not made " << fileName.toStdString();
    return path;
}

QString CopyBuiltDatabase(const QString &fileName, const QString &folder, const QString &copyName)
{
    const QString target = QDir(folder).filePath(copyName.isEmpty() ? fileName : copyName);
    QFile::remove(target);
    if (!QFile::copy(BuiltDatabase(fileName), target))
        ADD_FAILURE() << "Cannot copy " << fileName.toStdString() << " to " << target.toStdString();
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return target;
}

} // namespace testsupport
