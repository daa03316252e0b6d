// The 2D-Place project export.
#include "export/dplace.h"

#include "data/cadcolors.h"
#include "data/database.h"
#include "export/exportframe.h"
#include "platform/win/clock.h"
#include "platform/win/paths.h"
#include "platform/win/sysutils.h"
#include "platform/win/unnamedfile.h"
#include "platform/win/x11windows.h"
#include "settings/messages.h"
#include "settings/settings.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <optional>

namespace {

const QString TypesTable = QStringLiteral("Sheets\\Types.DBF");
const QString BordersTable = QStringLiteral("Sheets\\Borders.dbf");
const QString PatternTable = QStringLiteral("Pattern\\Group.DBF");

QDate Today() { return QDateTime::fromMSecsSinceEpoch(win::CurrentClock().NowMs()).date(); }

// 2D-Place runs under Wine: a folder set as "C:\..." lies behind the prefix's drive links.
QString TwoDPlaceFolder()
{
    QString folder = Settings.Dlp.ExePath;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (folder.size() >= 2 && folder[1] == QLatin1Char(':') && folder[0].isLetter()) {
        const QString prefix = qEnvironmentVariable("WINEPREFIX", QDir::homePath() + QStringLiteral("/.wine"));
        folder = prefix + QStringLiteral("/dosdevices/") + folder.left(2).toLower() + folder.mid(2);
    }
    return folder;
}

// Each folder and the name as it exists, matched without regard to case where the exact
// spelling does not exist; what cannot be found stays as given.
QString MatchPathCase(const QString &path)
{
    QString result = path.startsWith(QLatin1Char('/')) ? QString() : QStringLiteral(".");
    for (const QString &part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        QString next = result + QLatin1Char('/') + part;
        if (!QFileInfo::exists(next)) {
            const QDir dir(result.isEmpty() ? QStringLiteral("/") : result);
            for (const QString &entry : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
                if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                    next = result + QLatin1Char('/') + entry;
                    break;
                }
            }
        }
        result = next;
    }
    return result;
}

QString ChangeFileExt(const QString &fileName, const QString &extension)
{
    const QString name = win::ExtractFileName(fileName);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? fileName : fileName.left(fileName.size() - name.size() + dot);
    return stem + extension;
}

// One file as 2D-Place sees it: under Wine, names that differ only in case name the same file.
bool SameFile(const QString &a, const QString &b)
{
    const auto key = [](const QString &path) {
        const QFileInfo info(path);
        const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        return (folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') + info.fileName();
    };
    return key(a).compare(key(b), Qt::CaseInsensitive) == 0;
}

// A table that could not be written (a full disk): no table has been put in place yet.
[[noreturn]] void WriteFailed(const QString &table, const QString &reason)
{
    throw win::FileError(FormatMsg(msg::ErrDbfRefused, {table, FormatMsg(msg::DbfCannotWrite, {reason})}), reason);
}

// A table is written as an unnamed copy in its folder and takes the place of the table only
// when every row has been written: rows never go into an old table, a failure while writing
// leaves every table as it was, and an export that is killed leaves no copy behind (or, on a
// file system without unnamed files, one the next export removes). The copy starts from the
// table itself, or for a new part table from 2D-Place's pattern; either is checked before
// anything is written.
class TTableCopy {
public:
    TTableCopy(const QString &fileName, const QString &source) : fileName_(fileName), work_(fileName)
    {
        // A table changed in place must be one the user may write.
        QFile from(source);
        const bool read = from.open(source == fileName ? QIODevice::ReadWrite : QIODevice::ReadOnly);
        const QByteArray bytes = read ? from.readAll() : QByteArray();
        if (!read || from.error() != QFileDevice::NoError)
            CopyFailed(source, from.errorString());
        CheckDbfTable(bytes, bytes.size(), bytes.isEmpty() ? char(0) : bytes.back(), source);
        try {
            work_.Write(bytes);
            work_.SetPermissions(QFileInfo::exists(fileName)
                                     ? QFile::permissions(fileName)
                                     : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                           QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        } catch (const win::FileError &error) {
            WriteFailed(fileName_, error.Reason());
        }
    }
    QString WorkFile() const { return work_.OpenPath(); }
    void Commit() { work_.Commit(); }

private:
    [[noreturn]] void CopyFailed(const QString &source, const QString &reason) const
    {
        if (source == fileName_)
            throw win::FileError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName_, reason));
        throw win::FileError(QStringLiteral("Cannot copy file \"%1\" to \"%2\". %3").arg(source, fileName_, reason));
    }

    QString fileName_;
    win::UnnamedFile work_;
};

// Whole millimetres, halves upward.
int HalfUp(double value) { return int(std::floor(value + 0.5)); }

} // namespace

QString UpperLatin(QString text)
{
    for (QChar &c : text) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return text;
}

QString TwoDPlaceFile(const QString &relativeName)
{
    QString relative = relativeName;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return MatchPathCase(TwoDPlaceFolder() + QLatin1Char('/') + relative);
}

bool TwoDPlaceRunning()
{
    // The whole title counts: the Russian one is longer than the 26 characters once compared.
    const QString title = LoadStr(msg::TwoDPlaceWindowTitle);
    for (const win::TopLevelWindow &window : win::CurrentWindowSystem().TopLevelWindows()) {
        if (window.title == title)
            return true;
    }
    return false;
}

int TDplaceExport::GetTypeCode(int dspKey, const QString &name)
{
    if (const auto cached = FTypeCodes.constFind(dspKey); cached != FTypeCodes.cend())
        return *cached;
    const QString material = QStringLiteral("MATERIAL"), codeColumn = QStringLiteral("CODE");
    // A long name is found as the column holds it, so it is added once.
    const QString wanted = UpperLatin(FTypes.AsStored(material, name));
    std::optional<int> code;
    for (int row = 0; row < FTypes.RecordCount() && !code; ++row) {
        if (!FTypes.IsDeleted(row) && UpperLatin(FTypes.ReadString(row, material)) == wanted)
            code = FTypes.ReadInteger(row, codeColumn);
    }
    if (!code) {
        code = FTypes.MaxInteger(codeColumn) + 1;
        FTypes.SetLastUpdate(Today());
        FTypes.AppendRow({{material, name}, {codeColumn, *code}});
    }
    FTypeCodes.insert(dspKey, *code);
    return *code;
}

int TDplaceExport::GetBorderCode(int bandKey, const QString &name, int pripusk, quint32 color)
{
    if (bandKey == 1)
        return 0;
    if (const auto cached = FBorderCodes.constFind(bandKey); cached != FBorderCodes.cend())
        return *cached;
    const QString nameColumn = QStringLiteral("NAME"), pripuskColumn = QStringLiteral("PRIPUSK"),
                  codeColumn = QStringLiteral("CODE");
    const QString wanted = UpperLatin(FBorders.AsStored(nameColumn, name));
    std::optional<int> code;
    for (int row = 0; row < FBorders.RecordCount() && !code; ++row) {
        if (FBorders.IsDeleted(row) || FBorders.ReadInteger(row, codeColumn) == 0 ||
            FBorders.ReadInteger(row, pripuskColumn) != pripusk || UpperLatin(FBorders.ReadString(row, nameColumn)) != wanted)
            continue;
        code = FBorders.ReadInteger(row, codeColumn);
    }
    if (!code) {
        code = FBorders.MaxInteger(codeColumn) + 1;
        FBorders.SetLastUpdate(Today());
        FBorders.AppendRow({{nameColumn, name},
                            {QStringLiteral("COLOR"), qint64(color)},
                            {pripuskColumn, pripusk},
                            {codeColumn, *code}});
    }
    FBorderCodes.insert(bandKey, *code);
    return *code;
}

void Export2DPlaceDbfRows(TDplaceExport &dplace, bool wholeOrder)
{
    static const char *const borderColumns[] = {"BBORDER", "TBORDER", "LBORDER", "RBORDER"};
    db::Table &details = DataBase->TDetails;
    const auto field = [&](const QString &name) -> db::Field & { return details.FieldByName(name); };
    ForEachExportDetail([&] {
        double length = 0, width = 0;
        ExportCutSize(length, width);
        QString label;
        MakeDetailLabel(label);
        TDbfRow row{{QStringLiteral("NAME"), label},
                    {QStringLiteral("LENGTH"), HalfUp(length)},
                    {QStringLiteral("WIDTH"), HalfUp(width)},
                    {QStringLiteral("MANY"), ExportQuantity(wholeOrder)},
                    {QStringLiteral("ROTATE"), Settings.Dpl.Povorot}};
        for (int edge = 0; edge < 4; ++edge) {
            const int code = dplace.GetBorderCode(
                field(QStringLiteral("FPokr%1").arg(edge)).AsInteger(), field(QStringLiteral("Pokr%1Name").arg(edge)).AsString(),
                win::RoundToInt(field(QStringLiteral("Pokr%1Width").arg(edge)).AsFloat()),
                CadColorValue(field(QStringLiteral("Pokr%1Col").arg(edge)).AsInteger()));
            row.append({QLatin1String(borderColumns[edge]), code});
        }
        row.append({QStringLiteral("MATERIAL"),
                    dplace.GetTypeCode(field(QStringLiteral("FDSP")).AsInteger(), field(QStringLiteral("DSPName")).AsString())});
        dplace.FParts.AppendRow(row);
    });
}

void Export2DPlace2dp(vcl::FileDialogOptions &dialog, bool wholeOrder)
{
    if (TwoDPlaceRunning()) {
        vcl::ShowMessage(LoadStr(msg::ErrClose2DPlace));
        return;
    }
    const QString types = TwoDPlaceFile(TypesTable);
    if (!win::FileExists(types)) {
        vcl::ShowMessage(FormatMsg(msg::ErrMissingTypesDbf, {Settings.Dlp.ExePath}));
        return;
    }
    const QString borders = TwoDPlaceFile(BordersTable);
    if (!win::FileExists(borders)) {
        vcl::ShowMessage(FormatMsg(msg::ErrMissingBordersDbf, {Settings.Dlp.ExePath}));
        return;
    }
    const QString chosen = ChooseExportFile(dialog, 5, QStringLiteral("2dp"), Settings.Dpl.Path2, false);
    if (chosen.isEmpty())
        return;
    const QString partTable = ChangeFileExt(chosen, QStringLiteral(".dbf"));
    const QString pattern = TwoDPlaceFile(PatternTable);
    for (const QString &own : {types, borders, pattern}) {
        if (SameFile(partTable, own)) {
            vcl::ShowMessage(FormatMsg(msg::ErrPartTableIs2DPlaceTable, {partTable}));
            return;
        }
    }

    // Every table is read and checked before any is written; 2D-Place's own change only when the
    // export can finish, and only when codes were added.
    TTableCopy parts(partTable, pattern);
    TTableCopy newBorders(borders, borders);
    TTableCopy newTypes(types, types);
    bool bordersChanged = false, typesChanged = false;
    try {
        TDplaceExport dplace;
        dplace.FBorders.Open(newBorders.WorkFile(), true, borders);
        dplace.FTypes.Open(newTypes.WorkFile(), true, types);
        dplace.FParts.Open(parts.WorkFile(), true, partTable);
        dplace.FParts.SetLastUpdate(Today());
        ForEachExportArticle(wholeOrder, [&] { Export2DPlaceDbfRows(dplace, wholeOrder); });
        dplace.FParts.Close();
        dplace.FTypes.Close();
        dplace.FBorders.Close();
        bordersChanged = dplace.FBorders.Changed();
        typesChanged = dplace.FTypes.Changed();
    } catch (const TDbfWriteError &error) {
        WriteFailed(error.Table(), error.Reason());
    }
    if (bordersChanged)
        newBorders.Commit();
    if (typesChanged)
        newTypes.Commit();
    parts.Commit();

    TExportTextFile project(chosen);
    project.WriteLine(QStringLiteral("[Header]"));
    project.WriteLine(QStringLiteral("FName=") + win::ExtractFileName(partTable));
    project.Close();
}
