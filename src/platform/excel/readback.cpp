// Workbooks read back a piece at a time with minizip, each XML part through a streamed reader, so
// that the check costs memory by the piece whatever the workbook's size.
#include "platform/excel/readback.h"

#include <QFile>
#include <QXmlStreamReader>

#include <memory>
#include <unzip.h>

namespace excel {

namespace {

constexpr int PieceSize = 64 * 1024;

// The part open in `zip` read to its end: what is wrong with it, or nothing.
QString DamageOfPart(unzFile zip, const QString &part)
{
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return QStringLiteral("its part %1 cannot be unpacked").arg(part);
    const bool xml = part.endsWith(QLatin1String(".xml")) || part.endsWith(QLatin1String(".rels"));
    QXmlStreamReader reader;
    reader.setNamespaceProcessing(false);
    QByteArray piece(PieceSize, Qt::Uninitialized);
    int read = 0;
    while ((read = unzReadCurrentFile(zip, piece.data(), PieceSize)) > 0 && xml) {
        reader.addData(QByteArray(piece.constData(), read));
        while (!reader.atEnd())
            reader.readNext();
        if (reader.hasError() && reader.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            break;
    }
    while (read > 0) // the rest of a part that is no XML
        read = unzReadCurrentFile(zip, piece.data(), PieceSize);
    // (closing checks the check sum of a part read to its end)
    if (read < 0 || unzCloseCurrentFile(zip) != UNZ_OK)
        return QStringLiteral("its part %1 does not unpack whole").arg(part);
    if (!xml || reader.tokenType() == QXmlStreamReader::EndDocument)
        return QString();
    if (reader.hasError() && reader.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        return QStringLiteral("its part %1 is not well-formed XML: %2").arg(part, reader.errorString());
    return QStringLiteral("its part %1 is cut short").arg(part);
}

} // namespace

QString DamageOf(const QString &fileName)
{
    const std::unique_ptr<void, int (*)(unzFile)> zip(unzOpen64(QFile::encodeName(fileName).constData()), unzClose);
    if (!zip)
        return QStringLiteral("it cannot be read as a workbook");
    int more = unzGoToFirstFile(zip.get());
    for (; more == UNZ_OK; more = unzGoToNextFile(zip.get())) {
        char name[1024];
        if (unzGetCurrentFileInfo64(zip.get(), nullptr, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        name[sizeof name - 1] = '\0';
        const QString damage = DamageOfPart(zip.get(), QString::fromUtf8(name));
        if (!damage.isEmpty())
            return damage;
    }
    return more == UNZ_END_OF_LIST_OF_FILE ? QString() : QStringLiteral("its list of parts cannot be read");
}

} // namespace excel
