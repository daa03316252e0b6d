// The workbook model and its .xlsx writing through libxlsxwriter.
#include "platform/excel/excel.h"

#include "platform/excel/ooxml.h"

#include "platform/win/paths.h"
#include "platform/win/shellopen.h"

#include <QDateTime>
#include <QDir>
#include <QRandomGenerator>

#include <exception>
#include <tuple>
#include <xlsxwriter.h>

namespace excel {

namespace {

void CheckPlace(int row, int column)
{
    // The sheet limits of the .xlsx format.
    if (row < 1 || row > 1048576 || column < 1 || column > 16384)
        throw ExcelError(QStringLiteral("Cell (%1, %2) is outside the worksheet").arg(row).arg(column));
}

Opener &CurrentOpener()
{
    static Opener opener = win::ShellOpen;
    return opener;
}

lxw_color_t RgbOf(Color color)
{
    const quint32 red = color & 0xFF, green = (color >> 8) & 0xFF, blue = (color >> 16) & 0xFF;
    const lxw_color_t rgb = (red << 16) | (green << 8) | blue;
    return rgb == 0 ? lxw_color_t(LXW_COLOR_BLACK) : rgb; // the writer reads 0 as "no colour"
}

// One format per combination of fill, bold and border, made on first use.
class Formats {
public:
    explicit Formats(lxw_workbook *book) : book_(book) {}
    lxw_format *For(const Cell &cell)
    {
        if (!cell.fill && !cell.bold && !cell.border)
            return nullptr;
        const auto key = std::make_tuple(cell.fill ? qint64(*cell.fill) : -1, cell.bold, cell.border);
        auto found = formats_.find(key);
        if (found != formats_.end())
            return found->second;
        lxw_format *format = workbook_add_format(book_);
        if (cell.fill) {
            format_set_pattern(format, LXW_PATTERN_SOLID);
            format_set_bg_color(format, RgbOf(*cell.fill));
        }
        if (cell.bold)
            format_set_bold(format);
        if (cell.border)
            format_set_border(format, LXW_BORDER_THIN);
        formats_.emplace(key, format);
        return format;
    }

private:
    lxw_workbook *book_;
    std::map<std::tuple<qint64, bool, bool>, lxw_format *> formats_;
};

// A name for a file: the characters no file name on the desktops may hold, and control
// characters, become "_"; no leading dot, no more than 100 characters.
QString FileNamePart(const QString &name)
{
    QString part = name.simplified().left(100);
    for (QChar &c : part)
        if (c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    while (part.startsWith(QLatin1Char('.')))
        part.remove(0, 1);
    return part.isEmpty() ? QStringLiteral("Workbook") : part;
}

// Writes the workbook under a temporary name in `folder` and then gives it the first free name of
// "<stem>.xlsx", "<stem> (2).xlsx", ...; on failure nothing is left under either name.
QString WriteNew(const Workbook &book, const QString &folder, const QString &stem)
{
    // Made as any new file of the user's (a temporary file would be readable by its owner only).
    QString temporary;
    for (int attempt = 1; temporary.isEmpty(); ++attempt) {
        QFile file(folder + QLatin1Char('.') + stem + QLatin1Char('.') +
                   QString::number(QRandomGenerator::global()->generate(), 16) + QStringLiteral(".part"));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            temporary = file.fileName();
        else if (!file.exists() || attempt == 100)
            throw ExcelError(QStringLiteral("Cannot create a file in %1: %2").arg(folder, file.errorString()));
    }
    try {
        book.SaveAs(temporary);
        for (int n = 1; n < 1000; ++n) {
            // (the name is joined, not formatted: it may hold "%1")
            const QString fileName =
                folder + stem + (n == 1 ? QString() : QStringLiteral(" (%1)").arg(n)) + QStringLiteral(".xlsx");
            QFile file(temporary);
            if (file.rename(fileName)) // never over an existing file
                return fileName;
            if (!QFile::exists(fileName))
                throw ExcelError(QStringLiteral("Cannot create %1: %2").arg(fileName, file.errorString()));
        }
        throw ExcelError(QStringLiteral("Too many workbooks named %1").arg(stem));
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
}

void Check(lxw_error error, const QString &what)
{
    if (error != LXW_NO_ERROR)
        throw ExcelError(what + QStringLiteral(": ") + QString::fromUtf8(lxw_strerror(error)));
}

} // namespace

// ---- Worksheet ----

Cell &Worksheet::At(int row, int column)
{
    CheckPlace(row, column);
    return cells_[{row, column}];
}

void Worksheet::SetValue(int row, int column, const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::QString: {
        Cell &cell = At(row, column);
        cell.value = value;
        cell.formula.clear();
        return;
    }
    default:
        throw ExcelError(QStringLiteral("A cell cannot hold a value of type %1").arg(QLatin1String(value.typeName())));
    }
}

void Worksheet::SetFormula(int row, int column, const QString &formula, double result)
{
    if (!formula.startsWith(QLatin1Char('=')) || formula.size() < 2)
        throw ExcelError(QStringLiteral("\"%1\" is not a formula").arg(formula));
    Cell &cell = At(row, column);
    cell.formula = formula;
    cell.value = result;
}

void Worksheet::SetFill(int row, int column, Color color)
{
    At(row, column).fill = color & 0xFFFFFF;
}

void Worksheet::SetBold(int row, int column, bool bold)
{
    At(row, column).bold = bold;
}

void Worksheet::SetBorder(int row, int column, bool thin)
{
    At(row, column).border = thin;
}

void Worksheet::SetColumnWidth(int column, double width)
{
    CheckPlace(1, column);
    if (width < 0 || width > 255)
        throw ExcelError(QStringLiteral("Column width %1 is out of range").arg(width));
    widths_[column] = width;
}

const Cell *Worksheet::CellAt(int row, int column) const
{
    const auto found = cells_.find({row, column});
    return found == cells_.end() ? nullptr : &found->second;
}

// ---- Workbook ----

Workbook::Workbook() : Workbook(QStringList{QStringLiteral("Sheet1")}) {}

Workbook::Workbook(const QStringList &sheetNames)
{
    if (sheetNames.isEmpty())
        throw ExcelError(QStringLiteral("A workbook needs a worksheet"));
    for (const QString &name : sheetNames)
        sheets_.push_back(std::make_unique<Worksheet>(name));
}

Worksheet &Workbook::Worksheets(int index)
{
    if (index < 1 || index > Count())
        throw ExcelError(QStringLiteral("The workbook has no worksheet %1").arg(index));
    return *sheets_[std::size_t(index - 1)];
}

void Workbook::Activate(int index)
{
    Worksheets(index);
    active_ = index - 1;
}

std::unique_ptr<Workbook> Workbook::FromTemplate(const QString &templateFile)
{
    return FromTemplate(std::make_shared<const TemplateInfo>(ReadTemplate(templateFile)));
}

std::unique_ptr<Workbook> Workbook::FromTemplate(std::shared_ptr<const TemplateInfo> checked)
{
    auto book = std::make_unique<Workbook>(checked->sheetNames);
    book->active_ = checked->activeSheet - 1;
    book->template_ = std::move(checked);
    return book;
}

void Workbook::SaveAs(const QString &fileName) const
{
    if (template_) {
        std::vector<const Worksheet *> sheets;
        for (const auto &sheet : sheets_) {
            if (!sheet->ColumnWidths().empty())
                throw ExcelError(QStringLiteral("The columns of a template's worksheet keep the template's widths"));
            sheets.push_back(sheet.get());
        }
        WriteFromTemplate(*template_, sheets, active_ + 1, fileName);
        return;
    }
    lxw_workbook *book = workbook_new(QFile::encodeName(fileName).constData());
    if (!book)
        throw ExcelError(QStringLiteral("Cannot create the workbook %1").arg(fileName));
    try {
        Formats formats(book);
        for (std::size_t i = 0; i < sheets_.size(); ++i) {
            const Worksheet &sheet = *sheets_[i];
            lxw_worksheet *out = workbook_add_worksheet(book, sheet.Name().toUtf8().constData());
            if (!out)
                throw ExcelError(QStringLiteral("Bad worksheet name \"%1\"").arg(sheet.Name()));
            for (const auto &[column, width] : sheet.ColumnWidths())
                Check(worksheet_set_column(out, lxw_col_t(column - 1), lxw_col_t(column - 1), width, nullptr),
                      QStringLiteral("Column width"));
            for (const auto &[place, cell] : sheet.Cells()) {
                const lxw_row_t row = lxw_row_t(place.first - 1);
                const lxw_col_t column = lxw_col_t(place.second - 1);
                lxw_format *format = formats.For(cell);
                lxw_error error = LXW_NO_ERROR;
                if (!cell.formula.isEmpty())
                    error = worksheet_write_formula_num(out, row, column, StoredFormula(cell.formula).toUtf8().constData(),
                                                        format, cell.value.toDouble());
                else if (cell.value.typeId() == QMetaType::QString)
                    error = worksheet_write_string(out, row, column, cell.value.toString().toUtf8().constData(),
                                                   format);
                else if (cell.value.isValid())
                    error = worksheet_write_number(out, row, column, cell.value.toDouble(), format);
                else
                    error = worksheet_write_blank(out, row, column, format);
                Check(error, QStringLiteral("Cell (%1, %2)").arg(place.first).arg(place.second));
            }
            if (int(i) == active_)
                worksheet_activate(out);
        }
    } catch (...) {
        workbook_close(book);
        QFile::remove(fileName);
        throw;
    }
    Check(workbook_close(book), QStringLiteral("Writing %1").arg(fileName));
}

// ---- opening ----

Opener SetOpener(Opener opener)
{
    Opener previous = std::move(CurrentOpener());
    CurrentOpener() = std::move(opener);
    return previous;
}

QString WorkbookFolder()
{
    return win::DocumentsFolder() + QStringLiteral("Kortelo/");
}

QStringList ReadSheetNames(const QString &fileName)
{
    return ReadTemplate(fileName).sheetNames;
}

// ---- Application ----

Workbook &Application::AddWorkbook()
{
    books_.push_back(std::make_unique<Workbook>());
    return *books_.back();
}

Workbook &Application::AddWorkbook(const QString &templateFile)
{
    auto checked = templates_.find(templateFile);
    if (checked == templates_.end())
        checked = templates_.emplace(templateFile, std::make_shared<const TemplateInfo>(ReadTemplate(templateFile))).first;
    books_.push_back(Workbook::FromTemplate(checked->second));
    return *books_.back();
}

Workbook &Application::Workbooks(int index)
{
    if (index < 1 || index > Count())
        throw ExcelError(QStringLiteral("There is no workbook %1").arg(index));
    return *books_[std::size_t(index - 1)];
}

QStringList Application::Show(const QString &name)
{
    QStringList files;
    notOpened_.clear();
    if (shown_ == books_.size())
        return files;
    const QString folder = WorkbookFolder();
    if (!QDir().mkpath(folder))
        throw ExcelError(QStringLiteral("Cannot make the folder %1").arg(folder));
    const QString stem = FileNamePart(name) + QLatin1Char(' ') +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    std::exception_ptr failure;
    try {
        for (; shown_ < books_.size(); ++shown_)
            files << WriteNew(*books_[shown_], folder, stem);
    } catch (...) {
        failure = std::current_exception();
    }
    for (const QString &fileName : files)
        if (!notOpened_.isEmpty() || !CurrentOpener() || !CurrentOpener()(fileName))
            notOpened_ << fileName;
    if (failure)
        std::rethrow_exception(failure);
    return files;
}

} // namespace excel
