#pragma once
// The workbook copy: what the copies need to know of the template's workbook, found when it is
// checked, and the parts around the sheets (the workbook, its relationships, the content types)
// written for a page.
#include "platform/excel/ooxml.h"
#include "platform/excel/package.h"

#include <QString>
#include <functional>
#include <vector>

namespace excel::ooxml {

class TemplatePackage;
class XmlIn;
class XmlOut;

} // namespace excel::ooxml

namespace excel {

// What the copies of a template need to know of its workbook, found when it is checked.
struct TemplateInfo::Outline {
    struct Sheet {
        QString name, relationship, part;
        bool worksheet = true;
    };
    QString part, calcChain;
    std::vector<Sheet> sheets;
    int activeTab = 0; // from 0
    ooxml::FileStamp file; // as it was checked: each copy reads the same file
};

} // namespace excel

namespace excel::ooxml {

using WorkbookOutline = TemplateInfo::Outline;

inline const QString ContentTypesPart = QStringLiteral("[Content_Types].xml");

// The relationships part of `part` ("xl/_rels/workbook.xml.rels"; "_rels/.rels" of the package).
QString RelsOf(const QString &part);

// The workbook, its sheets and their parts, its calculation chain and the sheet shown first.
WorkbookOutline ReadOutline(TemplatePackage &package);

// The workbook shows sheet `active` first and recalculates when opened, also when the template was
// saved for manual calculation.
void CopyWorkbook(XmlIn &in, XmlOut &out, int active);
// The template's content types with the workbook's main part that of a workbook, without the
// part `dropped`.
void CopyContentTypes(XmlIn &in, XmlOut &out, const QString &workbook, const QString &dropped);
// Relationships without those whose type ends with `type`.
void CopyWithoutRelationship(XmlIn &in, XmlOut &out, const QString &type);

} // namespace excel::ooxml
