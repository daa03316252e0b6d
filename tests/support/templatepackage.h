#pragma once
// Workbook templates written part by part, for templates no spreadsheet program would save: saved
// formula results, manual calculation, parts that unpack to a great size, deep nesting.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace testsupport {

// A package of two worksheets, "Total" and "Details", with a calculation chain.
struct TemplateXml {
    QByteArray workbookTail;                          // after <sheets> in the workbook, e.g. a <calcPr>
    QByteArray total = "<sheetData/>";                // inside the first <worksheet>
    QByteArray details = "<sheetData/>";              // inside the second <worksheet>
    qint64 detailsBlanks = 0;                         // blanks after it, written a MiB at a time
};

// Throws std::runtime_error when the file cannot be written.
void WriteTemplate(const QString &fileName, const TemplateXml &xml);

} // namespace testsupport
