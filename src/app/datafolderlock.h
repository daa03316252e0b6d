#pragma once
// One running program per data folder. Two copies on one folder would each store an article's
// details over rows the other does not know of; the second copy is turned away at start.
#include <QLockFile>
#include <memory>

// The lock of the data folder, held until it is freed at the program's end; null when another
// running copy holds it (the user has been told). A lock left by a copy that died is taken over.
// A folder where no lock can be made (read-only) is not guarded: the program runs as before.
std::unique_ptr<QLockFile> LockDataFolder();
