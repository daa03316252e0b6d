/*
 * Writes spreadsheet packages with minizip, either a fixed set of parts filled from a TemplateXml
 * or a caller's list of parts as it stands. Both writers open the archive, add the parts in order
 * and fold each result into one flag, so that after the first failure the remaining parts are
 * skipped. They close the archive before they throw, which releases the handle on failure too. The
 * XML is joined from strings without escaping, so a caller's fragment must already be written as
 * its place in the part needs it.
 */
#include "support/templatepackage.h"

#include <QFile>
#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>
#include <zip.h>

namespace testsupport {

namespace {

// The pieces are QByteArrays because two bare literals cannot be added: each sum below has to
// begin with one of these for the literals after it to join.
const QByteArray Head = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
const QByteArray Main = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
const QByteArray Relations = R"(xmlns="http://schemas.openxmlformats.org/package/2006/relationships")";
const QByteArray Officedoc = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const QByteArray Ooxml = "application/vnd.openxmlformats-officedocument.spreadsheetml.";

// Leaves <worksheet> open, so that a caller can still add bytes inside the element; whoever calls
// this must write the closing tag.
QByteArray Worksheet(const QByteArray &inner)
{
    return Head + "<worksheet " + Main + ">" + inner;
}

} // namespace

void WriteTemplate(const QString &fileName, const TemplateXml &xml)
{
    // detailsTarget and detailsType change only the relationship rId2. The part sheet2.xml is
    // written and declared as a worksheet in any case, so a target elsewhere needs its part in
    // moreParts. The calculation chain names cell A1 of the sheet with sheetId 1, "Total".
    const std::vector<std::pair<const char *, QByteArray>> parts{
        {"[Content_Types].xml",
         Head + R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)" +
             R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)" +
             R"(<Default Extension="xml" ContentType="application/xml"/>)" +
             R"(<Override PartName="/xl/workbook.xml" ContentType=")" + Ooxml + R"(template.main+xml"/>)" +
             R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType=")" + Ooxml + R"(worksheet+xml"/>)" +
             R"(<Override PartName="/xl/worksheets/sheet2.xml" ContentType=")" + Ooxml + R"(worksheet+xml"/>)" +
             R"(<Override PartName="/xl/calcChain.xml" ContentType=")" + Ooxml + R"(calcChain+xml"/></Types>)"},
        {"_rels/.rels", Head + "<Relationships " + Relations + R"(><Relationship Id="rId1" Type=")" + Officedoc +
                            R"(/officeDocument" Target="xl/workbook.xml"/></Relationships>)"},
        {"xl/workbook.xml", Head + "<workbook " + Main + R"( xmlns:r=")" + Officedoc + R"("><sheets>)" +
                                R"(<sheet name="Total" sheetId="1" r:id="rId1"/>)" +
                                R"(<sheet name=")" + xml.detailsName + R"(" sheetId="2" r:id="rId2"/>)" + xml.moreSheets + "</sheets>" +
                                xml.workbookTail +
                                "</workbook>"},
        {"xl/_rels/workbook.xml.rels",
         Head + "<Relationships " + Relations + ">" + R"(<Relationship Id="rId1" Type=")" + Officedoc +
             R"(/worksheet" Target="worksheets/sheet1.xml"/>)" + R"(<Relationship Id="rId2" Type=")" + Officedoc +
             R"(/)" + xml.detailsType + R"(" Target=")" + xml.detailsTarget + R"("/>)" + R"(<Relationship Id="rId3" Type=")" + Officedoc +
             R"(/calcChain" Target="calcChain.xml"/>)" + xml.moreRelationships + "</Relationships>"},
        {"xl/calcChain.xml", Head + "<calcChain " + Main + R"(><c r="A1" i="1"/></calcChain>)"},
        {"xl/worksheets/sheet1.xml", Worksheet(xml.total) + "</worksheet>"},
        {"xl/worksheets/sheet2.xml", xml.detailsPart.isEmpty() ? Worksheet(xml.details) : xml.detailsPart},
    };
    // Numbered from 1: two fillers are filler1.bin and filler2.bin, and zero or less gives none.
    std::vector<QByteArray> fillers;
    for (int n = 1; n <= xml.fillers; ++n)
        fillers.push_back("xl/media/filler" + QByteArray::number(n) + ".bin");
    // APPEND_STATUS_CREATE starts a new archive, so a file already at this path is overwritten.
    zipFile zip = zipOpen(QFile::encodeName(fileName).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        throw std::runtime_error("cannot create " + fileName.toStdString());
    bool ok = true;
    // Once ok is false the && keeps minizip from being called again, so callers need not test
    // between writes.
    const auto write = [&](const QByteArray &data) {
        ok = ok && zipWriteInFileInZip(zip, data.constData(), unsigned(data.size())) == ZIP_OK;
    };
    // Holds a single MiB in memory whatever the count. 2621440 blanks go out as 1048576, 1048576
    // and 524288; a count of zero writes nothing.
    const auto writeBlanks = [&](qint64 count) {
        const QByteArray mebibyte(1 << 20, ' ');
        for (qint64 left = count; left > 0; left -= mebibyte.size())
            write(mebibyte.left(qsizetype(std::min<qint64>(left, mebibyte.size()))));
    };
    for (const auto &[name, data] : parts) {
        ok = ok && zipOpenNewFileInZip(zip, name, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                       Z_BEST_COMPRESSION) == ZIP_OK;
        write(data);
        // Only a second sheet made by Worksheet() is still open here and gets its blanks and
        // closing tag; a detailsPart is complete, and detailsBlanks is ignored with it. The name
        // is wrapped in a QByteArray because == on two const char pointers would compare
        // addresses, not text.
        if (QByteArray(name) == "xl/worksheets/sheet2.xml" && xml.detailsPart.isEmpty()) {
            writeBlanks(xml.detailsBlanks);
            write("</worksheet>");
        }
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    // Each filler unpacks to fillerBlanks bytes, so 3 fillers of 1048576 add 3 MiB to the unpacked
    // size.
    for (const QByteArray &name : fillers) {
        ok = ok && zipOpenNewFileInZip(zip, name.constData(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                       Z_BEST_SPEED) == ZIP_OK;
        writeBlanks(xml.fillerBlanks);
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    // Names are not compared with those of the parts above, so a caller who repeats one asks for a
    // second entry of that name.
    for (const auto &[name, data] : xml.moreParts) {
        ok = ok && zipOpenNewFileInZip(zip, name.constData(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                       Z_BEST_SPEED) == ZIP_OK;
        write(data);
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    // zipClose stands first so that it runs even when ok is already false. It also writes the
    // zip's directory, so its own failure counts as well. The incomplete file is left on disk.
    if (zipClose(zip, nullptr) != ZIP_OK || !ok)
        throw std::runtime_error("cannot write " + fileName.toStdString());
}

// Adds nothing of its own: content types and relationships must be among the parts when a reader
// is to accept the package.
void WritePackage(const QString &fileName, const std::vector<std::pair<QString, QByteArray>> &parts)
{
    zipFile zip = zipOpen(QFile::encodeName(fileName).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        throw std::runtime_error("cannot create " + fileName.toStdString());
    bool ok = true;
    // The whole chain hangs on ok, so the first part that fails stops all later ones, and the
    // check after zipClose reports it.
    for (const auto &[name, data] : parts)
        ok = ok &&
             zipOpenNewFileInZip(zip, name.toUtf8().constData(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                 Z_DEFAULT_COMPRESSION) == ZIP_OK &&
             zipWriteInFileInZip(zip, data.constData(), unsigned(data.size())) == ZIP_OK &&
             zipCloseFileInZip(zip) == ZIP_OK;
    if (zipClose(zip, nullptr) != ZIP_OK || !ok)
        throw std::runtime_error("cannot write " + fileName.toStdString());
}

} // namespace testsupport
