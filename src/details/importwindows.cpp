/*
 * Keeps one non-owning pointer to the import's windows; the installer must keep that object alive.
 */
#include "details/importwindows.h"

#include <stdexcept>

namespace {
TImportWindows *installed = nullptr;
}

TImportWindows &ImportWindows()
{
    if (!installed)
        throw std::logic_error("No import windows are installed");
    return *installed;
}

void SetImportWindows(TImportWindows *windows) { installed = windows; }
