#pragma once
// The settings record and its file kd.ini in the data folder.
//
// One global record, Settings, read and written directly by every part of the program. It starts
// zeroed, LoadLanguageSetting and LoadKdIniSettings fill it at start-up, SaveKdIniSettings writes
// it back. Each value is named after its kd.ini section and key (Settings.Napr.Dlg holds [napr]
// dlg); the two database paths of section [path] are not part of it.
#include <QString>
#include <array>

namespace win {
class IniFile;
}

// 32-bit Booleans are stored as 0 or all bits set; any value but 0 counts as true.
inline qint32 LongBool(bool value) { return value ? -1 : 0; }

struct TAcTableColumnProperties {
    int Width = 0;     // drawing units
    QString Caption;   // heading of the column
    int Allign = 0;    // cell alignment code, 0..8
};

// One column of the AutoCAD table of details.
struct TAcColumn : TAcTableColumnProperties {
    int Value = 0; // column value code; 0 = the column is not drawn
};

// The Excel columns of the twenty export items (Settings.Xls[0..19]) and the two Excel flags.
struct TXlsSettings {
    static constexpr int Count = 20;
    std::array<int, Count> Columns{};
    qint32 IsCaption = 0;
    qint32 IsXlsPokrColor = 0;
    int &operator[](int i) { return Columns.at(i); }
    const int &operator[](int i) const { return Columns.at(i); }
};

struct tparam {
    struct TNapr { bool Dlg = false; bool Auto = false; } Napr;
    struct TFont { bool Underline = false; int Hight = 0; } Font;
    struct TCad {
        bool Vivspis = false;
        bool Posall = false;
        int Posstyle = 0;
        int Selcolor = 0;
        bool SortDetailsByGroup = false;
        bool SortDetailsByLayer = false;
    } Cad;
    struct TTxt { bool IsStyleDialog = false; bool ForceTxtShx = false; } Txt;
    static constexpr int HightCount = 21;
    std::array<int, HightCount> Hight{}; // [0] below, [1..19] exactly, [20] above: thicknesses the import drops
    TXlsSettings Xls;
    struct TTc3 { QString Path; int Povorot = 0; } Tc3;
    struct TDpl { QString Path; QString Path2; int Povorot = 0; } Dpl;
    struct TMrv { QString Path; } Mrv;
    struct TAstra { QString Path; int Povorot = 0; } Astra;
    struct TBazis { QString Path; } Bazis;
    struct TOptimizationPro { QString Path; } OptimizationPro;
    struct TExport { bool Correctface = false; bool Addnametonum = false; } Export;
    struct TSelect { bool Iscolor = false; } Select;
    struct TUnit { int Precision = 0; } Unit;
    struct TPokr { int Allignwidth = 0; } Pokr;
    struct TDettypes { bool Usepokr = false; } Dettypes;
    struct TAcTable {
        static constexpr int ColumnCount = 26;
        std::array<TAcColumn, ColumnCount> Columns{};
        int RowHight = 0;
        int CaptionHeight = 0;
        int TitleHight = 0;
        int CurRow = 0; // working value of the table writer, never stored
    } AcTable;
    struct TPersonal { QString ExportDll; } Personal;
    QString DataPath; // the data folder, with a trailing separator; never stored
    struct TVolume { int Min = 0; } Volume;
    struct TTemplate { QString Vivspis; } Template;
    struct TDlp { QString ExePath; } Dlp;
    struct TSawyer { QString Mdb; QString Mdw; } Sawyer;
    struct TPok { bool Ispokrbycolor = false; } Pok;
    struct TPkr { int Priority = 0; } Pkr;
    struct TInter { int Language = 0; } Inter;
    struct TDelta { int Value = 0; } Delta;
    struct TDettype { bool Empty = false; } Dettype;
};

extern tparam Settings;

// The shell folder of an identifier (35: the application data folder), without a trailing
// separator; empty text when there is none. Both names are the same routine.
QString GetSpecialFolderPath(int folder);
QString GetShellFolderPath(int folder);

// Settings.DataPath + "kd.ini".
QString KdIniFileName();

// Reads [inter] language into Settings.Inter.Language and nothing else.
void LoadLanguageSetting();
// Reads every key of kd.ini into the record (the [path] keys excepted). A missing key, a value
// that does not parse and a value outside what the program can use read as the key's default;
// the defaults that are texts of the message table come from the table loaded now.
void LoadKdIniSettings();
// Writes every key of the record to kd.ini (keeping what else the file holds). Throws
// win::FileError when the file cannot be written.
void SaveKdIniSettings();

// Writes an INI file of the program (kd.ini, forms_properties.ini, columns.ini) back whole. A file
// that was read only in part (larger than the read bound) is left as it is, as what was not read
// would be lost, and the user is told so once per file and run. Throws win::FileError when the
// file cannot be written.
void UpdateIniFile(win::IniFile &ini);

// The two database paths of kd.ini section [path], each read and written on its own.
inline const QString kMainDbPathKey = QStringLiteral("kortelo_base");
inline const QString kFacesDbPathKey = QStringLiteral("fase_base");
QString ReadKdIniPath(const QString &key, const QString &defaultPath);
// Reads kd.ini, sets the key and writes the file at once (creating the data folder when missing).
void WriteKdIniPath(const QString &key, const QString &path);
