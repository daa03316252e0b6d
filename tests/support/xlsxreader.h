#pragma once
// Reads a written .xlsx back for the tests: worksheet names, and per cell its value (a number as
// double, a text as QString; a formula's stored result), its formula and its solid fill as
// "RRGGBB"; every part of the file as it is.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <map>
#include <ostream>
#include <utility>
#include <vector>

namespace testsupport {

struct XlsxCell {
    QVariant value;
    QString formula; // as stored: "SUM(D3:D5)"; empty for a plain value
    QString fill; // empty without a fill
    bool bold = false;
};

struct XlsxSheet {
    QString name;
    QString part; // "xl/worksheets/sheet1.xml"
    std::map<std::pair<int, int>, XlsxCell> cells; // row and column from 1
    const XlsxCell *At(int row, int column) const;
    // The value, or an invalid QVariant for an empty cell.
    QVariant Value(int row, int column) const;
    int LastRow() const;
    // Columns 1 to `columns` of every row up to the last; a formula cell reads
    // "=SUM(D3:D4) -> 48" (its formula and its stored result).
    std::vector<QVariantList> Rows(int columns) const;
};

struct XlsxBook {
    std::vector<XlsxSheet> sheets;
    int activeSheet = 1; // from 1
    std::map<QString, QByteArray> parts; // every entry of the file by name
};

// Throws std::runtime_error when the file is not a readable workbook.
XlsxBook ReadXlsx(const QString &fileName);

} // namespace testsupport

// Readable values in test failures.
inline void PrintTo(const QVariant &value, std::ostream *os)
{
    *os << (value.isValid() ? (value.typeId() == QMetaType::QString ? '"' + value.toString() + '"' : value.toString())
                                  .toStdString()
                            : std::string("<empty>"));
}
