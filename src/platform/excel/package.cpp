// Packages read through minizip's file functions over one open file, and written with its own.
#include "platform/excel/package.h"

#include "platform/excel/excel.h"

#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace excel::ooxml {

namespace {

// minizip's file functions over the file the reader holds open: it neither opens nor closes it.
std::FILE *Stream(voidpf stream)
{
    return static_cast<std::FILE *>(stream);
}

zlib_filefunc64_def OverOpenFile(std::FILE *file)
{
    zlib_filefunc64_def functions{};
    // Hands back the file already open as minizip's stream. The name given to unzOpen2_64 opens
    // nothing, so a file put in its place meanwhile is not read.
    functions.zopen64_file = [](voidpf opaque, const void *, int) -> voidpf { return opaque; };
    functions.zread_file = [](voidpf, voidpf stream, void *buffer, uLong size) -> uLong {
        return uLong(std::fread(buffer, 1, size, Stream(stream)));
    };
    functions.zwrite_file = [](voidpf, voidpf, const void *, uLong) -> uLong { return 0; };
    functions.ztell64_file = [](voidpf, voidpf stream) -> ZPOS64_T { return ZPOS64_T(ftello(Stream(stream))); };
    functions.zseek64_file = [](voidpf, voidpf stream, ZPOS64_T offset, int origin) -> long {
        const int whence = origin == ZLIB_FILEFUNC_SEEK_SET   ? SEEK_SET
                           : origin == ZLIB_FILEFUNC_SEEK_CUR ? SEEK_CUR
                                                              : SEEK_END;
        return fseeko(Stream(stream), off_t(offset), whence);
    };
    // minizip also calls this when it finds no package in the file; closing the file here would
    // make the destructor close it twice.
    functions.zclose_file = [](voidpf, voidpf) -> int { return 0; };
    functions.zerror_file = [](voidpf, voidpf stream) -> int { return std::ferror(Stream(stream)); };
    functions.opaque = file;
    return functions;
}

bool operator==(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

// The change time counts too, because a program can set the modification time back while the
// system sets the change time itself.
bool FileStamp::operator==(const FileStamp &other) const
{
    return device == other.device && inode == other.inode && size == other.size && modified == other.modified &&
           changed == other.changed;
}

// ---- read ----

PackageReader::PackageReader(const QString &fileName) : fileName_(fileName)
{
    file_ = std::fopen(QFile::encodeName(fileName).constData(), "rb");
    if (!file_)
        throw ExcelError(QStringLiteral("Cannot open %1: %2").arg(fileName, QString::fromLocal8Bit(std::strerror(errno))));
    // Holds fewer than 8 bytes when the file is shorter: a file of 3 bytes leaves 3.
    head_.resize(8);
    head_.truncate(qsizetype(std::fread(head_.data(), 1, std::size_t(head_.size()), file_)));
    std::rewind(file_);
    zlib_filefunc64_def functions = OverOpenFile(file_);
    // Null when the file is no zip package. The constructor does not throw for that; Walk does, as
    // minizip answers a null handle with an error.
    zip_ = unzOpen2_64(QFile::encodeName(fileName).constData(), &functions);
}

PackageReader::~PackageReader()
{
    // Closed before the file, through which minizip still works.
    if (zip_)
        unzClose(zip_);
    std::fclose(file_);
}

FileStamp PackageReader::Stamp() const
{
    // Asks the open file, not its name, so the stamp describes the file being read even when the
    // name has come to mean another.
    struct stat status {};
    if (fstat(fileno(file_), &status) != 0)
        throw ExcelError(QStringLiteral("Cannot read %1: %2").arg(fileName_, QString::fromLocal8Bit(std::strerror(errno))));
    return FileStamp{status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

// Goes through the package's directory without unpacking anything; the position in each entry lets
// Open go straight to it later. minizip keeps one current entry, so `each` must not open another
// one: the walk would go on from there.
void PackageReader::Walk(const std::function<void(const PackageEntry &)> &each)
{
    int more = unzGoToFirstFile(zip_);
    for (; more == UNZ_OK; more = unzGoToNextFile(zip_)) {
        char name[MaxTemplatePartName + 1];
        unz_file_info64 info;
        PackageEntry entry;
        // Breaking off leaves `more` at UNZ_OK, which the test after the loop takes for damage
        // like any other early end.
        if (unzGetCurrentFileInfo64(zip_, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
            unzGetFilePos64(zip_, &entry.position) != UNZ_OK)
            break;
        // (minizip ends the name with a zero only when the room holds it)
        entry.name = QString::fromUtf8(name, qsizetype(std::min<quint64>(info.size_filename, MaxTemplatePartName)));
        // A name of 1,500 bytes arrives as its first 1,023 with this set, so a cut name can be
        // told from a whole one.
        entry.nameTooLong = info.size_filename > quint64(MaxTemplatePartName);
        entry.size = info.uncompressed_size;
        entry.encrypted = (info.flag & 1) != 0;
        each(entry);
    }
    if (more != UNZ_END_OF_LIST_OF_FILE)
        throw PackageDamage{QString(), QStringLiteral("its list of parts cannot be read")};
}

void PackageReader::Open(const PackageEntry &entry)
{
    part_ = entry.name;
    if (entry.encrypted)
        Damaged(QStringLiteral("its part %1 is encrypted").arg(part_));
    if (unzGoToFilePos64(zip_, &entry.position) != UNZ_OK || unzOpenCurrentFile(zip_) != UNZ_OK)
        Damaged(QStringLiteral("its part %1 cannot be unpacked").arg(part_));
    expected_ = entry.size;
    read_ = 0;
}

// Returns the next piece, and an empty one once at the end, where the size and check sum are
// tested. With a size of 65,536, a part of 100,000 bytes gives 65,536, then 34,464, then nothing.
// The empty piece closes the part, so another call without Open throws; `size` must be above 0, or
// the part seems to end early.
QByteArray PackageReader::Read(int size)
{
    QByteArray piece(size, Qt::Uninitialized);
    const int read = unzReadCurrentFile(zip_, piece.data(), unsigned(size));
    // (closing checks the check sum only of a part read to the size the directory gives)
    if (read < 0 || (read == 0 && (read_ != expected_ || unzCloseCurrentFile(zip_) != UNZ_OK)))
        Damaged(QStringLiteral("its part %1 does not unpack whole").arg(part_));
    read_ += quint64(read);
    piece.truncate(read);
    return piece;
}

void PackageReader::Damaged(const QString &reason) const
{
    throw PackageDamage{part_, reason};
}

// ---- written ----

PackageWriter::PackageWriter(const QString &fileName)
    : fileName_(fileName), zip_(zipOpen(QFile::encodeName(fileName).constData(), APPEND_STATUS_CREATE))
{
    if (!zip_)
        throw WriteError(fileName, Reason(errno));
    const QDateTime now = QDateTime::currentDateTime();
    info_.tmz_date.tm_year = uInt(now.date().year());
    // QDate counts months from 1, minizip from 0: December is 12 there and 11 here.
    info_.tmz_date.tm_mon = uInt(now.date().month() - 1);
    info_.tmz_date.tm_mday = uInt(now.date().day());
    info_.tmz_date.tm_hour = uInt(now.time().hour());
    info_.tmz_date.tm_min = uInt(now.time().minute());
    info_.tmz_date.tm_sec = uInt(now.time().second());
}

PackageWriter::~PackageWriter()
{
    // Still set only when Close was not reached, as after an exception; the unfinished file is
    // then removed.
    if (zip_) {
        zipClose(zip_, nullptr);
        QFile::remove(fileName_);
    }
}

void PackageWriter::Begin(const QString &part)
{
    // Cleared before each call to minizip, since a successful call need not reset errno and an
    // older error would be reported as the reason. A part is written as Begin, its Writes, then
    // End.
    errno = 0;
    Check(zipOpenNewFileInZip(zip_, part.toUtf8().constData(), &info_, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION) == ZIP_OK);
}

void PackageWriter::Write(QByteArrayView bytes)
{
    errno = 0;
    // Success may only mean that the bytes were buffered, so a full disk can first show in End or
    // Close, which check as well.
    Check(zipWriteInFileInZip(zip_, bytes.data(), unsigned(bytes.size())) == ZIP_OK);
}

void PackageWriter::End()
{
    errno = 0;
    Check(zipCloseFileInZip(zip_) == ZIP_OK);
}

void PackageWriter::Close()
{
    errno = 0;
    const bool closed = zipClose(zip_, nullptr) == ZIP_OK;
    // Taken before the file is removed, which could change errno.
    KeepReason(closed);
    // zipClose frees the handle even when it fails, so the destructor must not close it again.
    zip_ = nullptr;
    if (!closed)
        QFile::remove(fileName_);
    Check(closed);
}

// The system's reason of the first failure: minizip leaves errno set by the write that failed.
void PackageWriter::KeepReason(bool ok)
{
    if (!ok && systemError_ == 0)
        systemError_ = errno;
}

QString PackageWriter::Reason(int systemError)
{
    // Zero means that minizip failed without a system error, so there is only a general text to
    // give.
    return systemError != 0 ? QString::fromLocal8Bit(std::strerror(systemError))
                            : QStringLiteral("the package cannot be written");
}

void PackageWriter::Check(bool ok)
{
    KeepReason(ok);
    if (!ok)
        throw WriteError(fileName_, Reason(systemError_));
}

} // namespace excel::ooxml
