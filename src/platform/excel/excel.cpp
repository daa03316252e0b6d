// The workbook model and its .xlsx writing through libxlsxwriter.
#include "platform/excel/excel.h"

#include <QDesktopServices>
#include <QDir>
#include <QTemporaryFile>
#include <QUrl>
#include <QXmlStreamReader>

#include <tuple>
#include <unzip.h>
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
    static Opener opener = [](const QString &fileName) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
    };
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

void Check(lxw_error error, const QString &what)
{
    if (error != LXW_NO_ERROR)
        throw ExcelError(what + QStringLiteral(": ") + QString::fromUtf8(lxw_strerror(error)));
}

QByteArray ReadZipEntry(const QString &zipFile, const char *entry)
{
    unzFile zip = unzOpen(QFile::encodeName(zipFile).constData());
    if (!zip)
        throw ExcelError(QStringLiteral("Cannot open the workbook %1").arg(zipFile));
    QByteArray data;
    bool ok = unzLocateFile(zip, entry, 0) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK;
    if (ok) {
        char buffer[16384];
        int read = 0;
        while ((read = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
            data.append(buffer, read);
        ok = read == 0;
        unzCloseCurrentFile(zip);
    }
    unzClose(zip);
    if (!ok)
        throw ExcelError(QStringLiteral("Cannot read %1 of the workbook %2").arg(QLatin1String(entry), zipFile));
    return data;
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
    case QMetaType::QString:
        At(row, column).value = value;
        return;
    default:
        throw ExcelError(QStringLiteral("A cell cannot hold a value of type %1").arg(QLatin1String(value.typeName())));
    }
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

void Workbook::SaveAs(const QString &fileName) const
{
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
                if (cell.value.typeId() == QMetaType::QString)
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

QStringList ReadSheetNames(const QString &fileName)
{
    QXmlStreamReader xml(ReadZipEntry(fileName, "xl/workbook.xml"));
    QStringList names;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("sheet"))
            names << xml.attributes().value(QLatin1String("name")).toString();
    }
    if (xml.hasError() || names.isEmpty())
        throw ExcelError(QStringLiteral("The workbook %1 lists no worksheets").arg(fileName));
    return names;
}

// ---- Application ----

Workbook &Application::AddWorkbook()
{
    books_.push_back(std::make_unique<Workbook>());
    return *books_.back();
}

Workbook &Application::AddWorkbook(const QString &templateFile)
{
    books_.push_back(std::make_unique<Workbook>(ReadSheetNames(templateFile)));
    return *books_.back();
}

Workbook &Application::Workbooks(int index)
{
    if (index < 1 || index > Count())
        throw ExcelError(QStringLiteral("There is no workbook %1").arg(index));
    return *books_[std::size_t(index - 1)];
}

QStringList Application::Show()
{
    QStringList files;
    for (; shown_ < books_.size(); ++shown_) {
        QTemporaryFile file(QDir::tempPath() + QStringLiteral("/kortelo-XXXXXX.xlsx"));
        file.setAutoRemove(false); // the desktop's program keeps it open for the user
        if (!file.open())
            throw ExcelError(QStringLiteral("Cannot create a temporary workbook file"));
        const QString fileName = file.fileName();
        file.close();
        books_[shown_]->SaveAs(fileName);
        files << fileName;
        if (!CurrentOpener() || !CurrentOpener()(fileName))
            throw ExcelError(QStringLiteral("Cannot open %1").arg(fileName));
    }
    return files;
}

} // namespace excel
