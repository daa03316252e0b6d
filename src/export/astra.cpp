// The Astra exports.
#include "export/astra.h"

#include "data/database.h"
#include "details/columnvalues.h"
#include "export/exportframe.h"
#include "platform/vcl/dialogs.h"
#include "platform/win/ansi.h"
#include "platform/win/sysutils.h"
#include "platform/win/userformat.h"
#include "platform/win/wholefile.h"
#include "settings/messages.h"
#include "settings/settings.h"

#include <QXmlStreamWriter>

namespace {

// Reads whichever row of TDetails is current, so it belongs inside a ForEachExportDetail callback,
// as do HasAnyBand and BandNames.
QString Field(const char *name)
{
    return DataBase->TDetails.FieldByName(QLatin1String(name)).AsString();
}

// The shortest decimal form with the decimal separator of the user's locale.
QString LocaleSize(double value)
{
    return win::WithUserDecimalSeparator(FormatGeneral(value));
}

// Characters windows-1251 cannot hold as XML character references, which every reader of the
// file understands; markup is ASCII, so they stand only in text and attribute values.
QString WithCharacterReferences(const QString &xml)
{
    QString text;
    text.reserve(xml.size());
    for (qsizetype i = 0; i < xml.size(); ++i) {
        char32_t code = xml.at(i).unicode();
        qsizetype length = 1;
        if (xml.at(i).isHighSurrogate() && i + 1 < xml.size() && xml.at(i + 1).isLowSurrogate()) {
            // Both halves must become one reference: U+1F600 is stored as D83D DE00 and comes out
            // as &#128512;. A reference to each half alone would not be valid XML.
            code = QChar::surrogateToUcs4(xml.at(i), xml.at(i + 1));
            length = 2;
        }
        const QString character = xml.mid(i, length);
        if (win::IsAnsiText(character))
            text += character;
        else
            text += QStringLiteral("&#%1;").arg(quint32(code));
        // Steps over the second half of a pair; the loop's own increment covers the first.
        i += length - 1;
    }
    return text;
}

bool HasAnyBand()
{
    // Edge 4 is not asked about, so a detail banded only there counts as having no band, and
    // BandNames leaves that edge out as well.
    for (int edge = 0; edge < 4; ++edge)
        if (HasBand(edge))
            return true;
    return false;
}

// The band names of the edges top, bottom, left, right; empty for an edge without band.
QStringList BandNames()
{
    QStringList names;
    // The list has four entries in every case, so position alone tells the edge: bands on edges 0
    // and 2 only give empty, Pokr0Name, Pokr2Name, empty.
    for (int edge : {1, 0, 2, 3})
        names << (HasBand(edge) ? Field(QStringLiteral("Pokr%1Name").arg(edge).toLatin1().constData()) : QString());
    return names;
}

} // namespace

// Writes one article's details into the element the caller has open, starting a new material
// element whenever DSPName differs from the row before. Only neighbouring rows are grouped: A, A,
// B gives two material elements, but A, B, A gives three. The state is local, so each article
// starts a list of its own even when the material carries on.
void ExportAstraXmlMaterial(QXmlStreamWriter &xml, bool wholeOrder)
{
    bool listOpen = false;
    QString listMaterial;
    ForEachExportDetail([&] {
        const QString material = Field("DSPName");
        if (!listOpen || listMaterial != material) {
            if (listOpen) {
                xml.writeEndElement(); // list_parts
                xml.writeEndElement(); // material
            }
            xml.writeStartElement(QStringLiteral("material"));
            xml.writeAttribute(QStringLiteral("name"), material);
            xml.writeAttribute(QStringLiteral("type"), LoadStr(msg::AstraMaterial));
            xml.writeStartElement(QStringLiteral("list_parts"));
            listOpen = true;
            listMaterial = material;
        }
        double length = 0, width = 0;
        ExportCutSize(length, width);
        xml.writeStartElement(QStringLiteral("part"));
        xml.writeAttribute(QStringLiteral("number"), QString::number(DataBase->TDetails.FieldByName(QStringLiteral("FNum")).AsInteger()));
        xml.writeAttribute(QStringLiteral("length"), LocaleSize(length));
        xml.writeAttribute(QStringLiteral("width"), LocaleSize(width));
        xml.writeAttribute(QStringLiteral("thick"), QString::number(DataBase->TDetails.FieldByName(QStringLiteral("Fh")).AsInteger()));
        xml.writeAttribute(QStringLiteral("quantity"), QString::number(ExportQuantity(wholeOrder)));
        // The same setting goes into every part; the row's own FPovorot is not read here.
        xml.writeAttribute(QStringLiteral("fibre"), QString::number(Settings.Astra.Povorot));
        xml.writeAttribute(QStringLiteral("assembly"), DataBase->TUnits.FieldByName(QStringLiteral("FName")).AsString());
        // A part gets either no adge elements or exactly four, where an edge without band has an
        // empty name.
        if (HasAnyBand())
            for (const QString &name : BandNames()) {
                xml.writeEmptyElement(QStringLiteral("adge"));
                xml.writeAttribute(QStringLiteral("name"), name);
            }
        xml.writeEndElement(); // part
    });
    // The callback closes a list only when the next one starts, so the last is closed here. An
    // article without details opened nothing and writes nothing.
    if (listOpen) {
        xml.writeEndElement();
        xml.writeEndElement();
    }
}

void ExportAstraXml(const QString &fileName, bool wholeOrder)
{
    try {
        // The whole body is built in memory and the file is written in one go at the end, so a
        // failure while reading the tables leaves an existing file as it was.
        QString body;
        QXmlStreamWriter xml(&body);
        xml.writeStartElement(QStringLiteral("data"));
        xml.writeStartElement(QStringLiteral("data_order"));
        xml.writeAttribute(QStringLiteral("name"), DataBase->TZakaz.FieldByName(QStringLiteral("FNum")).AsString());
        xml.writeStartElement(QStringLiteral("list_materials"));
        ForEachExportArticle(wholeOrder, [&] { ExportAstraXmlMaterial(xml, wholeOrder); });
        // ExportAstraXmlMaterial closes whatever it opens, so exactly these three elements are
        // still open.
        for (int open = 0; open < 3; ++open) // list_materials, data_order, data
            xml.writeEndElement();
        // The references must go in before ToAnsi, while the characters outside the code page are
        // still there. No writeStartDocument is called, so the XML declaration is put in front by
        // hand, and its encoding has to agree with the bytes ToAnsi produces.
        win::WriteWholeFile(fileName, "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n" +
                                          win::ToAnsi(WithCharacterReferences(body)) + "\r\n");
    } catch (...) {
        vcl::ShowMessage(LoadStr(msg::ErrAstraExport));
    }
}

void ExportAstraTextMaterials(TExportTextFile &file, bool wholeOrder)
{
    // The flag, not the number, marks the first detail: a first row with FDSP 0 would equal the
    // starting blockMaterial and get no mat_begin.
    bool blockOpen = false;
    int blockMaterial = 0;
    ForEachExportDetail([&] {
        // Blocks follow the FDSP number, while the XML export compares names: two neighbouring
        // materials with different numbers but the same name get two blocks here and one material
        // element there.
        const int material = DataBase->TDetails.FieldByName(QStringLiteral("FDSP")).AsInteger();
        if (!blockOpen || material != blockMaterial) {
            if (blockOpen)
                file.WriteLine(QStringLiteral("mat_end"));
            file.WriteLine(QStringLiteral("mat_begin\t") + ExportText(Field("DSPName")));
            blockOpen = true;
            blockMaterial = material;
        }
        double length = 0, width = 0;
        ExportCutSize(length, width);
        QString label;
        MakeDetailLabel(label);
        QStringList fields{QStringLiteral("dtl"),
                           label,
                           WholeMillimetres(length),
                           WholeMillimetres(width),
                           QString::number(DataBase->TDetails.FieldByName(QStringLiteral("Fh")).AsInteger()),
                           QString::number(Settings.Astra.Povorot),
                           QString::number(ExportQuantity(wholeOrder))};
        // A dtl line has seven fields, or eleven when any of the edges 0 to 3 has a band.
        if (HasAnyBand())
            for (const QString &name : BandNames())
                fields << ExportText(name);
        file.WriteLine(fields.join(QLatin1Char('\t')));
    });
    if (blockOpen)
        file.WriteLine(QStringLiteral("mat_end"));
}

// Writes line by line as the details are read, and passes a failure on to the caller, where
// ExportAstraXml shows a message itself.
void ExportAstraText(const QString &fileName, bool wholeOrder)
{
    TExportTextFile file(fileName);
    const db::Table &order = DataBase->TZakaz;
    file.WriteLine(QStringLiteral("ord_begin\t") + ExportText(order, QStringLiteral("FNum")) + QLatin1Char('\t') +
                   ExportText(order, QStringLiteral("FClient")));
    ForEachExportArticle(wholeOrder, [&] { ExportAstraTextMaterials(file, wholeOrder); });
    file.WriteLine(QStringLiteral("ord_end"));
    file.Close();
    // Asked for after the last line, so that the report covers the whole file.
    ReportReplacedCharacters(file.ReplacedCharacters());
}

void ExportAstra(vcl::FileDialogOptions &dialog, bool wholeOrder)
{
    const QString fileName = ChooseExportFile(dialog, 3, QStringLiteral("xml"), Settings.Astra.Path, false, true);
    if (fileName.isEmpty())
        return;
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // The dot counts only after the last slash: in "D:/a.xml/list" the dot is at 4 and the slash
    // at 8, so the name has no extension and the text format is written. A name without a dot
    // gives -1 and goes the same way.
    const bool xml = dot > fileName.lastIndexOf(QLatin1Char('/')) && fileName.mid(dot) == QLatin1String(".xml");
    if (xml)
        ExportAstraXml(fileName, wholeOrder);
    else
        ExportAstraText(fileName, wholeOrder);
}
