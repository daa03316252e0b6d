#include "platform/win/dynlib.h"

#include <QDir>
#include <QFile>
#include <dlfcn.h>
#include <stdexcept>

namespace win {

namespace {
QString lastError;
}

HMODULE LoadLibrary(const QString &absolutePath)
{
    if (!QDir::isAbsolutePath(absolutePath))
        throw std::invalid_argument("LoadLibrary needs an absolute path: " + absolutePath.toStdString());
    dlerror();
    HMODULE library = dlopen(QFile::encodeName(absolutePath).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char *error = dlerror();
        lastError = error ? QString::fromLocal8Bit(error) : QString();
    }
    return library;
}

void *GetProcAddress(HMODULE library, const char *name)
{
    if (!library)
        throw std::invalid_argument("GetProcAddress without a library");
    dlerror();
    void *address = dlsym(library, name);
    const char *error = dlerror();
    if (error) {
        lastError = QString::fromLocal8Bit(error);
        return nullptr;
    }
    return address;
}

void FreeLibrary(HMODULE library)
{
    if (library)
        dlclose(library);
}

QString LastLibraryError()
{
    return lastError;
}

} // namespace win
