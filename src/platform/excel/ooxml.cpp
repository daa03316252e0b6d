// Templates copied into new workbooks: the package read whole with minizip, the workbook and its
// worksheets changed as XML documents, everything else copied as it is.
#include "platform/excel/ooxml.h"

#include "platform/excel/excel.h"
#include "platform/win/sysutils.h"

#include <QDateTime>
#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <functional>
#include <memory>
#include <unzip.h>
#include <utility>
#include <zip.h>

namespace excel {

namespace {

using Parts = std::vector<std::pair<QString, QByteArray>>;

const char *const OleSignature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
const QString TemplateType = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml");
const QString WorkbookType = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");

// A template the layer cannot use, for a fault of the whole or of one of its parts.
[[noreturn]] void Fail(const QString &text, const QString &part = QString())
{
    throw TemplateError(TemplateError::Kind::Unusable, part, text);
}

using ZipReader = std::unique_ptr<void, int (*)(unzFile)>;

// The entry the reader stands on, read whole; a part that unpacks to more than
// MaxTemplatePartSize is refused as soon as its size says so, or its bytes do.
QByteArray ReadCurrentPart(unzFile zip, const QString &part, const unz_file_info &info, bool &ok)
{
    const auto tooLarge = [&] {
        return TemplateError(TemplateError::Kind::TooLarge, part,
                             QStringLiteral("its part %1 unpacks to more than %2 MiB")
                                 .arg(part)
                                 .arg(MaxTemplatePartSize / (1024 * 1024)));
    };
    if (info.uncompressed_size > quint64(MaxTemplatePartSize))
        throw tooLarge();
    ok = unzOpenCurrentFile(zip) == UNZ_OK;
    QByteArray data;
    if (!ok)
        return data;
    char buffer[16384];
    int read = 0;
    while ((read = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) {
        if (data.size() + read > MaxTemplatePartSize) {
            unzCloseCurrentFile(zip);
            throw tooLarge();
        }
        data.append(buffer, read);
    }
    ok = unzCloseCurrentFile(zip) == UNZ_OK && read == 0;
    return data;
}

// Every entry of the package in its order.
Parts ReadParts(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ExcelError(QStringLiteral("Cannot open %1: %2").arg(fileName, file.errorString()));
    if (file.read(8) == QByteArray(OleSignature, 8))
        throw OldFormatError(fileName);
    file.close();
    const ZipReader zip(unzOpen(QFile::encodeName(fileName).constData()), unzClose);
    if (!zip)
        Fail(QStringLiteral("it is not a workbook file"));
    Parts parts;
    bool ok = true;
    for (int more = unzGoToFirstFile(zip.get()); ok && more == UNZ_OK; more = unzGoToNextFile(zip.get())) {
        char name[1024];
        unz_file_info info;
        ok = unzGetCurrentFileInfo(zip.get(), &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK;
        if (!ok)
            break;
        const QString part = QString::fromUtf8(name);
        QByteArray data = ReadCurrentPart(zip.get(), part, info, ok);
        parts.emplace_back(part, std::move(data));
    }
    if (!ok)
        Fail(QStringLiteral("its package cannot be read"));
    return parts;
}

void WriteParts(const QString &fileName, const Parts &parts)
{
    zipFile zip = zipOpen(QFile::encodeName(fileName).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        throw ExcelError(QStringLiteral("Cannot create the workbook %1").arg(fileName));
    const QDateTime now = QDateTime::currentDateTime();
    zip_fileinfo info{};
    info.tmz_date.tm_year = uInt(now.date().year());
    info.tmz_date.tm_mon = uInt(now.date().month() - 1);
    info.tmz_date.tm_mday = uInt(now.date().day());
    info.tmz_date.tm_hour = uInt(now.time().hour());
    info.tmz_date.tm_min = uInt(now.time().minute());
    info.tmz_date.tm_sec = uInt(now.time().second());
    bool ok = true;
    for (const auto &[name, data] : parts) {
        ok = zipOpenNewFileInZip(zip, name.toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                 Z_DEFAULT_COMPRESSION) == ZIP_OK &&
             zipWriteInFileInZip(zip, data.constData(), unsigned(data.size())) == ZIP_OK &&
             zipCloseFileInZip(zip) == ZIP_OK;
        if (!ok)
            break;
    }
    if (zipClose(zip, nullptr) != ZIP_OK || !ok) {
        QFile::remove(fileName);
        throw ExcelError(QStringLiteral("Cannot write the workbook %1").arg(fileName));
    }
}

QByteArray *Find(Parts &parts, const QString &name)
{
    for (auto &[partName, data] : parts)
        if (partName == name)
            return &data;
    return nullptr;
}

// An XML part as a document of plain names (prefixes kept as written): every text is kept, also
// text of blanks only, which the document's own parser would drop. A part nested deeper than
// MaxTemplateDepth is refused before the document grows that deep: the document's own walks
// (writing, freeing) go down one call per level.
QDomDocument LoadXml(const QByteArray &data, const QString &part)
{
    QXmlStreamReader reader(data);
    reader.setNamespaceProcessing(false);
    QDomDocument doc;
    QDomNode current; // null on the document's level
    int depth = 0;
    const auto parent = [&]() -> QDomNode { return current.isNull() ? QDomNode(doc) : current; };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            if (++depth > MaxTemplateDepth)
                throw TemplateError(TemplateError::Kind::TooDeep, part,
                                    QStringLiteral("its part %1 nests its elements more than %2 levels deep")
                                        .arg(part)
                                        .arg(MaxTemplateDepth));
            QDomElement element = doc.createElement(reader.qualifiedName().toString());
            for (const QXmlStreamAttribute &attribute : reader.attributes())
                element.setAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
            current = parent().appendChild(element);
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            current = current.parentNode();
            if (current.isDocument())
                current = QDomNode();
            break;
        case QXmlStreamReader::Characters:
            if (!current.isNull())
                current.appendChild(reader.isCDATA() ? QDomNode(doc.createCDATASection(reader.text().toString()))
                                                     : QDomNode(doc.createTextNode(reader.text().toString())));
            break;
        case QXmlStreamReader::Comment: {
            const QDomComment comment = doc.createComment(reader.text().toString());
            parent().appendChild(comment);
            break;
        }
        case QXmlStreamReader::ProcessingInstruction: {
            const QDomProcessingInstruction instruction = doc.createProcessingInstruction(
                reader.processingInstructionTarget().toString(), reader.processingInstructionData().toString());
            parent().appendChild(instruction);
            break;
        }
        default:
            break;
        }
    }
    if (reader.hasError() || doc.documentElement().isNull())
        Fail(QStringLiteral("the part %1 is not readable XML: %2").arg(part, reader.errorString()), part);
    return doc;
}

QByteArray SaveXml(const QDomDocument &doc)
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n") + doc.toByteArray(-1);
}

// The prefix of the document's own elements ("" or "x:"), so that its elements are found and
// made under the names the file uses.
QString PrefixOf(const QDomElement &root)
{
    const qsizetype colon = root.tagName().indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : root.tagName().left(colon + 1);
}

QDomElement Child(const QDomElement &parent, const QString &name)
{
    return parent.firstChildElement(PrefixOf(parent.ownerDocument().documentElement()) + name);
}

QString LocalName(const QDomElement &element)
{
    return element.tagName().mid(element.tagName().indexOf(QLatin1Char(':')) + 1);
}

// Inserts `element` as a child of `parent` before its first child whose local name is not one of
// `before` (the elements the schema puts first).
void InsertAfter(QDomElement &parent, const QDomElement &element, const QStringList &before)
{
    for (QDomElement child = parent.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        if (!before.contains(LocalName(child))) {
            parent.insertBefore(element, child);
            return;
        }
    parent.appendChild(element);
}

// ---- the package's parts ----

QString Folder(const QString &part)
{
    return part.left(part.lastIndexOf(QLatin1Char('/')) + 1);
}

QString RelsOf(const QString &part)
{
    return Folder(part) + QStringLiteral("_rels/") + part.mid(part.lastIndexOf(QLatin1Char('/')) + 1) +
           QStringLiteral(".rels");
}

struct Relationship {
    QString id, type, target; // target from the package's root
};

std::vector<Relationship> Relationships(Parts &parts, const QString &source)
{
    std::vector<Relationship> found;
    const QByteArray *rels = Find(parts, RelsOf(source));
    if (!rels)
        return found;
    QXmlStreamReader reader(*rels);
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("Relationship")) {
            const auto a = reader.attributes();
            if (a.value(QLatin1String("TargetMode")) == QLatin1String("External"))
                continue;
            const QString target = a.value(QLatin1String("Target")).toString();
            found.push_back({a.value(QLatin1String("Id")).toString(), a.value(QLatin1String("Type")).toString(),
                             target.startsWith(QLatin1Char('/')) ? target.mid(1) : Folder(source) + target});
        }
    return found;
}

QString WorkbookPart(Parts &parts)
{
    for (const Relationship &r : Relationships(parts, QString()))
        if (r.type.endsWith(QLatin1String("/officeDocument")))
            return r.target;
    Fail(QStringLiteral("it has no workbook"));
}

// The sheet's relationship id: its attribute "id" in the relationships' namespace, whatever its
// prefix.
QString RelationshipId(const QDomElement &sheet)
{
    const QDomNamedNodeMap attributes = sheet.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        if (attribute.name().endsWith(QLatin1String(":id")))
            return attribute.value();
    }
    return QString();
}

struct Sheet {
    QString name, part;
    bool worksheet = true;
};

std::vector<Sheet> Sheets(Parts &parts, const QString &workbook, const QDomDocument &doc)
{
    const auto rels = Relationships(parts, workbook);
    std::vector<Sheet> sheets;
    const QDomElement list = Child(doc.documentElement(), QStringLiteral("sheets"));
    for (QDomElement e = list.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        Sheet sheet{e.attribute(QStringLiteral("name")), QString(), true};
        for (const Relationship &r : rels)
            if (r.id == RelationshipId(e)) {
                sheet.part = r.target;
                sheet.worksheet = r.type.endsWith(QLatin1String("/worksheet"));
            }
        sheets.push_back(sheet);
    }
    if (sheets.empty())
        Fail(QStringLiteral("it lists no worksheets"));
    return sheets;
}

// ---- cells ----

QString ColumnName(int column)
{
    QString name;
    for (; column > 0; column = (column - 1) / 26)
        name.prepend(QChar(u'A' + (column - 1) % 26));
    return name;
}

QString CellName(int row, int column)
{
    return ColumnName(column) + QString::number(row);
}

// "BC12" -> column 55, row 12; 0 for what is not a cell name.
std::pair<int, int> ParseCell(const QString &name)
{
    static const QRegularExpression form(QStringLiteral("^\\$?([A-Z]{1,3})\\$?([0-9]{1,7})$"));
    const auto match = form.match(name);
    if (!match.hasMatch())
        return {0, 0};
    int column = 0;
    for (const QChar c : match.captured(1))
        column = column * 26 + (c.unicode() - 'A' + 1);
    return {match.captured(2).toInt(), column};
}

QString NumberText(const QVariant &value)
{
    if (value.typeId() == QMetaType::Double)
        return win::FloatToStr(value.toDouble());
    return QString::number(value.toLongLong());
}

// The style a new cell takes, as the spreadsheet program gives it: the row's, else the column's.
QString NewCellStyle(const QDomElement &sheet, const QDomElement &row, int column)
{
    if (row.attribute(QStringLiteral("customFormat")) == QLatin1String("1") && row.hasAttribute(QStringLiteral("s")))
        return row.attribute(QStringLiteral("s"));
    const QDomElement cols = Child(sheet, QStringLiteral("cols"));
    for (QDomElement col = cols.firstChildElement(); !col.isNull(); col = col.nextSiblingElement())
        if (col.attribute(QStringLiteral("min")).toInt() <= column && column <= col.attribute(QStringLiteral("max")).toInt())
            return col.attribute(QStringLiteral("style"));
    return QString();
}

// The child element of `parent` numbered `index` by `indexOf`, made in its place when missing.
// Elements without a number are numbered after their predecessor, as the format reads them.
template <typename IndexOf>
QDomElement FindOrInsert(QDomElement &parent, const QString &name, int index, IndexOf indexOf,
                         const std::function<void(QDomElement &)> &made)
{
    int previous = 0;
    for (QDomElement e = parent.firstChildElement(name); !e.isNull(); e = e.nextSiblingElement(name)) {
        const int at = indexOf(e, previous);
        previous = at;
        if (at == index)
            return e;
        if (at > index) {
            QDomElement element = parent.ownerDocument().createElement(name);
            made(element);
            return parent.insertBefore(element, e).toElement();
        }
    }
    QDomElement element = parent.ownerDocument().createElement(name);
    made(element);
    return parent.appendChild(element).toElement();
}

void SetCellValue(QDomElement &c, const Cell &cell, const QString &prefix)
{
    const QDomElement formula = c.firstChildElement(prefix + QStringLiteral("f"));
    const QString kind = formula.attribute(QStringLiteral("t"));
    if ((kind == QLatin1String("shared") && formula.hasAttribute(QStringLiteral("ref"))) || kind == QLatin1String("array"))
        Fail(QStringLiteral("its cell %1 holds a formula that other cells share")
                 .arg(c.attribute(QStringLiteral("r"))));
    if (cell.fill || cell.bold || cell.border)
        throw ExcelError(QStringLiteral("The cells of a template keep the template's formats"));
    for (const QString &attribute : {QStringLiteral("t"), QStringLiteral("cm"), QStringLiteral("vm"), QStringLiteral("ph")})
        c.removeAttribute(attribute);
    while (!c.firstChild().isNull())
        c.removeChild(c.firstChild());
    QDomDocument doc = c.ownerDocument();
    const auto add = [&](QDomElement &parent, const QString &name, const QString &text) {
        QDomElement element = doc.createElement(prefix + name);
        if (!text.isNull())
            element.appendChild(doc.createTextNode(text));
        return parent.appendChild(element).toElement();
    };
    if (!cell.formula.isEmpty()) {
        add(c, QStringLiteral("f"), StoredFormula(cell.formula));
        add(c, QStringLiteral("v"), NumberText(cell.value));
    } else if (cell.value.typeId() == QMetaType::QString) {
        if (cell.value.toString().isEmpty())
            return; // an empty text empties the cell, as it does in the spreadsheet program
        c.setAttribute(QStringLiteral("t"), QStringLiteral("inlineStr"));
        QDomElement is = add(c, QStringLiteral("is"), QString());
        QDomElement t = add(is, QStringLiteral("t"), cell.value.toString());
        t.setAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
    } else if (cell.value.isValid()) {
        add(c, QStringLiteral("v"), NumberText(cell.value));
    }
}

// The template's formulas lose the results saved with them, so that every reader computes them
// from the cells written: a reader that keeps saved results (the file's request to recalculate
// notwithstanding) would show the template's old ones.
void DropFormulaResults(const QDomElement &data, const QString &prefix)
{
    const QString rowName = prefix + QStringLiteral("row"), cellName = prefix + QStringLiteral("c");
    for (QDomElement row = data.firstChildElement(rowName); !row.isNull(); row = row.nextSiblingElement(rowName))
        for (QDomElement c = row.firstChildElement(cellName); !c.isNull(); c = c.nextSiblingElement(cellName)) {
            if (c.firstChildElement(prefix + QStringLiteral("f")).isNull())
                continue;
            for (QDomElement v = c.firstChildElement(prefix + QStringLiteral("v")); !v.isNull();
                 v = c.firstChildElement(prefix + QStringLiteral("v")))
                c.removeChild(v);
            c.removeAttribute(QStringLiteral("t"));  // the type of the saved result
            c.removeAttribute(QStringLiteral("vm")); // and its metadata
        }
}

// Writes the cells into the worksheet and marks whether it is the one shown first.
QByteArray PatchWorksheet(const QByteArray &xml, const QString &part, const Worksheet *cells, bool active)
{
    QDomDocument doc = LoadXml(xml, part);
    QDomElement sheet = doc.documentElement();
    const QString prefix = PrefixOf(sheet);

    QDomElement views = Child(sheet, QStringLiteral("sheetViews"));
    if (views.isNull() && active) {
        views = doc.createElement(prefix + QStringLiteral("sheetViews"));
        QDomElement view = doc.createElement(prefix + QStringLiteral("sheetView"));
        view.setAttribute(QStringLiteral("workbookViewId"), QStringLiteral("0"));
        views.appendChild(view);
        InsertAfter(sheet, views, {QStringLiteral("sheetPr"), QStringLiteral("dimension")});
    }
    for (QDomElement view = views.firstChildElement(); !view.isNull(); view = view.nextSiblingElement()) {
        if (active)
            view.setAttribute(QStringLiteral("tabSelected"), QStringLiteral("1"));
        else
            view.removeAttribute(QStringLiteral("tabSelected"));
    }
    QDomElement data = Child(sheet, QStringLiteral("sheetData"));
    DropFormulaResults(data, prefix);
    if (!cells || cells->Cells().empty())
        return SaveXml(doc);

    if (data.isNull())
        Fail(QStringLiteral("its worksheet %1 has no cells part").arg(part), part);
    const QString rowName = prefix + QStringLiteral("row"), cellName = prefix + QStringLiteral("c");
    const auto rowIndex = [](const QDomElement &row, int previous) {
        return row.hasAttribute(QStringLiteral("r")) ? row.attribute(QStringLiteral("r")).toInt() : previous + 1;
    };
    const auto cellIndex = [](const QDomElement &c, int previous) {
        return c.hasAttribute(QStringLiteral("r")) ? ParseCell(c.attribute(QStringLiteral("r"))).second : previous + 1;
    };
    int top = 0, left = 0, bottom = 0, right = 0;
    for (const auto &[place, cell] : cells->Cells()) {
        const auto [r, col] = place;
        QDomElement row = FindOrInsert(data, rowName, r, rowIndex,
                                       [&](QDomElement &e) { e.setAttribute(QStringLiteral("r"), r); });
        row.setAttribute(QStringLiteral("r"), r);
        row.removeAttribute(QStringLiteral("spans")); // a hint that may no longer hold
        QDomElement c = FindOrInsert(row, cellName, col, cellIndex, [&](QDomElement &e) {
            const QString style = NewCellStyle(sheet, row, col);
            if (!style.isEmpty())
                e.setAttribute(QStringLiteral("s"), style);
        });
        c.setAttribute(QStringLiteral("r"), CellName(r, col));
        SetCellValue(c, cell, prefix);
        top = top ? std::min(top, r) : r;
        left = left ? std::min(left, col) : col;
        bottom = std::max(bottom, r);
        right = std::max(right, col);
    }
    QDomElement dimension = Child(sheet, QStringLiteral("dimension"));
    if (!dimension.isNull()) {
        const QStringList corners = dimension.attribute(QStringLiteral("ref")).split(QLatin1Char(':'));
        const auto first = ParseCell(corners.value(0)), last = ParseCell(corners.value(corners.size() - 1));
        if (first.first && last.first) {
            top = std::min(top, first.first);
            left = std::min(left, first.second);
            bottom = std::max(bottom, last.first);
            right = std::max(right, last.second);
        }
        dimension.setAttribute(QStringLiteral("ref"), CellName(top, left) + QLatin1Char(':') + CellName(bottom, right));
    }
    return SaveXml(doc);
}

// The workbook shows sheet `active` first and recalculates when opened, also when the template was
// saved for manual calculation; the calculation chain, which names cells that may no longer hold
// formulas, goes (the spreadsheet program makes it anew).
QByteArray PatchWorkbook(QDomDocument doc, int active)
{
    QDomElement book = doc.documentElement();
    const QString prefix = PrefixOf(book);
    QDomElement views = Child(book, QStringLiteral("bookViews"));
    if (views.isNull()) {
        views = doc.createElement(prefix + QStringLiteral("bookViews"));
        views.appendChild(doc.createElement(prefix + QStringLiteral("workbookView")));
        InsertAfter(book, views, {QStringLiteral("fileVersion"), QStringLiteral("fileSharing"),
                                  QStringLiteral("workbookPr"), QStringLiteral("workbookProtection")});
    }
    QDomElement view = views.firstChildElement();
    view.setAttribute(QStringLiteral("activeTab"), active - 1);
    if (view.attribute(QStringLiteral("firstSheet")).toInt() > active - 1)
        view.removeAttribute(QStringLiteral("firstSheet"));
    QDomElement calc = Child(book, QStringLiteral("calcPr"));
    if (calc.isNull()) {
        calc = doc.createElement(prefix + QStringLiteral("calcPr"));
        InsertAfter(book, calc, {QStringLiteral("fileVersion"), QStringLiteral("fileSharing"), QStringLiteral("workbookPr"),
                                 QStringLiteral("workbookProtection"), QStringLiteral("bookViews"), QStringLiteral("sheets"),
                                 QStringLiteral("functionGroups"), QStringLiteral("externalReferences"),
                                 QStringLiteral("definedNames")});
    }
    calc.setAttribute(QStringLiteral("fullCalcOnLoad"), QStringLiteral("1"));
    if (calc.attribute(QStringLiteral("calcMode")) == QLatin1String("manual"))
        calc.removeAttribute(QStringLiteral("calcMode"));
    return SaveXml(doc);
}

// The template's content types with the workbook's main part that of a workbook, without the
// part `dropped`.
QByteArray PatchContentTypes(const QByteArray &xml, const QString &workbook, const QString &dropped)
{
    QDomDocument doc = LoadXml(xml, QStringLiteral("[Content_Types].xml"));
    QDomElement types = doc.documentElement();
    for (QDomElement e = types.firstChildElement(); !e.isNull();) {
        const QDomElement next = e.nextSiblingElement();
        const QString part = e.attribute(QStringLiteral("PartName"));
        if (part == QLatin1Char('/') + workbook) {
            const QString type = e.attribute(QStringLiteral("ContentType"));
            if (type != TemplateType && type != WorkbookType)
                Fail(QStringLiteral("workbooks of the type %1 cannot be made from a template").arg(type));
            e.setAttribute(QStringLiteral("ContentType"), WorkbookType);
        } else if (!dropped.isEmpty() && part == QLatin1Char('/') + dropped) {
            types.removeChild(e);
        }
        e = next;
    }
    return SaveXml(doc);
}

QByteArray WithoutRelationship(const QByteArray &xml, const QString &part, const QString &type)
{
    QDomDocument doc = LoadXml(xml, part);
    QDomElement root = doc.documentElement();
    for (QDomElement e = root.firstChildElement(); !e.isNull();) {
        const QDomElement next = e.nextSiblingElement();
        if (e.attribute(QStringLiteral("Type")).endsWith(type))
            root.removeChild(e);
        e = next;
    }
    return SaveXml(doc);
}

// The template's parts with the cells of `sheets` written into its worksheets.
Parts FilledTemplate(const QString &templateFile, const std::vector<const Worksheet *> &sheets, int active)
{
    Parts parts = ReadParts(templateFile);
    const QString workbook = WorkbookPart(parts);
    QByteArray *workbookXml = Find(parts, workbook);
    if (!workbookXml)
        Fail(QStringLiteral("it has no workbook part"));
    const QDomDocument doc = LoadXml(*workbookXml, workbook);
    const std::vector<Sheet> list = Sheets(parts, workbook, doc);
    if (list.size() != sheets.size())
        Fail(QStringLiteral("it has changed while it was in use"));
    for (std::size_t i = 0; i < list.size(); ++i) {
        QByteArray *xml = Find(parts, list[i].part);
        const bool hasCells = sheets[i] && !sheets[i]->Cells().empty();
        if (!xml || (hasCells && !list[i].worksheet))
            Fail(QStringLiteral("its sheet \"%1\" cannot take cells").arg(list[i].name));
        *xml = PatchWorksheet(*xml, list[i].part, sheets[i], int(i) + 1 == active);
    }
    *workbookXml = PatchWorkbook(doc, active);

    QString calcChain;
    for (const Relationship &r : Relationships(parts, workbook))
        if (r.type.endsWith(QLatin1String("/calcChain")))
            calcChain = r.target;
    QByteArray *types = Find(parts, QStringLiteral("[Content_Types].xml"));
    if (!types)
        Fail(QStringLiteral("it has no content types"));
    *types = PatchContentTypes(*types, workbook, calcChain);
    if (!calcChain.isEmpty()) {
        QByteArray *rels = Find(parts, RelsOf(workbook));
        *rels = WithoutRelationship(*rels, RelsOf(workbook), QStringLiteral("/calcChain"));
        std::erase_if(parts, [&](const auto &part) { return part.first == calcChain; });
    }
    return parts;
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
        Parts parts = ReadParts(templateFile);
        const QString workbook = WorkbookPart(parts);
        const QByteArray *xml = Find(parts, workbook);
        if (!xml)
            Fail(QStringLiteral("it has no workbook part"));
        const QDomDocument doc = LoadXml(*xml, workbook);
        TemplateInfo info;
        for (const Sheet &sheet : Sheets(parts, workbook, doc))
            info.sheetNames << sheet.name;
        const QDomElement view =
            Child(Child(doc.documentElement(), QStringLiteral("bookViews")), QStringLiteral("workbookView"));
        info.activeSheet =
            std::clamp(view.attribute(QStringLiteral("activeTab")).toInt() + 1, 1, int(info.sheetNames.size()));
        return info;
    } catch (TemplateError &error) {
        error.SetFileName(templateFile);
        throw;
    }
}

void WriteFromTemplate(const QString &templateFile, const std::vector<const Worksheet *> &sheets, int active,
                       const QString &fileName)
{
    Parts parts;
    try {
        parts = FilledTemplate(templateFile, sheets, active);
    } catch (TemplateError &error) {
        error.SetFileName(templateFile);
        throw;
    }
    WriteParts(fileName, parts);
}

} // namespace excel
