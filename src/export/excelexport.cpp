// The Excel exports of the order and of the article.
#include "export/excelexport.h"

#include "data/cadcolors.h"
#include "data/database.h"
#include "details/columnvalues.h"
#include "export/exportframe.h"
#include "platform/excel/excel.h"
#include "platform/db/error.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/guard.h"
#include "platform/win/paths.h"
#include "platform/win/sysutils.h"
#include "platform/win/userformat.h"
#include "settings/messages.h"
#include "settings/settings.h"

#include <QDir>
#include <QFileInfo>

#include <functional>

namespace {

// Reads from whichever row the details table stands on, so every helper built on this depends on
// ForEachExportDetail having moved the cursor first.
const db::Field &Detail(const QString &name)
{
    return DataBase->TDetails.FieldByName(name);
}

const db::Field &Detail(const char *name)
{
    return Detail(QString::fromLatin1(name));
}

// Fills the %1 of a field name pattern with the edge number: "Pokr%1Name" and 2 give "Pokr2Name".
QString EdgeField(const char *pattern, int edge)
{
    return QString::fromLatin1(pattern).arg(edge);
}

// The heading of a plain export item: the display label of its field in the details table.
QString ItemHeading(int item)
{
    // Indexed by item number, so the order has to match the cases of ItemValue. From index 8 to 17
    // the entries come in pairs, length then band name, for edges 0 to 4.
    static const char *const fields[TXlsSettings::Count] = {
        "FNum",      "",          "Fx",        "Fy",        "FAmount",   "Fh",        "FLayer",
        "DSPName",   "FPokrLen0", "Pokr0Name", "FPokrLen1", "Pokr1Name", "FPokrLen2", "Pokr2Name",
        "FPokrLen3", "Pokr3Name", "FPokrLen4", "Pokr4Name", "FType",     "FGroupName"};
    // The detail code is put together from two tables and has no single field whose label could
    // serve, hence the empty entry above and a message of its own.
    if (item == 1)
        return LoadStr(msg::XlsName);
    return Detail(fields[item]).DisplayLabel();
}

// The value of a plain export item for the current detail.
QVariant ItemValue(int item, int quantity, double length, double width)
{
    switch (item) {
    case 0: return Detail("FNum").AsInteger();
    case 1: return DetailCode();
    case 2: return length;
    case 3: return width;
    case 4: return quantity;
    case 5: return Detail("Fh").AsInteger();
    case 6: return Detail("FLayer").AsString();
    case 7: return Detail("DSPName").AsString();
    case 18: return Detail("FType").AsString();
    case 19: return Detail("FGroupName").AsString();
    default: {
        // Items 8 to 17 arrive here, two per edge: even ones are the length, odd ones the band
        // name. Item 13 gives (13 - 8) / 2 = 2 and is odd, so it reads Pokr2Name.
        const int edge = (item - 8) / 2;
        if (item % 2 == 0)
            return Detail(EdgeField("FPokrLen%1", edge)).AsInteger();
        return Detail(EdgeField("Pokr%1Name", edge)).AsString();
    }
    }
}

// The edge order of the detailed and the template layouts: a turned detail lists its edges
// 3, 2, 0, 1.
bool IsTurned()
{
    const int tip = Detail("Ftip").AsInteger();
    const int turned = Detail("FPovorot").AsInteger();
    // The value of FPovorot that means turned depends on Ftip: 1 when Ftip is 3, but 2 when it is
    // below 3. Ftip 3 with FPovorot 2 is therefore not turned, and an Ftip above 3 never is.
    return (tip == 3 && turned == 1) || (tip < 3 && turned == 2);
}

// Writes one row, placing each item in the column the settings give it. Quantity and cut size are
// worked out once, before the loop, because they belong to the detail and not to an item.
void WritePlainDetail(excel::Worksheet &sheet, int row, bool wholeOrder)
{
    const int quantity = ExportQuantity(wholeOrder);
    double length = 0, width = 0;
    ExportCutSize(length, width);
    for (int item = 0; item < TXlsSettings::Count; ++item) {
        const int column = Settings.Xls[item];
        // A column of zero or less means the user left this item out. Two items set to the same
        // column are not caught: the later one overwrites the earlier.
        if (column <= 0)
            continue;
        sheet.SetValue(row, column, ItemValue(item, quantity, length, width));
        // Only the edge items are coloured. The length and the name of one edge share its colour,
        // found with the same pairing as in ItemValue.
        if (Settings.Xls.IsXlsPokrColor && item >= 8 && item <= 17) {
            const int edge = (item - 8) / 2;
            sheet.SetFill(row, column, CadColorValue(Detail(EdgeField("Pokr%1Col", edge)).AsInteger()));
        }
    }
}

// The columns are fixed here and have to stay in step with the headings array in
// ExportExcelDetailed.
void WriteDetailedDetail(excel::Worksheet &sheet, int row, bool wholeOrder)
{
    double length = 0, width = 0;
    ExportCutSize(length, width);
    const int quantity = ExportQuantity(wholeOrder);
    // Over a whole order the row carries the article's name as well as the detail number, so rows
    // of different articles can be told apart.
    if (wholeOrder)
        sheet.SetValue(row, 1, DetailCode());
    else
        sheet.SetValue(row, 1, Detail("FNum").AsInteger());
    sheet.SetValue(row, 2, Detail("FLayer").AsString());
    sheet.SetValue(row, 3, length);
    sheet.SetValue(row, 4, width);
    // Position in the row to edge number. For a turned detail columns 5 to 8 hold the colours of
    // edges 3, 2, 0 and 1.
    const int edges[2][4] = {{0, 1, 2, 3}, {3, 2, 0, 1}};
    const int(&order)[4] = edges[IsTurned() ? 1 : 0];
    for (int i = 0; i < 4; ++i)
        sheet.SetValue(row, 5 + i, Detail(EdgeField("Pokr%1Col", order[i])).AsInteger());
    sheet.SetValue(row, 9, quantity);
    // Edge 4 has no place in the four edge columns and shows only as this flag: 0 when its length
    // is above zero, else 1.
    sheet.SetValue(row, 10, Detail("FPokrLen4").AsInteger() > 0 ? 0 : 1);
    sheet.SetValue(row, 11, Detail("Fh").AsInteger());
}

double BandWidth(int edge)
{
    return Detail(EdgeField("Pokr%1Width", edge)).AsFloat();
}

// The quantity is always the whole order's, since ExportTollek has no single-article form. Width
// goes before length here, the reverse of the detailed layout.
void WriteTollekDetail(excel::Worksheet &sheet, int row)
{
    double length = 0, width = 0;
    ExportCutSize(length, width);
    // The limit itself is excluded: a length of 20 leaves the cell empty, 21 gets the star.
    if (Detail("FPokrLen4").AsInteger() > 20)
        sheet.SetValue(row, 1, QStringLiteral("*"));
    sheet.SetValue(row, 3, width);
    sheet.SetValue(row, 4, length);
    sheet.SetValue(row, 5, ExportQuantity(true));
    sheet.SetValue(row, 6, Detail("Fh").AsInteger());
    sheet.SetValue(row, 8, Detail("DSPName").AsString());
    // There is one cell for the band name, so the first edge with a band key above 1 supplies it
    // and the search stops. With no such edge the cell stays empty.
    for (int edge = 0; edge <= 4; ++edge)
        if (Detail(EdgeField("FPokr%1", edge)).AsInteger() > 1) {
            sheet.SetValue(row, 9, Detail(EdgeField("Pokr%1Name", edge)).AsString());
            break;
        }
    // The two pairs of opposite edges change columns for a turned detail. The order within a pair
    // matters too, because TollekBandText writes its first argument first.
    if (IsTurned()) {
        sheet.SetValue(row, 10, TollekBandText(BandWidth(3), BandWidth(2)));
        sheet.SetValue(row, 11, TollekBandText(BandWidth(0), BandWidth(1)));
    } else {
        sheet.SetValue(row, 10, TollekBandText(BandWidth(0), BandWidth(1)));
        sheet.SetValue(row, 11, TollekBandText(BandWidth(2), BandWidth(3)));
    }
}

void WriteTollekFooter(excel::Workbook &book, int row, int page)
{
    // The row passed in is the next free one, so 1 means that no detail was written and the page
    // gets no footer.
    if (row <= 1)
        return;
    // Taken before the Activate call at the end: until then the active sheet is the second one,
    // which holds the details. The footer's rows 22 to 24 lie below the last detail row, 20.
    excel::Worksheet &sheet = book.ActiveSheet();
    const db::Table &order = DataBase->TZakaz;
    sheet.SetValue(22, 1, LoadStr(msg::XlsClient));
    sheet.SetValue(22, 2, order.FieldByName(QStringLiteral("FClient")).AsString());
    sheet.SetValue(23, 1, LoadStr(msg::XlsPage));
    sheet.SetValue(23, 2, page);
    sheet.SetValue(24, 1, LoadStr(msg::XlsOrderNo));
    sheet.SetValue(24, 2, order.FieldByName(QStringLiteral("FNum")).AsString());
    // Leaves the first sheet active, so nothing more may be written through ActiveSheet() for this
    // page afterwards.
    book.Activate(1);
}

// The template beside the program: "tollek.xltx" when there is one (a template saved again in the
// current format), else "tollek.xlt".
QString TollekTemplate()
{
    // The file name is appended directly, which relies on ProgramFolder() ending in a separator.
    const QString current = win::MatchFileCase(win::ProgramFolder() + QStringLiteral("tollek.xltx"));
    return win::FileExists(current) ? current : win::MatchFileCase(win::ProgramFolder() + QStringLiteral("tollek.xlt"));
}

// The name of an export's workbooks: the order's number or the current article's code.
QString WorkbookName(bool wholeOrder)
{
    if (wholeOrder)
        return FormatMsg(msg::XlsOrderFile, {DataBase->TZakaz.FieldByName(QStringLiteral("FNum")).AsString()});
    return FormatMsg(msg::XlsArticleFile, {DataBase->TUnits.FieldByName(QStringLiteral("FName")).AsString()});
}

// Why a template cannot be used, naming it.
QString TemplateFailure(const excel::TemplateError &error)
{
    switch (error.WhatKind()) {
    case excel::TemplateError::Kind::TooLarge:
        // An empty part name marks the limit on the template as a whole, otherwise the named part
        // alone is too large. Both limits are divided down from bytes to megabytes for the
        // message.
        if (error.Part().isEmpty())
            return FormatMsg(msg::ErrTemplateTotalTooLarge, {error.FileName(), excel::MaxTemplateSize / (1024 * 1024)});
        return FormatMsg(msg::ErrTemplateTooLarge,
                         {error.FileName(), error.Part(), excel::MaxTemplatePartSize / (1024 * 1024)});
    case excel::TemplateError::Kind::TooDeep:
        return FormatMsg(msg::ErrTemplateTooDeep, {error.FileName(), error.Part(), excel::MaxTemplateDepth});
    case excel::TemplateError::Kind::Unusable:
        break;
    }
    return FormatMsg(msg::ErrTemplateUnusable, {error.FileName(), error.Reason()});
}

// How many workbook names a message lists: a box of more lines would not fit on the screen.
constexpr int MaxNamesTold = 10;

// Where the workbooks the desktop did not open are kept: their folder and their names.
QString NotOpenedText(excel::NotOpened why, const QStringList &files)
{
    QStringList names;
    for (const QString &file : files.mid(0, MaxNamesTold))
        names << QFileInfo(file).fileName();
    // With 13 files the message lists ten names and then one line telling of 3 more.
    if (files.size() > MaxNamesTold)
        names << FormatMsg(msg::InfoMoreWorkbooks, {int(files.size() - MaxNamesTold)});
    // The folder is taken from the first file alone, so the list must not be empty and its files
    // are expected to share one folder.
    return FormatMsg(why == excel::NotOpened::Refused ? msg::InfoWorkbooksNotOpened : msg::InfoWorkbooksNoAnswer,
                     {QDir::toNativeSeparators(QFileInfo(files.first()).absolutePath()), names.join(QLatin1Char('\n'))});
}

// The workbook that could not be written, the system's reason, and how many after it were not.
QString WriteFailure(const excel::WriteError &error, int notWrittenAfter)
{
    QString text = FormatMsg(msg::ErrWorkbookWrite, {QDir::toNativeSeparators(error.FileName()), error.Reason()});
    if (notWrittenAfter > 0)
        text += QLatin1Char('\n') + FormatMsg(msg::ErrWorkbooksAfterNotWritten, {notWrittenAfter});
    return text;
}

} // namespace

// Filling and saving are separate guarded steps, and failures are only noted while they run. The
// messages come after both, so a failed fill neither prevents the save nor holds it up behind a
// message box.
void RunExcelExport(const QString &name, msg::Id failure, const std::function<void(excel::Application &)> &fill)
{
    excel::Application excel;
    std::exception_ptr databaseFailure;
    QString templateFailure, writeFailure;
    bool failed = false;
    const auto run = [&](const std::function<void()> &step) {
        try {
            step();
        } catch (const db::Error &) {
            // The exception pointer keeps the exception alive after the handler ends, so it can be
            // shown once saving is done.
            databaseFailure = std::current_exception();
        } catch (const win::SilentAbort &) {
            databaseFailure = std::current_exception(); // a table rule has already said why
        } catch (const excel::OldFormatError &error) {
            templateFailure = FormatMsg(msg::ErrTemplateOldFormat, {error.FileName()});
        } catch (const excel::TemplateError &error) {
            templateFailure = TemplateFailure(error);
        } catch (const excel::WriteError &error) {
            // The workbook that failed is neither saved nor among those after it, hence the extra
            // 1: with five workbooks and two saved, the third failed and 5 - 2 - 1 = 2 were not
            // written after it.
            writeFailure = WriteFailure(error, excel.Count() - int(excel.Saved().size()) - 1);
        } catch (...) {
            // Handlers are tried from top to bottom, so this one has to stay last.
            failed = true;
        }
    };
    run([&] { fill(excel); });
    run([&] { excel.Save(name); });
    // These checks are independent: a failure while filling and another while saving are both
    // told.
    if (databaseFailure)
        vcl::ShowException(databaseFailure);
    if (!templateFailure.isEmpty())
        vcl::ShowMessage(templateFailure);
    if (!writeFailure.isEmpty())
        vcl::ShowError(writeFailure);
    if (failed)
        vcl::ShowMessage(LoadStr(failure));
    // Told later, from the event loop, while the user goes on.
    excel.Open([](excel::NotOpened why, const QStringList &files) {
        // Runs after RunExcelExport may have returned, so it captures none of its locals, and it
        // needs its own guard because the handlers above no longer surround it.
        vcl::Guarded([&] { vcl::ShowMessage(NotOpenedText(why, files)); });
    });
}

QString TollekBandText(double a, double b)
{
    // The thicknesses in the user's number format.
    const auto number = [](double value) { return win::WithUserDecimalSeparator(FormatGeneral(value)); };
    // Equal thicknesses are merged: 2 and 2 give "2V2", while 2 and 0.4 give "V2  V0.4". A
    // thickness of zero or less counts as no band.
    if (a > 0 && b > 0)
        return a == b ? QStringLiteral("2V") + number(a) : QStringLiteral("V") + number(a) + QStringLiteral("  V") + number(b);
    // A single band reads the same whichever edge has it: 0.4 and 0 give "V0.4", as do 0 and 0.4.
    if (a > 0)
        return QStringLiteral("V") + number(a);
    if (b > 0)
        return QStringLiteral("V") + number(b);
    return QString();
}

void ExportExcel(bool wholeOrder)
{
    RunExcelExport(WorkbookName(wholeOrder), msg::ErrExcelRun, [&](excel::Application &excel) {
        excel::Worksheet &sheet = excel.AddWorkbook().ActiveSheet();
        int row = 1;
        if (Settings.Xls.IsCaption) {
            for (int item = 0; item < TXlsSettings::Count; ++item)
                if (Settings.Xls[item] > 0)
                    sheet.SetValue(1, Settings.Xls[item], ItemHeading(item));
            row = 2;
        }
        ForEachExportArticle(wholeOrder, [&] {
            // The row counter lives outside both walks, so the numbering runs on from one article
            // to the next.
            ForEachExportDetail([&] { WritePlainDetail(sheet, row++, wholeOrder); });
        });
    });
}

void ExportExcelDetailed(bool wholeOrder)
{
    RunExcelExport(WorkbookName(wholeOrder), msg::ErrExcelRun, [&](excel::Application &excel) {
        excel::Worksheet &sheet = excel.AddWorkbook().ActiveSheet();
        int row = 1;
        if (Settings.Xls.IsCaption) {
            // Entry 0 belongs to column 1, and the order follows the columns WriteDetailedDetail
            // fills.
            const msg::Id headings[11] = {msg::XlsNo,    msg::XlsLayer, msg::XlsDimension1, msg::XlsDimension2,
                                          msg::XlsEdge1, msg::XlsEdge2, msg::XlsEdge3,      msg::XlsEdge4,
                                          msg::XlsQuantity, msg::XlsCammedShape, msg::XlsThickness};
            for (int column = 1; column <= 11; ++column)
                sheet.SetValue(1, column, LoadStr(headings[column - 1]));
            row = 2;
        }
        ForEachExportArticle(wholeOrder, [&] {
            ForEachExportDetail([&] { WriteDetailedDetail(sheet, row++, wholeOrder); });
        });
    });
}

void ExportTollek()
{
    RunExcelExport(WorkbookName(true), msg::ErrExcelRun, [](excel::Application &excel) {
        const QString templateFile = TollekTemplate();
        excel::Workbook *book = nullptr;
        int row = 1, page = 0;
        // Starts the next page and makes it the current one by resetting book, row and page
        // together. Details and footer both go through book, so it has to run before either is
        // written.
        const auto openPage = [&] {
            book = &excel.AddWorkbook(templateFile);
            // Details are written on the second sheet, so a template without one is refused. The
            // new workbook is closed first to keep it out of the save, and the exception ends the
            // fill while pages already filled are still saved.
            if (book->Count() < 2) {
                excel.Close(*book);
                excel::TemplateError refused(excel::TemplateError::Kind::Unusable, QString(),
                                             LoadStr(msg::TemplateNoSecondSheet));
                refused.SetFileName(templateFile);
                throw refused;
            }
            book->Activate(2);
            row = 1;
            ++page;
        };
        openPage();
        ForEachExportArticle(true, [&] {
            ForEachExportDetail([&] {
                // Checked before a detail is written, not after, so a new page opens only when
                // there is something to put on it: 20 details make one workbook, 45 make three
                // with 20, 20 and 5.
                if (row == 21) {
                    WriteTollekFooter(*book, row, page);
                    openPage();
                }
                WriteTollekDetail(book->ActiveSheet(), row++);
            });
        });
        // The loop closes only full pages that are followed by another detail, so the last page
        // gets its footer here. For an order without details row is still 1 and nothing is
        // written.
        WriteTollekFooter(*book, row, page);
    });
}
