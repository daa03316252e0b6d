// Workbooks read back a piece at a time through the package reader, each XML part through
// libxml2's push parser without a tree (Qt's stream reader takes four times as long), so that the
// check costs memory by the piece and little time whatever the workbook's size.
#include "platform/excel/readback.h"

#include "platform/excel/excel.h"
#include "platform/excel/package.h"
#include "platform/excel/xmlin.h"

#include <memory>

namespace excel {

namespace {

using namespace ooxml;

constexpr int PieceSize = 64 * 1024;

// Tells whether bytes are well-formed XML, and nothing else: no tree, no entity, no message on
// the terminal.
class XmlCheck {
public:
    XmlCheck() : parser_(NewPushParser(Silent(), nullptr, 0)) {}
    // False once the bytes so far cannot begin a well-formed document.
    bool Add(const QByteArray &bytes) { return xmlParseChunk(parser_.get(), bytes.constData(), int(bytes.size()), 0) == 0; }
    // False when the document is not whole.
    bool End() { return xmlParseChunk(parser_.get(), nullptr, 0, 1) == 0; }
    QString Error() const { return ParserError(parser_.get()); }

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

    PushParser parser_;
};

// The part read to its end: what is wrong with it, or nothing. A part that does not unpack
// throws PackageDamage.
QString DamageOfPart(PackageReader &package, const PackageEntry &entry)
{
    package.Open(entry);
    std::unique_ptr<XmlCheck> xml;
    if (entry.name.endsWith(QLatin1String(".xml")) || entry.name.endsWith(QLatin1String(".rels")))
        xml = std::make_unique<XmlCheck>();
    bool wellFormed = true;
    for (QByteArray piece = package.Read(PieceSize); !piece.isEmpty(); piece = package.Read(PieceSize))
        wellFormed = wellFormed && (!xml || xml->Add(piece));
    if (!wellFormed)
        return QStringLiteral("its part %1 is not well-formed XML: %2").arg(entry.name, xml->Error());
    if (xml && !xml->End())
        return QStringLiteral("its part %1 is cut short").arg(entry.name);
    return QString();
}

} // namespace

QString DamageOf(const QString &fileName)
{
    try {
        PackageReader package(fileName);
        if (!package.IsPackage())
            return QStringLiteral("it cannot be read as a workbook");
        QString damage;
        package.Walk([&](const PackageEntry &entry) {
            if (damage.isEmpty())
                damage = DamageOfPart(package, entry);
        });
        return damage;
    } catch (const PackageDamage &damage) {
        return damage.reason;
    } catch (const ExcelError &) {
        return QStringLiteral("it cannot be read as a workbook");
    }
}

} // namespace excel
