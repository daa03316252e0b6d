#pragma once
// A file system as FAT or NTFS through FUSE has it, for the life of the object: without unnamed
// files (O_TMPFILE refused with EOPNOTSUPP) and where setting a file's permissions fails with
// `modeError` (0: it works), that cannot refuse to replace a file in one rename (EINVAL, as
// many FUSE file systems answer) when `renameNewRefused`, and without hard links (EPERM, as FAT
// answers) unless `hardLinks`.
#include "platform/win/unnamedfile.h"

#include <cerrno>

namespace testsupport {

class ScopedFileSystem : public win::UnnamedFileCalls {
public:
    ScopedFileSystem(bool unnamedFiles, int modeError, bool renameNewRefused = false, bool hardLinks = true)
        : unnamedFiles_(unnamedFiles), modeError_(modeError), renameNewRefused_(renameNewRefused), hardLinks_(hardLinks)
    {
        win::SetUnnamedFileCalls(this);
    }
    ~ScopedFileSystem() override { win::SetUnnamedFileCalls(nullptr); }
    ScopedFileSystem(const ScopedFileSystem &) = delete;
    ScopedFileSystem &operator=(const ScopedFileSystem &) = delete;

    int OpenUnnamed(const QByteArray &folder, int flags) override
    {
        if (unnamedFiles_)
            return UnnamedFileCalls::OpenUnnamed(folder, flags);
        errno = EOPNOTSUPP;
        return -1;
    }
    int ChangeMode(int fd, unsigned mode) override
    {
        if (modeError_ == 0)
            return UnnamedFileCalls::ChangeMode(fd, mode);
        errno = modeError_;
        return -1;
    }

    int RenameNew(const QByteArray &from, const QByteArray &to) override
    {
        if (!renameNewRefused_)
            return UnnamedFileCalls::RenameNew(from, to);
        errno = EINVAL;
        return -1;
    }

    int Link(const QByteArray &from, const QByteArray &to) override
    {
        if (hardLinks_)
            return UnnamedFileCalls::Link(from, to);
        errno = EPERM;
        return -1;
    }

private:
    bool unnamedFiles_;
    int modeError_;
    bool renameNewRefused_;
    bool hardLinks_;
};

} // namespace testsupport
