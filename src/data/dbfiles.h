#pragma once
// The two database files: the user's own copies in the data folder, which the program opens, and
// the untouched originals shipped beside the program, which it only ever copies. A build or a
// reinstall replaces the originals and never touches the user's orders.
#include <QString>

// Where a database file is unless kd.ini [path] names another: the data folder + its name.
QString DefaultDbPath(const QString &fileName);
// The shipped original of a database file: the program's folder + its name.
QString OriginalDbPath(const QString &fileName);
// When `path` is the data folder's own copy of the file and nothing is there yet (the first
// start, or the user removed it), copies the original there, open to the user only. A missing
// original or a failed copy leaves the path missing; the caller asks for the file then. Returns
// why the copy failed (a message naming the original and the system's reason), else empty text.
QString ProvideDefaultDatabase(const QString &path, const QString &fileName);
