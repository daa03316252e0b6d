/*
 * Wraps the C library's dynamic loader, refusing relative paths and lookups without a library by
 * an exception.
 */
#include "platform/win/dynlib.h"

#include <QDir>
#include <QFile>
#include <dlfcn.h>
#include <stdexcept>

namespace win {

HMODULE LoadLibrary(const QString &absolutePath)
{
    if (!QDir::isAbsolutePath(absolutePath))
        throw std::invalid_argument("LoadLibrary needs an absolute path: " + absolutePath.toStdString());
    dlerror();
    return dlopen(QFile::encodeName(absolutePath).constData(), RTLD_NOW | RTLD_LOCAL);
}

void *GetProcAddress(HMODULE library, const char *name)
{
    if (!library)
        throw std::invalid_argument("GetProcAddress without a library");
    // A symbol's address may itself be null, so dlerror decides, and an older error must be
    // cleared first.
    dlerror();
    void *address = dlsym(library, name);
    return dlerror() ? nullptr : address;
}

void FreeLibrary(HMODULE library)
{
    if (library)
        dlclose(library);
}

} // namespace win
