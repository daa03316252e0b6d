/*
 * Unpacks every entry of the zip into memory, closes it, and parses the parts from there. Shared
 * strings, styles and relationship targets are read first, because cells and sheets refer to them
 * by index or id. The workbook's <sheet> elements then drive one pass over a worksheet part each,
 * in the workbook's order. A part that is absent reads as empty; what throws is a file that does
 * not open as a zip or a workbook that names no sheet.
 */
#include "support/xlsxreader.h"

#include <QFile>
#include <QXmlStreamReader>
#include <stdexcept>
#include <unzip.h>

namespace testsupport {

namespace {

// Gives empty data for an entry that is absent or cannot be opened, the same as for an entry that
// is empty.
QByteArray Entry(unzFile zip, const QString &name)
{
    if (unzLocateFile(zip, name.toUtf8().constData(), 0) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK)
        return {};
    QByteArray data;
    char buffer[16384];
    int read = 0;
    // Zero is the end of the entry and a negative result an error; both end the loop, and the
    // bytes read until then are returned.
    while ((read = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
        data.append(buffer, read);
    unzCloseCurrentFile(zip);
    return data;
}

// "B12" -> (12, 2)
std::pair<int, int> Place(QStringView ref)
{
    // Letters are digits in base 26 with A as 1 and must be capitals: for "AB7" the column goes 1,
    // then 1 * 26 + 2 = 28, and the rest gives row 7. An empty reference gives (0, 0).
    int column = 0, i = 0;
    for (; i < ref.size() && ref[i].isLetter(); ++i)
        column = column * 26 + (ref[i].unicode() - 'A' + 1);
    return {ref.mid(i).toInt(), column};
}

// Cells refer to these by position, so each <si> adds an entry even when it has no text. A text in
// several runs is joined: <t>Ab</t> and <t>c</t> in one <si> give "Abc".
QStringList SharedStrings(const QByteArray &xml)
{
    QStringList strings;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("si"))
            strings << QString();
        else if (reader.isStartElement() && reader.name() == QLatin1String("t"))
            strings.last() += reader.readElementText();
    }
    return strings;
}

// The look of one <xf> of cellXfs, with its fill and font already looked up; a cell's "s"
// attribute is an index into these.
struct Style {
    QString fill;
    bool bold = false;
};

// Relies on fonts and fills standing before cellXfs in the part, since each <xf> is resolved as it
// is met. A fill keeps the last six digits of its rgb, so "FFFFCC00" becomes "FFCC00"; a colour
// given without rgb leaves it empty.
std::vector<Style> Styles(const QByteArray &xml)
{
    std::vector<QString> fills;
    std::vector<bool> fonts;
    std::vector<Style> styles;
    QXmlStreamReader reader(xml);
    QString section;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        const auto name = reader.name();
        const auto attributes = reader.attributes();
        // The same element names occur in several places, so the section last entered decides what
        // counts. cellStyleXfs is tracked only to keep its <xf> elements out of the cell styles,
        // whose indexes they would shift.
        if (name == QLatin1String("fonts") || name == QLatin1String("fills") || name == QLatin1String("cellXfs") ||
            name == QLatin1String("cellStyleXfs"))
            section = name.toString();
        else if (section == QLatin1String("fonts") && name == QLatin1String("font"))
            fonts.push_back(false);
        else if (section == QLatin1String("fonts") && name == QLatin1String("b"))
            fonts.back() = true;
        else if (section == QLatin1String("fills") && name == QLatin1String("fill"))
            fills.emplace_back();
        else if (section == QLatin1String("fills") && name == QLatin1String("fgColor"))
            fills.back() = attributes.value(QLatin1String("rgb")).toString().right(6);
        else if (section == QLatin1String("cellXfs") && name == QLatin1String("xf")) {
            Style style;
            // A missing id reads as 0, the first entry. A negative one turns into a huge unsigned
            // number and fails the range checks below.
            const auto fill = std::size_t(attributes.value(QLatin1String("fillId")).toInt());
            const auto font = std::size_t(attributes.value(QLatin1String("fontId")).toInt());
            style.fill = fill < fills.size() ? fills[fill] : QString();
            style.bold = font < fonts.size() && fonts[font];
            styles.push_back(style);
        }
    }
    return styles;
}

// The parts the workbook's relationships name, by relationship id, from the package's root.
std::map<QString, QString> WorkbookTargets(const QByteArray &xml)
{
    std::map<QString, QString> targets;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("Relationship")) {
            // A target with a leading slash counts from the package's root and loses the slash;
            // others are relative to the workbook's folder, so "worksheets/sheet1.xml" becomes
            // "xl/worksheets/sheet1.xml".
            const QString target = reader.attributes().value(QLatin1String("Target")).toString();
            targets[reader.attributes().value(QLatin1String("Id")).toString()] =
                target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
        }
    }
    return targets;
}

// Reads the <c> elements and skips all else. Empty xml gives a sheet with a name and no cells.
XlsxSheet Sheet(const QString &name, const QByteArray &xml, const QStringList &strings, const std::vector<Style> &styles)
{
    XlsxSheet sheet;
    sheet.name = name;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement() || reader.name() != QLatin1String("c"))
            continue;
        const auto attributes = reader.attributes();
        const auto place = Place(attributes.value(QLatin1String("r")));
        const QString type = attributes.value(QLatin1String("t")).toString();
        // A cell without "s" takes style 0, as the format has it.
        const auto style = std::size_t(attributes.value(QLatin1String("s")).toInt());
        XlsxCell cell;
        QString inlineText;
        if (style < styles.size()) {
            cell.fill = styles[style].fill;
            cell.bold = styles[style].bold;
        }
        // Runs to the end of this <c>. readElementText stops at the end tag of the inner element,
        // so the cell's own end tag is still met here; atEnd stops the loop when the XML breaks
        // off.
        while (!(reader.isEndElement() && reader.name() == QLatin1String("c")) && !reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement() && reader.name() == QLatin1String("v")) {
                const QString text = reader.readElementText();
                // "s" holds an index into the shared strings, and one out of range gives an empty
                // text. "str" is a formula's text result, stored in place.
                if (type == QLatin1String("s"))
                    cell.value = strings.value(text.toInt());
                else if (type == QLatin1String("str"))
                    cell.value = text;
                else
                    cell.value = text.toDouble();
            } else if (reader.isStartElement() && reader.name() == QLatin1String("f")) {
                cell.formula = reader.readElementText();
            } else if (reader.isStartElement() && reader.name() == QLatin1String("t")) {
                // Inline text may come in several runs, so it is gathered here and becomes the
                // value only after the whole cell is read.
                inlineText += reader.readElementText();
            }
        }
        if (type == QLatin1String("inlineStr"))
            cell.value = inlineText;
        // Stored even without a value, so a cell that has only a style counts for LastRow. A
        // repeated reference replaces the earlier cell.
        sheet.cells[place] = cell;
    }
    return sheet;
}

} // namespace

// Null when the sheet stores no such cell. The pointer is into the map, so it lasts no longer than
// the sheet's cell.
const XlsxCell *XlsxSheet::At(int row, int column) const
{
    const auto found = cells.find({row, column});
    return found == cells.end() ? nullptr : &found->second;
}

QVariant XlsxSheet::Value(int row, int column) const
{
    const XlsxCell *cell = At(row, column);
    return cell ? cell->value : QVariant();
}

// The map is ordered by row before column, so its last key has the greatest row: of (2, 5) and (9,
// 1) that is 9. A sheet without cells gives 0.
int XlsxSheet::LastRow() const
{
    return cells.empty() ? 0 : cells.rbegin()->first.first;
}

std::vector<QVariantList> XlsxSheet::Rows(int columns) const
{
    // Rows without cells are kept as rows of invalid values, so rows[n - 1] is row n, and each has
    // exactly the number of columns asked for.
    std::vector<QVariantList> rows;
    for (int row = 1; row <= LastRow(); ++row) {
        QVariantList values;
        for (int column = 1; column <= columns; ++column) {
            const XlsxCell *cell = At(row, column);
            // Twelve significant digits hide the rounding noise of doubles: a stored
            // 0.30000000000000004 reads 0.3.
            if (cell && !cell->formula.isEmpty())
                values << QStringLiteral("=%1 -> %2").arg(cell->formula).arg(cell->value.toDouble(), 0, 'g', 12);
            else
                values << Value(row, column);
        }
        rows.push_back(values);
    }
    return rows;
}

XlsxBook ReadXlsx(const QString &fileName)
{
    unzFile zip = unzOpen(QFile::encodeName(fileName).constData());
    if (!zip)
        throw std::runtime_error("not a zip file: " + fileName.toStdString());
    XlsxBook book;
    // Gathers the names first and reads the data after the walk, because Entry moves the archive's
    // current file, on which unzGoToNextFile depends.
    for (int more = unzGoToFirstFile(zip); more == UNZ_OK; more = unzGoToNextFile(zip)) {
        char name[1024];
        unz_file_info info;
        if (unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        book.parts[QString::fromUtf8(name)] = QByteArray();
    }
    for (auto &[name, data] : book.parts)
        data = Entry(zip, name);
    // Everything needed is in memory by now, and closing here means the throw further down leaves
    // no open handle.
    unzClose(zip);
    const auto part = [&](const char *name) {
        const auto found = book.parts.find(QString::fromLatin1(name));
        return found == book.parts.end() ? QByteArray() : found->second;
    };
    const QStringList strings = SharedStrings(part("xl/sharedStrings.xml"));
    const std::vector<Style> styles = Styles(part("xl/styles.xml"));
    const auto targets = WorkbookTargets(part("xl/_rels/workbook.xml.rels"));
    QXmlStreamReader workbook(part("xl/workbook.xml"));
    QStringList names;
    while (!workbook.atEnd()) {
        workbook.readNext();
        if (workbook.isStartElement() && workbook.name() == QLatin1String("sheet")) {
            const auto attributes = workbook.attributes();
            const QString name = attributes.value(QLatin1String("name")).toString();
            // The id is looked up by its namespace, not by the prefix "r:", which a writer may
            // choose freely.
            const auto target = targets.find(attributes.value(QLatin1String(
                "http://schemas.openxmlformats.org/officeDocument/2006/relationships"), QLatin1String("id")).toString());
            // An id without a relationship gives an empty part name, which leads to a sheet
            // without cells; the sheet is still listed, so positions in the book stay right.
            const QString sheetPart = target == targets.end() ? QString() : target->second;
            const auto data = book.parts.find(sheetPart);
            book.sheets.push_back(Sheet(name, data == book.parts.end() ? QByteArray() : data->second, strings, styles));
            book.sheets.back().part = sheetPart;
            names << name;
        }
        // activeTab counts from 0 and activeSheet from 1: "2" becomes 3, and a missing attribute
        // gives the first sheet.
        if (workbook.isStartElement() && workbook.name() == QLatin1String("workbookView"))
            book.activeSheet = workbook.attributes().value(QLatin1String("activeTab")).toInt() + 1;
    }
    if (names.isEmpty())
        throw std::runtime_error("no worksheets in " + fileName.toStdString());
    return book;
}

} // namespace testsupport
