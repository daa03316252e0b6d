#pragma once
// The database files the build makes from resources/db/*.sql, for tests that need real files.
#include <QString>

namespace testsupport {

// Full path of a built database file ("kortelo_base.mdb", "faces.mdb"); fails the test when the
// build has not made it.
QString BuiltDatabase(const QString &fileName);

// Copies a built database file into the folder (as fileName, or as copyName when given) and
// returns the copy's full path.
QString CopyBuiltDatabase(const QString &fileName, const QString &folder, const QString &copyName = {});

} // namespace testsupport
