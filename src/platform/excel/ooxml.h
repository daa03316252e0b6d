#pragma once
// Workbook files of the Office Open XML format (.xlsx, .xltx), as far as templates need them: a
// workbook made from a template is a copy of the template file with the cells the program wrote
// put into its worksheets; every other part (styles, column widths, fills, page setup, headers,
// the template's own cells and formulas) stays as the template has it.
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>
#include <vector>

namespace excel {

class Worksheet;

// A formula as the spreadsheet program keeps it: without the "=", its names in capitals (text
// in double quotes as typed).
QString StoredFormula(const QString &formula);

// A template read and checked whole: its sheets, and what the copies made of it need to know of
// its parts, so that each copy reads the template once more but checks nothing again.
struct TemplateInfo {
    QString fileName;
    QStringList sheetNames;      // every sheet in the workbook's order
    std::vector<bool> worksheet; // of each: whether it is a worksheet (a chart sheet is not)
    int activeSheet = 1;         // from 1, among every sheet
    struct Outline;              // the parts the copies change and what they hold, and the file (workbookcopy.h)
    std::shared_ptr<const Outline> outline;
};

// The sheets of a template, every part of which is unpacked once to check it (the parts a copy
// reads as XML are read whole); a file in the old binary format throws OldFormatError, anything
// else that is not such a workbook (or too large, too deeply nested or too costly to read)
// TemplateError.
TemplateInfo ReadTemplate(const QString &templateFile);

// Writes fileName as a workbook copied from the template, with the cells of `sheets` (one per
// sheet of the template, in its order) written into it and sheet `active` (from 1) shown first.
// The template's formulas are written without their saved results, so that every reader computes
// them. The parts pass through a piece at a time: memory does not grow with the template. Anything
// wrong with the template (also a file that is not the one checked: another device, inode, size,
// modification or change time) throws TemplateError naming it, and fileName is removed.
void WriteFromTemplate(const TemplateInfo &checked, const std::vector<const Worksheet *> &sheets, int active,
                       const QString &fileName);

} // namespace excel
