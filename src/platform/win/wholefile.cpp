#include "platform/win/wholefile.h"

#include "platform/win/sysutils.h"

#include <QDir>

namespace win {

namespace {
// Bytes kept before they go to the disk: a line-by-line writer makes few calls to the system.
constexpr qsizetype kChunkBytes = 64 * 1024;
} // namespace

WholeFileWriter::WholeFileWriter(const QString &fileName) : file_(fileName)
{
    // Unbuffered, with a buffer of our own: every write the disk refuses is seen, none is left
    // for a last flush whose failure the save file overlooks.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        Fail(file_.errorString());
}

void WholeFileWriter::Write(const QByteArray &bytes)
{
    pending_ += bytes;
    if (pending_.size() >= kChunkBytes)
        WritePending();
}

void WholeFileWriter::WritePending()
{
    // A write cut short says nothing; the next one, for the rest, fails with the reason.
    for (qsizetype done = 0; done < pending_.size();) {
        const qint64 written = file_.write(pending_.constData() + done, pending_.size() - done);
        if (written <= 0 || file_.error() != QFileDevice::NoError)
            Fail(file_.errorString());
        done += written;
    }
    pending_.clear();
}

void WholeFileWriter::Commit()
{
    WritePending();
    if (!file_.commit())
        Fail(file_.errorString());
}

void WholeFileWriter::Fail(const QString &reason)
{
    file_.cancelWriting();
    throw FileError(QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(file_.fileName()), reason),
                    reason);
}

void WriteWholeFile(const QString &fileName, const QByteArray &bytes)
{
    WholeFileWriter file(fileName);
    file.Write(bytes);
    file.Commit();
}

} // namespace win
