// Templates copied into new workbooks: the template is read and checked once (ReadTemplate), then
// each page is a copy of it made a part at a time (WriteFromTemplate). The parts the copy changes
// (the workbook, its worksheets, its relationships, the content types) pass through as streams of
// XML events, every other part is copied as it is. No part is held whole, so a template costs
// memory by the piece, whatever its size or content. The layer's files, by concern:
//   package        zip packages read and written a part at a time (also for the read-back)
//   templatepackage what a template's package may hold: sizes, parts, their names
//   markup         the look-ahead scanner: what a part read would cost the XML reader
//   parttext       a part's bytes as text
//   xmlin, xmlout  the XML reader (libxml2's push parser) and writer
//   xmlcopy        events passed from the reader to the writer
//   workbookcopy   the workbook's outline, and the workbook, relationships and content types copied
//   worksheetcopy  a worksheet copied with the cells written into it
#include "platform/excel/ooxml.h"

#include "platform/excel/excel.h"
#include "platform/excel/markup.h"
#include "platform/excel/package.h"
#include "platform/excel/parttext.h"
#include "platform/excel/templatepackage.h"
#include "platform/excel/workbookcopy.h"
#include "platform/excel/worksheetcopy.h"
#include "platform/excel/xmlin.h"
#include "platform/excel/xmlout.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

namespace excel {

namespace {

using namespace ooxml;
using Sheet = TemplateInfo::Outline::Sheet;

[[noreturn]] void Fail(const QString &text, const QString &part = QString())
{
    throw TemplateError(TemplateError::Kind::Unusable, part, text);
}

// Unpacks the part, so that a damaged one shows; a part the copies read is looked at as the reader
// will be given it. A part the copies take as it is is not looked at: they copy its bytes.
void CheckPart(TemplatePackage &package, qsizetype index, bool read)
{
    package.Open(index);
    PartText text(package.Parts()[index]);
    Markup markup(package.Parts()[index]);
    for (QByteArray piece = package.Read(); !piece.isEmpty(); piece = package.Read())
        if (read)
            markup.Look(text.Decode(piece));
}

// Unpacks every part, so that a damaged one is refused before anything is made of them, and finds
// each sheet's part.
void CheckParts(TemplatePackage &package, const WorkbookOutline &outline)
{
    std::map<QString, QString> read{{ContentTypesPart, {}}, {RelsOf(QString()), {}}, {outline.part, {}},
                                    {RelsOf(outline.part), {}}}; // the parts the copies read, with their sheets
    for (const Sheet &sheet : outline.sheets) {
        if (!package.Has(sheet.part))
            Fail(QStringLiteral("its sheet \"%1\" cannot take cells").arg(sheet.name));
        const auto [other, added] = read.emplace(sheet.part, sheet.name);
        if (!added)
            Fail(QStringLiteral("its sheets \"%1\" and \"%2\" share one part").arg(other->second, sheet.name));
    }
    if (!package.Has(ContentTypesPart))
        Fail(QStringLiteral("it has no content types"));
    for (qsizetype i = 0; i < package.Parts().size(); ++i)
        CheckPart(package, i, read.count(package.Parts()[i]) > 0);
}

// Writes the part at `index` of the template through `copy` into the workbook.
void WriteXml(TemplatePackage &package, qsizetype index, PackageWriter &book,
              const std::function<void(XmlIn &, XmlOut &)> &copy)
{
    XmlIn in(package, index);
    XmlOut out(&book);
    copy(in, out);
}

void CopyRaw(TemplatePackage &package, qsizetype index, PackageWriter &book)
{
    package.Open(index);
    for (QByteArray piece = package.Read(); !piece.isEmpty(); piece = package.Read())
        book.Write(piece);
}

// The template copied into the workbook `fileName` with the cells of `sheets` written into its
// worksheets; the calculation chain, which names cells that may no longer hold formulas, goes
// (the spreadsheet program makes it anew).
void CopyTemplate(const TemplateInfo &checked, const std::vector<const Worksheet *> &sheets, int active,
                  const QString &fileName)
{
    const WorkbookOutline &outline = *checked.outline;
    if (sheets.size() != outline.sheets.size())
        Fail(QStringLiteral("it has changed while it was in use"));
    TemplatePackage package(checked.fileName, &outline.file);
    std::map<QString, std::size_t> sheetOfPart;
    for (std::size_t i = 0; i < outline.sheets.size(); ++i) {
        const Sheet &sheet = outline.sheets[i];
        if (sheets[i] && !sheets[i]->Cells().empty() && !sheet.worksheet)
            Fail(QStringLiteral("its sheet \"%1\" cannot take cells").arg(sheet.name));
        sheetOfPart.emplace(sheet.part, i);
    }

    PackageWriter book(fileName);
    for (qsizetype i = 0; i < package.Parts().size(); ++i) {
        const QString &part = package.Parts()[i];
        if (!outline.calcChain.isEmpty() && part == outline.calcChain)
            continue;
        book.Begin(part);
        const auto sheet = sheetOfPart.find(part);
        if (part == outline.part)
            WriteXml(package, i, book, [&](XmlIn &in, XmlOut &out) { CopyWorkbook(in, out, active); });
        else if (part == ContentTypesPart)
            WriteXml(package, i, book, [&](XmlIn &in, XmlOut &out) {
                CopyContentTypes(in, out, outline.part, outline.calcChain);
            });
        else if (!outline.calcChain.isEmpty() && part == RelsOf(outline.part))
            WriteXml(package, i, book, [](XmlIn &in, XmlOut &out) {
                CopyWithoutRelationship(in, out, QStringLiteral("/calcChain"));
            });
        else if (sheet != sheetOfPart.end())
            WriteXml(package, i, book, [&](XmlIn &in, XmlOut &out) {
                CopyWorksheet(in, out, sheets[sheet->second], int(sheet->second) + 1 == active, part);
            });
        else
            CopyRaw(package, i, book);
        book.End();
    }
    if (!(package.Stamp() == outline.file)) // written over while it was copied
        Fail(QStringLiteral("it has changed while it was in use"));
    book.Close();
}


} // namespace


QString StoredFormula(const QString &formula)
{
    QString stored = formula.mid(1);
    bool quoted = false;
    for (QChar &c : stored) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted)
            c = c.toUpper();
    }
    return stored;
}

TemplateInfo ReadTemplate(const QString &templateFile)
{
    try {
        TemplateInfo info;
        info.fileName = templateFile;
        TemplatePackage package(templateFile);
        WorkbookOutline read = ReadOutline(package);
        read.file = package.Stamp();
        auto outline = std::make_shared<const WorkbookOutline>(std::move(read));
        CheckParts(package, *outline);
        for (const Sheet &sheet : outline->sheets) {
            info.sheetNames << sheet.name;
            info.worksheet.push_back(sheet.worksheet);
        }
        info.activeSheet = std::clamp(outline->activeTab + 1, 1, int(info.sheetNames.size()));
        info.outline = std::move(outline);
        return info;
    } catch (TemplateError &error) {
        error.SetFileName(templateFile);
        throw;
    }
}

void WriteFromTemplate(const TemplateInfo &checked, const std::vector<const Worksheet *> &sheets, int active,
                       const QString &fileName)
{
    try {
        CopyTemplate(checked, sheets, active, fileName);
    } catch (TemplateError &error) {
        error.SetFileName(checked.fileName);
        throw;
    }
}

} // namespace excel
