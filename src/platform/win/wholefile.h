#pragma once
// A file replaced whole. The new contents go into a temporary file beside it, which takes the
// file's place only when every byte of it was written; after any failure, and when Commit is
// never reached, the old file stays as it was. A full disk never leaves an empty or cut file.
#include <QSaveFile>
#include <QString>

namespace win {

class WholeFileWriter {
public:
    // Throws FileError when the temporary file cannot be made (read-only or missing folder).
    explicit WholeFileWriter(const QString &fileName);
    WholeFileWriter(const WholeFileWriter &) = delete;
    WholeFileWriter &operator=(const WholeFileWriter &) = delete;

    // Throws FileError when the bytes cannot all be written (a full disk), now or at Commit.
    void Write(const QByteArray &bytes);
    // Puts the file in place; throws FileError, and keeps the old file, when it cannot.
    void Commit();
    QString FileName() const { return file_.fileName(); }

private:
    void WritePending();
    [[noreturn]] void Fail(const QString &reason);

    QSaveFile file_;
    QByteArray pending_;
};

// Replaces the file with `bytes` whole, or throws FileError and leaves it as it was. The error
// names the file and the system's reason.
void WriteWholeFile(const QString &fileName, const QByteArray &bytes);

} // namespace win
