#pragma once
// Zip packages read and written a part at a time with minizip: the workbooks read back, the
// templates and the workbooks copied from them.
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <sys/types.h>
#include <unzip.h>
#include <vector>
#include <zip.h>

namespace excel::ooxml {

// A part of a package that does not unpack (damaged, encrypted, its directory unreadable), or a
// package that is none: what is wrong, naming the part when one is to blame.
struct PackageDamage {
    QString part, reason;
};

// A file as the system knows it: the same stamp, the same bytes.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{}, changed{};
    bool operator==(const FileStamp &other) const;
};

struct PackageEntry {
    QString name;            // as the package writes it, in UTF-8 (its first bytes when too long)
    bool nameTooLong = false; // longer than MaxTemplatePartName bytes
    quint64 size = 0;        // unpacked, as the directory gives it
    bool encrypted = false;
    unz64_file_pos position{};
};

// A package read through one open file, so that every part comes from the file whose stamp was
// taken, whatever happens to its name meanwhile. Each part is checked as it is read to its end:
// its check sum, and its size against the directory's.
class PackageReader {
public:
    // Throws ExcelError when the file cannot be opened.
    explicit PackageReader(const QString &fileName);
    PackageReader(const PackageReader &) = delete;
    PackageReader &operator=(const PackageReader &) = delete;
    ~PackageReader();

    // The file's first bytes, read before it is taken as a package.
    const QByteArray &Head() const { return head_; }
    // Whether the file reads as a zip package.
    bool IsPackage() const { return zip_ != nullptr; }
    FileStamp Stamp() const;

    // Gives each entry of the directory in order to `each`, which may throw; PackageDamage when
    // the directory cannot be read.
    void Walk(const std::function<void(const PackageEntry &)> &each);
    // Opens the entry: the next Read gives its first piece. PackageDamage when it cannot be.
    void Open(const PackageEntry &entry);
    // The next piece of the open part, of at most `size` bytes; empty at its end, where its check
    // sum and its size are checked (PackageDamage).
    QByteArray Read(int size);

private:
    [[noreturn]] void Damaged(const QString &reason) const;

    QString fileName_;
    std::FILE *file_ = nullptr;
    QByteArray head_;
    unzFile zip_ = nullptr;
    QString part_; // open
    quint64 expected_ = 0, read_ = 0;
};

// A workbook written a part at a time, each part compressed as its bytes come (Begin, Write,
// End). A package that is not closed whole is removed. Failures throw WriteError with the
// system's reason.
class PackageWriter {
public:
    explicit PackageWriter(const QString &fileName);
    ~PackageWriter();
    PackageWriter(const PackageWriter &) = delete;
    PackageWriter &operator=(const PackageWriter &) = delete;

    void Begin(const QString &part);
    void Write(QByteArrayView bytes);
    void End();
    void Close();

private:
    void KeepReason(bool ok);
    static QString Reason(int systemError);
    void Check(bool ok);

    QString fileName_;
    zipFile zip_;
    zip_fileinfo info_{};
    int systemError_ = 0;
};

} // namespace excel::ooxml
