#pragma once
// Reads a written .xlsx back for the tests: worksheet names, and per cell its value (a number as
// double, a text as QString) and its solid fill as "RRGGBB".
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
    QString fill; // empty without a fill
    bool bold = false;
};

struct XlsxSheet {
    QString name;
    std::map<std::pair<int, int>, XlsxCell> cells; // row and column from 1
    const XlsxCell *At(int row, int column) const;
    // The value, or an invalid QVariant for an empty cell.
    QVariant Value(int row, int column) const;
    int LastRow() const;
};

struct XlsxBook {
    std::vector<XlsxSheet> sheets;
    int activeSheet = 1; // from 1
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
