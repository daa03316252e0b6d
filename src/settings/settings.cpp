/*
 * Moves the global record Settings between memory and kd.ini. LoadKdIniSettings gives each field
 * its stored value or a default, SaveKdIniSettings writes the same keys back, and ReadKdIniPath
 * and WriteKdIniPath handle section [path] without touching those fields. Settings.DataPath must
 * be set before any of them runs, since the file name is built from it. Some defaults are texts of
 * the loaded message table, so that table has to be in place before the full load. Both writing
 * routines end in UpdateIniFile, which decides whether the file may be replaced.
 */
#include "settings/settings.h"

#include "platform/vcl/dialogs.h"
#include "platform/win/inifile.h"
#include "platform/win/paths.h"
#include "platform/win/sysutils.h"
#include "settings/messages.h"

#include <QDir>
#include <QSet>

tparam Settings;

namespace {

// Ends in a blank because LoadKdIniSettings appends the message table's Pcs text, which is known
// only once a language is loaded.
const QString kDefaultTemplateStart = QStringLiteral("%4% %5%x%6% %7% ");

// The language of the message table in use ("$409" is 1033).
int LoadedLanguage()
{
    int language = 0;
    // Text that is not a number falls back to 1033, so the callers get a usable identifier
    // whatever the table holds.
    return win::TryStrToInt(LoadStr(msg::LanguageId), language) ? language : 1033;
}

// A value the program can only use within a range (an index into a list of choices, a number
// of decimals, a colour of the colour table); anything outside reads as the default.
int ReadIntegerIn(const win::IniFile &ini, const QString &section, const QString &key, int defaultValue, int low, int high)
{
    const int value = ini.ReadInteger(section, key, defaultValue);
    // Both bounds are allowed values. A value outside them is replaced, not clamped: with default
    // 1 and range 0..2, a stored 7 reads as 1, not 2.
    return value < low || value > high ? defaultValue : value;
}

QString N(int i) { return QString::number(i); }

// Index of the AutoCAD column keys: "ColValue" + i and so on.
QString Col(const char *key, int i) { return QLatin1String(key) + N(i); }

// By the slot meanings in the header, an empty kd.ini drops thicknesses below 5, of exactly 28 and
// above 50. Slots 2 to 19 start at 0. Case 20 is the last slot, HightCount - 1, and has to move if
// the count changes.
int DefaultHight(int i)
{
    switch (i) {
    case 0: return 5;
    case 1: return 28;
    case 20: return 50;
    default: return 0;
    }
}

// Leaves out column 9: items 0..7 go to columns 1..8, items 8..19 to columns 10..21.
int DefaultXlsColumn(int n) { return n <= 7 ? n + 1 : n + 2; }

// Columns 0..3 get the codes 4..7; the rest get 0 and so are not drawn. DefaultColCaption names
// the same four columns, so change the two together.
int DefaultColValue(int i) { return i <= 3 ? i + 4 : 0; }

// The text follows the language loaded at the time of the call. SaveKdIniSettings stores it like a
// caption the user typed, and from then on the stored text is used.
QString DefaultColCaption(int i)
{
    switch (i) {
    case 0: return LoadStr(msg::ColDetail);
    case 1: return LoadStr(msg::ColLength);
    case 2: return LoadStr(msg::ColWidth);
    case 3: return LoadStr(msg::ColQuantity);
    default: return QString();
    }
}

} // namespace

QString GetSpecialFolderPath(int folder) { return win::GetSpecialFolderPath(folder); }

QString GetShellFolderPath(int folder) { return win::GetSpecialFolderPath(folder); }

// Adds no separator, so DataPath must end in one. The name is built anew on each call and follows
// a change of DataPath.
QString KdIniFileName() { return Settings.DataPath + QStringLiteral("kd.ini"); }

void LoadLanguageSetting()
{
    const win::IniFile ini(KdIniFileName());
    // Needs no other setting, so it can run before the table of the chosen language is loaded.
    // LoadedLanguage is evaluated even when the key exists, as it is an ordinary argument.
    Settings.Inter.Language = ini.ReadInteger("inter", "language", LoadedLanguage());
}

void LoadKdIniSettings()
{
    const win::IniFile ini(KdIniFileName());
    // Exports go to the user's documents unless kd.ini names a folder: the program's own folder
    // is no place the user may write to once the program is installed.
    const QString exportFolder = win::DocumentsFolder();
    // A new setting needs a line here and one in SaveKdIniSettings with the same section, key and
    // type. Without the second, a change made in the program is gone at the next start.
    tparam &s = Settings;

    for (int i = 0; i < tparam::HightCount; ++i)
        s.Hight.at(i) = ini.ReadInteger("hight", N(i), DefaultHight(i));
    s.Volume.Min = ini.ReadInteger("volume", "min", 60000);
    s.Txt.IsStyleDialog = ini.ReadBool("txt", "IsStyleDialog", true);
    s.Txt.ForceTxtShx = ini.ReadBool("txt", "forceTxtShx", false);
    // Held as 0 or -1, so compare these two flags with 0, never with 1.
    s.Xls.IsCaption = LongBool(ini.ReadBool("xls", "IsCaption", true));
    s.Xls.IsXlsPokrColor = LongBool(ini.ReadBool("xls", "IsXlsPokrColor", false));
    for (int n = 0; n < TXlsSettings::Count; ++n)
        s.Xls[n] = ini.ReadInteger("xls", N(n), DefaultXlsColumn(n));
    s.Napr.Dlg = ini.ReadBool("napr", "dlg", true);
    s.Napr.Auto = ini.ReadBool("napr", "auto", true);
    s.Font.Underline = ini.ReadBool("font", "underline", true);
    s.Font.Hight = ini.ReadInteger("font", "hight", 50);
    s.Delta.Value = ini.ReadInteger("delta", "value", 4);
    s.Cad.Vivspis = ini.ReadBool("cad", "vivspis", true);
    // The bounds belong to the choices offered: 0..2 for tc3 and dpl, 0..3 for astra. If a choice
    // is added, raise its bound too; a 3 saved for tc3 would otherwise read back as 0.
    s.Tc3.Povorot = ReadIntegerIn(ini, "tc3", "povorot", 0, 0, 2);
    // The export folders are independent keys that merely share a default. Once saved, the folder
    // is spelled out in kd.ini and no longer follows the documents folder.
    s.Tc3.Path = ini.ReadString("tc3", "path", exportFolder);
    s.Dpl.Path = ini.ReadString("dpl", "path", exportFolder);
    s.Dpl.Path2 = ini.ReadString("dpl", "path2", exportFolder);
    s.OptimizationPro.Path = ini.ReadString("optimizationPro", "path", exportFolder);
    s.Mrv.Path = ini.ReadString("mrv", "path", exportFolder);
    s.Astra.Path = ini.ReadString("astra", "path", exportFolder);
    s.Bazis.Path = ini.ReadString("bazis", "path", exportFolder);
    s.Dpl.Povorot = ReadIntegerIn(ini, "dpl", "povorot", 1, 0, 2);
    s.Dlp.ExePath = ini.ReadString("dlp", "exepath", QStringLiteral("C:\\Program Files\\Elecran\\2D-Place\\"));
    s.Astra.Povorot = ReadIntegerIn(ini, "astra", "povorot", 0, 0, 3);
    s.Export.Correctface = ini.ReadBool("export", "correctface", false);
    s.Export.Addnametonum = ini.ReadBool("export", "addnametonum", false);
    s.Select.Iscolor = ini.ReadBool("select", "iscolor", true);
    s.Unit.Precision = ReadIntegerIn(ini, "unit", "precision", 0, 0, 2);
    s.Cad.Posall = ini.ReadBool("cad", "posall", false);
    s.Cad.Posstyle = ReadIntegerIn(ini, "cad", "posstyle", 0, 0, 1);
    s.Pokr.Allignwidth = ini.ReadInteger("pokr", "allignwidth", 10);
    s.Pok.Ispokrbycolor = ini.ReadBool("pok", "ispokrbycolor", false);
    s.Pkr.Priority = ReadIntegerIn(ini, "pkr", "priority", 0, 0, 1);
    s.Dettypes.Usepokr = ini.ReadBool("dettypes", "usepokr", false);
    s.Template.Vivspis = ini.ReadString("template", "vivspis", kDefaultTemplateStart + LoadStr(msg::Pcs));
    s.Sawyer.Mdb = ini.ReadString("sawyer", "mdb", QStringLiteral("C:\\Program Files\\InteAr Ltd\\Woody 2.0\\DB\\Woody.mdb"));
    s.Sawyer.Mdw = ini.ReadString("sawyer", "mdw", QStringLiteral("C:\\Program Files\\InteAr Ltd\\Woody 2.0\\DB\\Woody.mdw"));
    s.Dettype.Empty = ini.ReadBool("dettype", "empty", false);
    s.AcTable.CaptionHeight = ini.ReadInteger("AcTable", "CaptionHeight", 100);
    s.AcTable.RowHight = ini.ReadInteger("AcTable", "RowHight", 80);
    s.AcTable.TitleHight = ini.ReadInteger("AcTable", "TitleHight", 120);
    // Keys are numbered from 0 to 25. With nothing stored, column 0 gets code 4, width 500, the
    // ColDetail caption and alignment 3, while column 4 gets code 0 and an empty caption.
    for (int i = 0; i < tparam::TAcTable::ColumnCount; ++i) {
        TAcColumn &column = s.AcTable.Columns.at(i);
        column.Value = ini.ReadInteger("AcTable", Col("ColValue", i), DefaultColValue(i));
        column.Width = ini.ReadInteger("AcTable", Col("ColWidth", i), 500);
        column.Caption = ini.ReadString("AcTable", Col("ColCaption", i), DefaultColCaption(i));
        column.Allign = ReadIntegerIn(ini, "AcTable", Col("ColAllign", i), 3, 0, 8);
    }
    s.Cad.Selcolor = ReadIntegerIn(ini, "cad", "selcolor", 1, 0, 249);
    s.Cad.SortDetailsByGroup = ini.ReadBool("cad", "sortDetailsByGroup", false);
    s.Cad.SortDetailsByLayer = ini.ReadBool("cad", "sortDetailsByLayer", false);
    // Same key and default as in LoadLanguageSetting. Reading it again replaces a language set
    // only in memory since then.
    s.Inter.Language = ini.ReadInteger("inter", "language", LoadedLanguage());
    s.Personal.ExportDll = ini.ReadString("personal", "ExportDll", QString());
}

void SaveKdIniSettings()
{
    // Starts from the file's present content, so keys not written below, such as those of [path],
    // are kept.
    win::IniFile ini(KdIniFileName());
    const tparam &s = Settings;

    for (int i = 0; i < tparam::HightCount; ++i)
        ini.WriteInteger("hight", N(i), s.Hight.at(i));
    ini.WriteInteger("volume", "min", s.Volume.Min);
    ini.WriteBool("txt", "IsStyleDialog", s.Txt.IsStyleDialog);
    ini.WriteBool("txt", "forceTxtShx", s.Txt.ForceTxtShx);
    // Turns the 32-bit flag back into a bool: -1 is stored as true, 0 as false.
    ini.WriteBool("xls", "IsCaption", s.Xls.IsCaption != 0);
    ini.WriteBool("xls", "IsXlsPokrColor", s.Xls.IsXlsPokrColor != 0);
    for (int n = 0; n < TXlsSettings::Count; ++n)
        ini.WriteInteger("xls", N(n), s.Xls[n]);
    ini.WriteBool("napr", "dlg", s.Napr.Dlg);
    ini.WriteBool("napr", "auto", s.Napr.Auto);
    ini.WriteBool("font", "underline", s.Font.Underline);
    ini.WriteInteger("font", "hight", s.Font.Hight);
    ini.WriteInteger("delta", "value", s.Delta.Value);
    ini.WriteBool("cad", "vivspis", s.Cad.Vivspis);
    ini.WriteInteger("tc3", "povorot", s.Tc3.Povorot);
    ini.WriteString("tc3", "path", s.Tc3.Path);
    ini.WriteString("dpl", "path", s.Dpl.Path);
    ini.WriteString("dpl", "path2", s.Dpl.Path2);
    ini.WriteString("optimizationPro", "path", s.OptimizationPro.Path);
    ini.WriteString("mrv", "path", s.Mrv.Path);
    ini.WriteString("astra", "path", s.Astra.Path);
    ini.WriteString("bazis", "path", s.Bazis.Path);
    ini.WriteInteger("dpl", "povorot", s.Dpl.Povorot);
    ini.WriteString("dlp", "exepath", s.Dlp.ExePath);
    ini.WriteInteger("astra", "povorot", s.Astra.Povorot);
    ini.WriteBool("export", "correctface", s.Export.Correctface);
    ini.WriteBool("export", "addnametonum", s.Export.Addnametonum);
    ini.WriteBool("select", "iscolor", s.Select.Iscolor);
    ini.WriteInteger("unit", "precision", s.Unit.Precision);
    ini.WriteBool("cad", "posall", s.Cad.Posall);
    ini.WriteInteger("cad", "posstyle", s.Cad.Posstyle);
    ini.WriteInteger("pokr", "allignwidth", s.Pokr.Allignwidth);
    ini.WriteBool("pok", "ispokrbycolor", s.Pok.Ispokrbycolor);
    ini.WriteInteger("pkr", "priority", s.Pkr.Priority);
    ini.WriteBool("dettypes", "usepokr", s.Dettypes.Usepokr);
    ini.WriteString("template", "vivspis", s.Template.Vivspis);
    ini.WriteString("sawyer", "mdb", s.Sawyer.Mdb);
    ini.WriteString("sawyer", "mdw", s.Sawyer.Mdw);
    ini.WriteBool("dettype", "empty", s.Dettype.Empty);
    ini.WriteInteger("AcTable", "CaptionHeight", s.AcTable.CaptionHeight);
    ini.WriteInteger("AcTable", "RowHight", s.AcTable.RowHight);
    ini.WriteInteger("AcTable", "TitleHight", s.AcTable.TitleHight);
    // Columns that are not drawn are written as well, so their width and caption survive while the
    // code is 0.
    for (int i = 0; i < tparam::TAcTable::ColumnCount; ++i) {
        const TAcColumn &column = s.AcTable.Columns.at(i);
        ini.WriteInteger("AcTable", Col("ColValue", i), column.Value);
        ini.WriteInteger("AcTable", Col("ColWidth", i), column.Width);
        ini.WriteString("AcTable", Col("ColCaption", i), column.Caption);
        ini.WriteInteger("AcTable", Col("ColAllign", i), column.Allign);
    }
    ini.WriteInteger("cad", "selcolor", s.Cad.Selcolor);
    ini.WriteBool("cad", "sortDetailsByGroup", s.Cad.SortDetailsByGroup);
    ini.WriteBool("cad", "sortDetailsByLayer", s.Cad.SortDetailsByLayer);
    ini.WriteInteger("inter", "language", s.Inter.Language);
    ini.WriteString("personal", "ExportDll", s.Personal.ExportDll);
    // One file update for all the values above; a failure to write reaches the caller as an
    // exception.
    UpdateIniFile(ini);
}

void UpdateIniFile(win::IniFile &ini)
{
    // For a file read in part the new values are dropped and the function returns normally, so a
    // caller cannot tell from the return that nothing was stored.
    if (!ini.ReadInPart()) {
        ini.UpdateFile();
        return;
    }
    // Lives until the program ends and is shared by all callers without a lock. It is keyed by
    // file name, so each oversized file gets its own message.
    static QSet<QString> told;
    if (told.contains(ini.FileName()))
        return;
    // Noted before the message appears, so another save while it is still open does not raise a
    // second one.
    told.insert(ini.FileName());
    // The bound is shown in whole megabytes; the division drops any remainder.
    vcl::ShowError(FormatMsg(msg::ErrIniFileTooLarge, {QDir::toNativeSeparators(ini.FileName()),
                                                        win::IniFile::kReadBound / (1024 * 1024)}));
}

QString ReadKdIniPath(const QString &key, const QString &defaultPath)
{
    // Opens the file afresh on each call, so it sees a path just stored by WriteKdIniPath.
    return win::IniFile(KdIniFileName()).ReadString("path", key, defaultPath);
}

void WriteKdIniPath(const QString &key, const QString &path)
{
    // mkpath also creates missing parent folders and does nothing when the folder is already
    // there.
    QDir().mkpath(Settings.DataPath);
    win::IniFile ini(KdIniFileName());
    ini.WriteString("path", key, path);
    UpdateIniFile(ini);
}
