#pragma once
// Dynamic libraries the user names: loaded by absolute path only, so the loader's search path
// never decides which file runs.
#include <QString>

namespace win {

using HMODULE = void *;

// Loads the library at an absolute path; nullptr when it cannot be loaded. A relative path
// throws std::invalid_argument: the caller resolves it first.
HMODULE LoadLibrary(const QString &absolutePath);
// The address of an exported symbol; nullptr when the library has none of that name.
void *GetProcAddress(HMODULE library, const char *name);
// Unloads a library LoadLibrary gave; nullptr is ignored.
void FreeLibrary(HMODULE library);

// Frees the library when the scope ends, whatever way it ends.
class LibraryHandle {
public:
    explicit LibraryHandle(HMODULE library) : library_(library) {}
    ~LibraryHandle() { FreeLibrary(library_); }
    LibraryHandle(const LibraryHandle &) = delete;
    LibraryHandle &operator=(const LibraryHandle &) = delete;
    HMODULE get() const { return library_; }

private:
    HMODULE library_;
};

} // namespace win
