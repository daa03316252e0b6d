// The frame every cutting-program export shares.
#include "export/exportframe.h"

#include "data/database.h"
#include "details/columnvalues.h"
#include "platform/win/ansi.h"
#include "platform/win/paths.h"
#include "platform/win/sysutils.h"
#include "settings/messages.h"
#include "settings/settings.h"

#include <QDir>

TExportTextFile::TExportTextFile(const QString &fileName) : file_(fileName) {}

void TExportTextFile::WriteLine(const QString &line)
{
    replaced_ += win::NonAnsiCount(line);
    file_.Write(win::ToAnsi(line) + "\r\n");
}

void TExportTextFile::Close()
{
    file_.Commit();
}

void ReportReplacedCharacters(int count)
{
    if (count > 0)
        vcl::ShowMessage(FormatMsg(msg::MsgCharactersReplaced, {count}));
}

QString ExportText(const QString &name)
{
    return win::BlankControlCharacters(name);
}

QString ExportText(const db::DataSet &data, const QString &field)
{
    return ExportText(data.FieldByName(field).AsString());
}

QString ChooseExportFile(vcl::FileDialogOptions &dialog, int filterIndex, const QString &defaultExt,
                         QString &folderSetting, bool trailingSeparator, bool keepFileName)
{
    dialog.filterIndex = filterIndex;
    if (!keepFileName)
        dialog.fileName.clear();
    dialog.initialDir = folderSetting;
    dialog.defaultExt = defaultExt;
    // A fresh account has no documents folder yet: the default folder is made, or the dialog would
    // open in the current folder.
    if (QDir::cleanPath(folderSetting) == QDir::cleanPath(win::DocumentsFolder()))
        QDir().mkpath(folderSetting);
    const QString chosen = vcl::SaveFileDialog(dialog);
    if (chosen.isEmpty())
        return chosen;
    dialog.fileName = chosen;
    QString folder = win::ExtractFilePath(chosen);
    if (!trailingSeparator && folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    folderSetting = folder;
    return chosen;
}

namespace {

// Keeps a table's views still while an export walks it (a grid that follows every row lays
// itself out again each time), and puts the cursor back on the row it was on.
class QuietWalk {
public:
    explicit QuietWalk(db::Table &table) : table_(table), recNo_(table.RecNo()) { table_.DisableControls(); }
    ~QuietWalk()
    {
        try {
            if (table_.Active() && recNo_ > 0 && recNo_ <= table_.RecordCount() && table_.RecNo() != recNo_)
                table_.SetRecNo(recNo_);
        } catch (...) {
            // The export's own outcome counts; the row is only where the user was.
        }
        table_.EnableControls();
    }
    QuietWalk(const QuietWalk &) = delete;
    QuietWalk &operator=(const QuietWalk &) = delete;

private:
    db::Table &table_;
    int recNo_;
};

} // namespace

void ForEachExportArticle(bool wholeOrder, const std::function<void()> &forArticle)
{
    if (!wholeOrder) {
        forArticle();
        return;
    }
    // The details follow the articles; they get their row back after the articles do.
    QuietWalk detailsBack(DataBase->TDetails);
    QuietWalk articlesBack(DataBase->TUnits);
    db::Table &articles = DataBase->TUnits;
    for (articles.First(); !articles.Eof(); articles.Next())
        forArticle();
}

void ForEachExportDetail(const std::function<void()> &forDetail)
{
    QuietWalk detailsBack(DataBase->TDetails);
    db::Table &details = DataBase->TDetails;
    for (details.First(); !details.Eof(); details.Next())
        forDetail();
}

void ForEachExportDetailFromLast(const std::function<void()> &forDetail)
{
    QuietWalk detailsBack(DataBase->TDetails);
    db::Table &details = DataBase->TDetails;
    for (details.Last(); !details.Bof(); details.Prior())
        forDetail();
}

int ExportQuantity(bool wholeOrder)
{
    const int amount = DataBase->TDetails.FieldByName(QStringLiteral("FAmount")).AsInteger();
    return wholeOrder ? amount * DataBase->TUnits.FieldByName(QStringLiteral("FAmount")).AsInteger() : amount;
}

void ExportCutSize(double &length, double &width)
{
    GetDetailCutSize(length, width);
}

QString WholeMillimetres(double value)
{
    return QString::number(win::RoundToInt(value));
}

QString DetailCode()
{
    return ExportText(DataBase->TUnits, QStringLiteral("FName")) + QLatin1Char('.') +
           QString::number(DataBase->TDetails.FieldByName(QStringLiteral("FNum")).AsInteger());
}

void MakeDetailLabel(QString &label)
{
    label = DetailCode();
    if (Settings.Export.Addnametonum)
        label += QLatin1Char(' ') + ExportText(DataBase->TDetails, QStringLiteral("FType"));
}

bool HasBand(int edge)
{
    return DataBase->TDetails.FieldByName(QStringLiteral("FPokr%1").arg(edge)).AsInteger() != 1;
}
