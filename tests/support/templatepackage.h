#pragma once
// Workbook templates written part by part, for templates no spreadsheet program would save: saved
// formula results, manual calculation, parts that unpack to a great size, deep nesting.
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <utility>
#include <vector>

namespace testsupport {

// A package of two worksheets, "Total" and "Details", with a calculation chain.
struct TemplateXml {
    QByteArray moreSheets;                            // after the two in the workbook's <sheets>
    QByteArray workbookTail;                          // after <sheets> in the workbook, e.g. a <calcPr>
    QByteArray total = "<sheetData/>";                // inside the first <worksheet>
    QByteArray details = "<sheetData/>";              // inside the second <worksheet>
    QByteArray detailsName = "Details";               // the second sheet's, as the workbook writes it
    QByteArray detailsPart;                           // when set, the whole second worksheet part
    QByteArray detailsTarget = "worksheets/sheet2.xml"; // the part the workbook names for "Details"
    QByteArray detailsType = "worksheet";             // of the second sheet: "chartsheet" for a chart
    qint64 detailsBlanks = 0;                         // blanks after it, written a MiB at a time
    int fillers = 0;                                  // parts "xl/media/filler<n>.bin" of blanks
    qint64 fillerBlanks = 0;                          // the blanks of each
    QByteArray moreRelationships;                     // after the workbook's relationships
    std::vector<std::pair<QByteArray, QByteArray>> moreParts; // after all others: name and bytes
};

// Throws std::runtime_error when the file cannot be written.
void WriteTemplate(const QString &fileName, const TemplateXml &xml);

// A package of these parts (name and bytes), in this order; throws std::runtime_error when the
// file cannot be written.
void WritePackage(const QString &fileName, const std::vector<std::pair<QString, QByteArray>> &parts);

} // namespace testsupport
