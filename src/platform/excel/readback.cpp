// Workbooks read back a piece at a time with minizip, each XML part through libxml2's push parser
// without a tree (Qt's stream reader takes four times as long), so that the check costs memory by
// the piece and little time whatever the workbook's size.
#include "platform/excel/readback.h"

#include <QFile>

#include <libxml/parser.h>
#include <memory>
#include <new>
#include <unzip.h>

namespace excel {

namespace {

constexpr int PieceSize = 64 * 1024;

// Tells whether bytes are well-formed XML, and nothing else: no tree, no entity, no message on
// the terminal.
class XmlCheck {
public:
    XmlCheck() : parser_(xmlCreatePushParserCtxt(&Silent(), nullptr, nullptr, 0, nullptr), xmlFreeParserCtxt)
    {
        if (!parser_)
            throw std::bad_alloc();
        xmlCtxtUseOptions(parser_.get(), XML_PARSE_NONET);
    }
    // False once the bytes so far cannot begin a well-formed document.
    bool Add(const char *bytes, int size) { return xmlParseChunk(parser_.get(), bytes, size, 0) == 0; }
    // False when the document is not whole.
    bool End() { return xmlParseChunk(parser_.get(), nullptr, 0, 1) == 0; }
    QString Error() const
    {
        const xmlError *error = xmlCtxtGetLastError(parser_.get());
        return error && error->message ? QString::fromUtf8(error->message).trimmed() : QString();
    }

private:
    static xmlSAXHandler &Silent()
    {
        static xmlSAXHandler handler = [] {
            xmlSAXHandler none{};
            none.initialized = XML_SAX2_MAGIC;
            none.serror = [](void *, xmlErrorPtr) {};
            return none;
        }();
        return handler;
    }

    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> parser_;
};

// The part open in `zip` read to its end: what is wrong with it, or nothing.
QString DamageOfPart(unzFile zip, const QString &part)
{
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return QStringLiteral("its part %1 cannot be unpacked").arg(part);
    std::unique_ptr<XmlCheck> xml;
    if (part.endsWith(QLatin1String(".xml")) || part.endsWith(QLatin1String(".rels")))
        xml = std::make_unique<XmlCheck>();
    bool wellFormed = true;
    QByteArray piece(PieceSize, Qt::Uninitialized);
    int read = 0;
    while ((read = unzReadCurrentFile(zip, piece.data(), PieceSize)) > 0)
        wellFormed = wellFormed && (!xml || xml->Add(piece.constData(), read));
    // (closing checks the check sum of a part read to its end)
    if (read < 0 || unzCloseCurrentFile(zip) != UNZ_OK)
        return QStringLiteral("its part %1 does not unpack whole").arg(part);
    if (!wellFormed)
        return QStringLiteral("its part %1 is not well-formed XML: %2").arg(part, xml->Error());
    if (xml && !xml->End())
        return QStringLiteral("its part %1 is cut short").arg(part);
    return QString();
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
