// The workbook model and its .xlsx writing through libxlsxwriter.
#include "platform/excel/excel.h"

#include "platform/excel/ooxml.h"
#include "platform/excel/readback.h"

#include "platform/win/clock.h"
#include "platform/win/paths.h"
#include "platform/win/shellopen.h"
#include "platform/win/sysutils.h"
#include "platform/win/unnamedfile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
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

// The opener in use, made on the first call and handed out by reference so that SetOpener can
// replace it. The shared pointer makes the answer copyable, as std::function requires, and keeps
// the opening alive for as long as its answer is held.
Opener &CurrentOpener()
{
    static Opener opener = [](const QString &fileName) -> OpenAnswer {
        auto opening = std::make_shared<win::ShellOpening>(fileName);
        return [opening] { return opening->Answer(); };
    };
    return opener;
}

lxw_color_t RgbOf(Color color)
{
    // Red sits in the lowest byte of a Color but in the highest of the writer's 24 bits, so
    // 0x0000FF becomes 0xFF0000.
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
        // The -1 marks a cell without fill. SetFill keeps colours within 24 bits, so it cannot be
        // mistaken for one, and a black fill (0) gets a key of its own.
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
    // The formats belong to the workbook and are freed by workbook_close, so these pointers must
    // not be used after it.
    std::map<std::tuple<qint64, bool, bool>, lxw_format *> formats_;
};

// A name for a file: the characters no file name on the desktops may hold, and control
// characters, become "_"; no leading dot, no more than 100 characters.
QString FileNamePart(const QString &name)
{
    // Runs of white space, line breaks included, become single blanks before the cut to 100.
    // "Sales: Q1" goes on to become "Sales_ Q1", and a name of dots alone ends up empty and takes
    // the fallback below.
    QString part = name.simplified().left(100);
    for (QChar &c : part)
        if (c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    while (part.startsWith(QLatin1Char('.')))
        part.remove(0, 1);
    return part.isEmpty() ? QStringLiteral("Workbook") : part;
}

constexpr int MaxNamesAlike = 999;

// Writes the workbook as a new file in `folder`, under the first of "<stem>.xlsx",
// "<stem> (2).xlsx", ... that no file has, never over one. The file has no name until it is whole.
QString WriteNew(const Workbook &book, const QString &folder, const QString &stem)
{
    // (the name is joined, not formatted: it may hold "%1")
    const auto name = [&](int n) {
        return folder + stem + (n == 1 ? QString() : QStringLiteral(" (%1)").arg(n)) + QStringLiteral(".xlsx");
    };
    int n = 1;
    // This search only finds a likely name, because another program may take it while the workbook
    // is being written. CommitNew below has the last word.
    while (n <= MaxNamesAlike && QFileInfo(name(n)).exists())
        ++n;
    if (n > MaxNamesAlike)
        throw ExcelError(QStringLiteral("Too many workbooks named %1").arg(stem));
    try {
        // Made as any new file of the user's.
        win::UnnamedFile file(name(n));
        book.SaveAs(file.OpenPath());
        // The number goes on from where the search stopped, so a name taken in the meantime is
        // passed over without writing the workbook again.
        for (; n <= MaxNamesAlike; ++n)
            if (file.CommitNew(name(n)))
                return name(n);
    } catch (const win::FileError &error) {
        throw WriteError(name(n), error.Reason());
    } catch (const WriteError &error) {
        // SaveAs knows only the path it was given for the nameless file, so the error is thrown
        // anew under the name the user would have seen.
        throw WriteError(name(n), error.Reason());
    }
    throw ExcelError(QStringLiteral("Too many workbooks named %1").arg(stem));
}

// Opens workbooks one after another from the window thread's event loop, never waiting there:
// each opener's answer is asked for until it comes or OpenWaitMs have passed by the clock.
class Opening : public QObject {
public:
    Opening(QStringList files, NotOpenedHandler tell) : files_(std::move(files)), tell_(std::move(tell)) {}

    // Looks at the answer awaited and opens on while the answers come; true when it is over.
    bool Step()
    {
        win::Clock &clock = win::CurrentClock();
        for (; next_ < files_.size(); ++next_) {
            // No answer held means that the file at next_ has not been started yet. Otherwise this
            // is a later look at the same file, and its starting time must stay as it is.
            if (!answer_) {
                // With an empty opener set, the file counts as refused.
                answer_ = CurrentOpener() ? CurrentOpener()(files_[next_]) : Answered(false);
                started_ = clock.NowMs();
            }
            const std::optional<bool> opened = answer_();
            // next_ and answer_ stay as they are, so the next Step asks again for the same file.
            if (!opened && clock.NowMs() - started_ < OpenWaitMs)
                return false;
            answer_ = nullptr; // an opener that has not answered is left to run
            // The first failure ends the run. If the second of three files is refused, the handler
            // is told of the second and the third, and the third is never tried.
            if (!opened || !*opened) {
                Tell(opened ? NotOpened::Refused : NotOpened::NoAnswer);
                return true;
            }
        }
        return true;
    }

private:
    void Tell(NotOpened why)
    {
        if (tell_)
            win::IgnoreFailure<win::AnyFailure>("the handler tells the user; nothing may reach the event loop",
                                                [&] { tell_(why, files_.mid(next_)); });
    }

    QStringList files_;
    NotOpenedHandler tell_;
    // The file being opened; all those before it have been answered with success.
    qsizetype next_ = 0;
    OpenAnswer answer_;
    qint64 started_ = 0;
};

constexpr int OpenPollMs = 20;

// The system's reason of a failure of the writer: errno, which the writer leaves set for a
// failure of a file, else its own text.
QString WriterReason(lxw_error error, int systemError)
{
    switch (error) {
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        // An errno of 0 says nothing about the cause, so the writer's own text is used then, as it
        // is for errors that do not come from files.
        if (systemError != 0)
            return QString::fromLocal8Bit(std::strerror(systemError));
        break;
    default:
        break;
    }
    QString text = QString::fromUtf8(lxw_strerror(error));
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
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
    // A place not yet used gets an empty cell here, so even setting bold to false leaves a cell
    // behind. The check comes first, so that a bad place adds nothing.
    return cells_[{row, column}];
}

void Worksheet::SetValue(int row, int column, const QVariant &value)
{
    switch (value.typeId()) {
    // An invalid QVariant empties the cell but leaves its fill, bold and border. Types not listed,
    // such as Booleans and dates, are refused before a cell is touched.
    case QMetaType::UnknownType:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::QString: {
        Cell &cell = At(row, column);
        cell.value = value;
        // SaveAs looks at the formula before the value, so an old formula left here would hide the
        // new value.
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
    // The result is stored in the file beside the formula, for programs that show it without
    // calculating.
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
    // Row 1 is always valid, so this tests the column alone.
    CheckPlace(1, column);
    if (width < 0 || width > 255)
        throw ExcelError(QStringLiteral("Column width %1 is out of range").arg(width));
    widths_[column] = width;
}

const Cell *Worksheet::CellAt(int row, int column) const
{
    // Unlike At, this adds no cell; null means that nothing was ever set at that place.
    const auto found = cells_.find({row, column});
    return found == cells_.end() ? nullptr : &found->second;
}

// ---- Workbook ----

Workbook::Workbook() : Workbook(QStringList{QStringLiteral("Sheet1")}) {}

Workbook::Workbook(const QStringList &sheetNames)
{
    if (sheetNames.isEmpty())
        throw ExcelError(QStringLiteral("A workbook needs a worksheet"));
    for (const QString &name : sheetNames) {
        // sheets_ holds every sheet in order, and worksheets_ holds the places of those that
        // callers can reach by number. In a new workbook the two lists match one to one.
        worksheets_.push_back(sheets_.size());
        sheets_.push_back(std::make_unique<Worksheet>(name));
    }
}

Worksheet &Workbook::Worksheets(int index)
{
    if (index < 1 || index > Count())
        throw ExcelError(QStringLiteral("The workbook has no worksheet %1").arg(index));
    return *sheets_[worksheets_[std::size_t(index - 1)]];
}

void Workbook::Activate(int index)
{
    // Called for its range check alone. active_ is a place among all sheets, counted from 0: if a
    // template flags its sheets true, false, true, index 2 gives place 2.
    Worksheets(index);
    active_ = int(worksheets_[std::size_t(index - 1)]);
}

std::unique_ptr<Workbook> Workbook::FromTemplate(const QString &templateFile)
{
    return FromTemplate(std::make_shared<const TemplateInfo>(ReadTemplate(templateFile)));
}

std::unique_ptr<Workbook> Workbook::FromTemplate(std::shared_ptr<const TemplateInfo> checked)
{
    auto book = std::make_unique<Workbook>(checked->sheetNames);
    // The constructor has listed every sheet as reachable, so the list is made again from the
    // template's flags. sheets_ keeps them all, so that places still match those in the template.
    book->worksheets_.clear();
    for (std::size_t i = 0; i < checked->worksheet.size(); ++i)
        if (checked->worksheet[i])
            book->worksheets_.push_back(i);
    book->active_ = checked->activeSheet - 1;
    // The pointer is moved last because the lines above still read through it. Workbooks made from
    // the same template share one TemplateInfo.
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
    // The writer puts each part into a temporary file in this folder first and does not check
    // those writes: what a full disk cuts there is found by reading the workbook back.
    const QString temporaryFolder = QDir::tempPath();
    // The options hold only a pointer to these bytes, so they need a variable that is still alive
    // when workbook_new_opt reads them.
    QByteArray temporaryFolderName = QFile::encodeName(temporaryFolder);
    lxw_workbook_options options{};
    options.tmpdir = temporaryFolderName.data();
    lxw_workbook *book = workbook_new_opt(QFile::encodeName(fileName).constData(), &options);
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
                // Places count from 1 in the model and from 0 in the writer: cell (1, 1) goes to
                // (0, 0).
                const lxw_row_t row = lxw_row_t(place.first - 1);
                const lxw_col_t column = lxw_col_t(place.second - 1);
                lxw_format *format = formats.For(cell);
                lxw_error error = LXW_NO_ERROR;
                // The formula is tested first because its result is kept in the value and would
                // otherwise be written as a plain number. A cell without a value is written for
                // its format; the writer skips a blank that has none.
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
        // Closing is also what frees the writer's workbook, and it may put a file on the disk, so
        // the removal has to come after it.
        workbook_close(book);
        QFile::remove(fileName);
        throw;
    }
    // Successful calls do not reset errno, so it is cleared before the close and copied right
    // after, before another call can change it.
    errno = 0;
    const lxw_error error = workbook_close(book);
    const int systemError = errno;
    if (error != LXW_NO_ERROR) {
        QFile::remove(fileName);
        throw WriteError(fileName, WriterReason(error, systemError));
    }
    // A close without error is not proof of a whole file, so the result is read back, and a
    // damaged one is removed before the error is thrown.
    const QString damage = DamageOf(fileName);
    if (!damage.isEmpty()) {
        QFile::remove(fileName);
        throw WriteError(fileName, QStringLiteral("the workbook as written is damaged: %1 (the writer's temporary files in "
                                                  "%2 were not written whole)")
                                       .arg(damage, temporaryFolder));
    }
}

// ---- opening ----

Opener SetOpener(Opener opener)
{
    // The former opener is handed back so that the caller can restore it later.
    Opener previous = std::move(CurrentOpener());
    CurrentOpener() = std::move(opener);
    return previous;
}

OpenAnswer Answered(bool opened)
{
    // The answer is there at the first look, so an Opening goes on to the next file or ends
    // without waiting.
    return [opened] { return std::optional<bool>(opened); };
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
    // Each template is read once per Application and found again by its name as given, so later
    // changes to the file are not seen. A reading that throws leaves no entry.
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

void Application::Close(Workbook &book)
{
    // Only workbooks from saved_ on can be closed. Removing an earlier one would shift the rest
    // and make saved_ point past a workbook not yet written.
    const auto found = std::find_if(books_.begin() + std::ptrdiff_t(saved_), books_.end(),
                                    [&](const auto &open) { return open.get() == &book; });
    if (found == books_.end())
        throw ExcelError(QStringLiteral("The workbook is saved already"));
    books_.erase(found);
}

QStringList Application::Save(const QString &name)
{
    QStringList files;
    if (saved_ == books_.size())
        return files;
    const QString folder = WorkbookFolder();
    // The stem is made once, so the workbooks of one Save share its time and are told apart by
    // WriteNew's numbers.
    const QString stem = FileNamePart(name) + QLatin1Char(' ') +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    std::error_code made;
    // A folder that already exists is no error here.
    std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), made);
    if (made) // the first workbook cannot be written
        throw WriteError(folder + stem + QStringLiteral(".xlsx"), QString::fromLocal8Bit(made.message()));
    // saved_ moves on only after a workbook is written. If the second of three fails, the first
    // stays counted and listed for Open, and a later Save begins with the second.
    for (; saved_ < books_.size(); ++saved_) {
        files << WriteNew(*books_[saved_], folder, stem);
        files_ << files.back();
    }
    return files;
}

void Application::Open(NotOpenedHandler tell)
{
    auto opening = std::make_unique<Opening>(files_.mid(opened_), std::move(tell));
    // All files up to here count as handed over, whether they open or not, so a second Open takes
    // only those saved since.
    opened_ = files_.size();
    // The first look happens at once, and if everything is settled by then, no timer is needed and
    // the object is freed here.
    if (opening->Step())
        return;
    Opening *running = opening.release();
    running->setParent(QCoreApplication::instance()); // gone with the application
    auto *poll = new QTimer(running);
    QObject::connect(poll, &QTimer::timeout, running, [running] {
        // This runs inside a signal of the timer, which the object owns, so the object is deleted
        // later from the event loop and not on the spot.
        if (running->Step())
            running->deleteLater();
    });
    poll->start(OpenPollMs);
}

} // namespace excel
