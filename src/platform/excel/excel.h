#pragma once
// A small stand-in for the spreadsheet program the exports fill: workbooks of worksheets whose
// cells (row and column from 1) take whole numbers, decimal numbers, texts and formulas with
// their results, with a fill colour, bold type and thin borders, and column widths. The
// workbooks are saved, each to an .xlsx file of its own in the user's workbook folder, and then
// opened with the desktop's program, so that the user's work is kept where the user finds it.
// Anything outside this model throws excel::ExcelError.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace excel {

struct TemplateInfo; // ooxml.h

class ExcelError : public std::runtime_error {
public:
    explicit ExcelError(const QString &text) : std::runtime_error(text.toStdString()) {}
};

// A workbook file that could not be written: its name and the system's reason ("No space left on
// device"), or how it came out damaged.
class WriteError : public ExcelError {
public:
    WriteError(const QString &fileName, const QString &reason)
        : ExcelError(QStringLiteral("Cannot write the workbook %1: %2").arg(fileName, reason)), fileName_(fileName),
          reason_(reason)
    {
    }
    const QString &FileName() const { return fileName_; }
    const QString &Reason() const { return reason_; }

private:
    QString fileName_, reason_;
};

// A template in the old binary format (an OLE compound file, .xls/.xlt), which this stand-in
// cannot fill.
class OldFormatError : public ExcelError {
public:
    explicit OldFormatError(const QString &fileName)
        : ExcelError(QStringLiteral("%1 is in the old binary format").arg(fileName)), fileName_(fileName)
    {
    }
    const QString &FileName() const { return fileName_; }

private:
    QString fileName_;
};

// A template file the layer refuses: one of its parts unpacks to more than MaxTemplatePartSize
// bytes (Part names it) or all of them together to more than MaxTemplateSize (Part is empty), a
// part nests its elements deeper than MaxTemplateDepth, or the file is no workbook as the layer
// reads them or would cost more to read than its size (Reason says what). A missing template file
// is a plain ExcelError.
class TemplateError : public ExcelError {
public:
    enum class Kind { TooLarge, TooDeep, Unusable };
    TemplateError(Kind kind, const QString &part, const QString &reason)
        : ExcelError(reason), kind_(kind), part_(part), reason_(reason), text_(reason.toStdString())
    {
    }
    Kind WhatKind() const { return kind_; }
    const QString &Part() const { return part_; } // the part of the package, when one is to blame
    const QString &Reason() const { return reason_; } // "its part xl/... unpacks to more than 64 MiB"
    const QString &FileName() const { return fileName_; }
    void SetFileName(const QString &fileName)
    {
        fileName_ = fileName;
        text_ = QStringLiteral("The template %1 cannot be used: %2").arg(fileName, reason_).toStdString();
    }
    const char *what() const noexcept override { return text_.c_str(); }

private:
    Kind kind_;
    QString part_, reason_, fileName_;
    std::string text_;
};

inline constexpr qint64 MaxTemplatePartSize = 64 * 1024 * 1024;
inline constexpr qint64 MaxTemplateSize = 128 * 1024 * 1024; // all parts together
// Each sheet is a worksheet in memory: a short list of many sheets would cost more than the file.
inline constexpr int MaxTemplateSheets = 4096;
inline constexpr int MaxTemplateDepth = 256;
// Every part is copied into every workbook made: room for each sheet's part and four more of it
// (its relationships, a drawing with its relationships, comments), with the workbook's own.
inline constexpr int MaxTemplateParts = 5 * MaxTemplateSheets;
inline constexpr int MaxTemplateRelationships = MaxTemplateParts; // in one relationships part read
inline constexpr int MaxTemplatePartName = 1023;                  // bytes
// What the XML reader is given of a part at once: it checks each attribute of a tag against all
// before it, and holds a text or a tag whole. The tags of the parts read have a few dozen
// attributes at most (a sheet view 19, a part's root with its namespaces about a dozen); a cell
// holds 32,767 characters at most, a formula 8,192.
inline constexpr int MaxTemplateAttributes = 256;
inline constexpr qint64 MaxTemplateToken = 1024 * 1024; // characters of a text, tag or comment

// The spreadsheet program's colour value: red in the lowest byte, then green, then blue.
using Color = quint32;

struct Cell {
    QVariant value; // int, qlonglong, double or QString; invalid while empty
    // A formula as typed ("=sum(D3:D5)"); its value is the result stored with it, which a reader
    // that does not recalculate shows.
    QString formula;
    std::optional<Color> fill;
    bool bold = false;
    bool border = false;
};

class Worksheet {
public:
    explicit Worksheet(const QString &name) : name_(name) {}
    const QString &Name() const { return name_; }

    // A whole number, a decimal number or a text; an invalid value empties the cell.
    void SetValue(int row, int column, const QVariant &value);
    void SetFormula(int row, int column, const QString &formula, double result);
    void SetFill(int row, int column, Color color);
    void SetBold(int row, int column, bool bold);
    void SetBorder(int row, int column, bool thin);
    void SetColumnWidth(int column, double width);

    // The cell, or null when nothing was set there.
    const Cell *CellAt(int row, int column) const;
    const std::map<std::pair<int, int>, Cell> &Cells() const { return cells_; }
    const std::map<int, double> &ColumnWidths() const { return widths_; }

private:
    Cell &At(int row, int column);

    QString name_;
    std::map<std::pair<int, int>, Cell> cells_;
    std::map<int, double> widths_;
};

class Workbook {
public:
    // An empty workbook has one worksheet, "Sheet1".
    Workbook();
    // A workbook with worksheets of these names (at least one).
    explicit Workbook(const QStringList &sheetNames);
    // A workbook made from a template file (.xltx, .xlsx): the template's sheets, empty here;
    // saving writes a copy of the template with the cells set here written into it.
    static std::unique_ptr<Workbook> FromTemplate(const QString &templateFile);
    // The same of a template read and checked before (ReadTemplate, ooxml.h).
    static std::unique_ptr<Workbook> FromTemplate(std::shared_ptr<const TemplateInfo> checked);

    // The worksheets, as the spreadsheet program counts them: a chart sheet is none.
    int Count() const { return int(worksheets_.size()); }
    // Worksheets count from 1.
    Worksheet &Worksheets(int index);
    // The sheet shown first: a worksheet, or a chart sheet of a template shown so.
    Worksheet &ActiveSheet() { return *sheets_[std::size_t(active_)]; }
    // Shows worksheet `index` (from 1) first.
    void Activate(int index);

    // Writes the workbook as .xlsx; the active worksheet stays the one shown first. A file that
    // cannot be written throws WriteError, and so does a workbook of its own that does not read
    // back whole (the writer leaves some of its writes unchecked).
    void SaveAs(const QString &fileName) const;

private:
    std::vector<std::unique_ptr<Worksheet>> sheets_; // every sheet, in the workbook's order
    std::vector<std::size_t> worksheets_;             // of them, the worksheets
    int active_ = 0;                                  // in sheets_
    std::shared_ptr<const TemplateInfo> template_; // null for a workbook of its own
};

// The desktop's answer for a file being opened, asked again and again until it is given: nothing
// while it has not come, then whether the file opened. Asking never waits.
using OpenAnswer = std::function<std::optional<bool>()>;
// Starts opening a saved workbook for the user.
using Opener = std::function<OpenAnswer(const QString &fileName)>;
// Replaces the opener (the desktop's program by default, win::ShellOpening); returns the previous
// one.
Opener SetOpener(Opener opener);
// An answer given at once.
OpenAnswer Answered(bool opened);

// How long the desktop may take to answer for one workbook before the user is told where it is.
inline constexpr int OpenWaitMs = 3000;

// Why workbooks were not opened: the desktop said it could not, or it did not answer in time
// (it may still run the program, or fail later).
enum class NotOpened { Refused, NoAnswer };
// Hears of the workbooks not opened, from the window thread's event loop; it must not throw.
using NotOpenedHandler = std::function<void(NotOpened why, const QStringList &files)>;

// Where workbooks are saved: the "Kortelo" folder in the user's documents folder, with a
// trailing separator.
QString WorkbookFolder();

// The worksheet names of a workbook file made by the spreadsheet program (.xlsx/.xltx); a file in
// the old binary format throws OldFormatError.
QStringList ReadSheetNames(const QString &fileName);

class Application {
public:
    // An empty workbook.
    Workbook &AddWorkbook();
    // A workbook made from a template file (Workbook::FromTemplate); the template is read and
    // checked when it is first added, and its later workbooks are made from what was found.
    Workbook &AddWorkbook(const QString &templateFile);

    int Count() const { return int(books_.size()); }
    Workbook &Workbooks(int index);

    // Drops a workbook not saved yet, as closing it unsaved does.
    void Close(Workbook &book);

    // Writes every workbook not saved yet into the workbook folder (made when missing) as
    // "<name> <date> <time>.xlsx", never over an existing file (a name taken gets " (2)", " (3)",
    // ...); characters a file name cannot hold become "_". Each file has no name until it is
    // whole, so a failure, or the process killed, leaves nothing of it. Returns the files written;
    // a workbook that cannot be written throws (WriteError names its file and the system's
    // reason), and those written before it stay saved.
    QStringList Save(const QString &name);
    // Every workbook saved so far, in order.
    const QStringList &Saved() const { return files_; }
    // Opens the saved workbooks not opened yet, one after another, for the user, without waiting:
    // what the desktop has not answered for at once is followed from the window thread's event
    // loop. The first workbook the desktop cannot open, or does not answer for within OpenWaitMs
    // by the clock, ends the opening, and `tell` hears once of it and of those after it, which are
    // not tried.
    void Open(NotOpenedHandler tell);

private:
    std::vector<std::unique_ptr<Workbook>> books_;
    std::map<QString, std::shared_ptr<const TemplateInfo>> templates_; // checked, by file name
    std::size_t saved_ = 0;
    QStringList files_;   // every workbook saved, in order
    qsizetype opened_ = 0; // of them, those given to the opener
};

} // namespace excel
