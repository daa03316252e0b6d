#pragma once
// One running program per data folder. Two copies on one folder would each store an article's
// details over rows the other does not know of; the second copy is turned away at start.
#include "platform/win/processlock.h"

#include <memory>

// The lock of the data folder (kortelo.lock), held until it is freed at the program's end; the
// operating system frees it with the process, so a copy that died never keeps the folder. Null,
// after a message, when another running copy holds it, or when no lock can be made there (a
// read-only or full folder) or the folder takes no new file (read-only with a lock file left in
// it): a folder that cannot be guarded or written is not used.
std::unique_ptr<win::ProcessLock> LockDataFolder();
