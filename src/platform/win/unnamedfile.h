#pragma once
// A new file that has no name until it is put in place. It is made without a name in the folder
// of the name it will take (O_TMPFILE), so a process that ends before Commit, killed too, leaves
// nothing behind. Commit links it in under a passing name and renames that over the file, which
// is so replaced in one step. On a file system without unnamed files (FAT, some network shares)
// the file has the passing name from the start and is removed again unless committed. Passing
// names carry this program's name, the host and the process id; the ones a process that has ended
// left behind (killed before its commit) are removed when the next file is made in their folder.
#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace win {

// The calls in which file systems differ, for tests to stand in for one without unnamed files or
// permissions. Each answers as the system call does: -1 and errno on failure.
class UnnamedFileCalls {
public:
    virtual ~UnnamedFileCalls() = default;
    // open() of the folder with O_TMPFILE added to the flags.
    virtual int OpenUnnamed(const QByteArray &folder, int flags);
    virtual int ChangeMode(int fd, unsigned mode); // fchmod()
    // renameat2() with RENAME_NOREPLACE.
    virtual int RenameNew(const QByteArray &from, const QByteArray &to);
    virtual int Link(const QByteArray &from, const QByteArray &to); // link()
};

// Replaces the calls for the rest of the run (tests); nullptr restores the system's.
void SetUnnamedFileCalls(UnnamedFileCalls *calls);

class UnnamedFile {
public:
    // Throws FileError naming the file and the system's reason when its folder takes no new file.
    explicit UnnamedFile(QString fileName);
    ~UnnamedFile(); // drops the file unless it was committed
    UnnamedFile(const UnnamedFile &) = delete;
    UnnamedFile &operator=(const UnnamedFile &) = delete;

    // A path that opens this very file while this object holds it, for code that opens files by
    // name only.
    QString OpenPath() const;
    // Throws FileError when the bytes cannot all be written (a full disk).
    void Write(const QByteArray &bytes);
    // A file system that keeps no permissions (FAT, NTFS through FUSE) refuses them with ENOSYS,
    // EPERM or EOPNOTSUPP: the file then keeps those it has. Any other failure throws FileError.
    void SetPermissions(QFileDevice::Permissions permissions);
    // Puts the file in place of the file named; throws FileError, and leaves the old file, when
    // it cannot.
    void Commit();
    // Gives the file a name in its folder only when no file has that name (never over one): false,
    // and the file still without a name, when one has. Throws FileError naming it when it cannot.
    bool CommitNew(const QString &fileName);
    const QString &FileName() const { return fileName_; }

private:
    [[noreturn]] void Fail(int error) const;
    void Drop();

    QString fileName_;
    QString passingName_; // only on a file system without unnamed files
    int fd_ = -1;
};

} // namespace win
