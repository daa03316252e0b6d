#pragma once
// The message table: every text the program builds at run time, referred to by entry, never by text.
// A loaded language replaces the whole table; language files name the entries by their keys
// (the enum names below as text, e.g. "ErrAcadAccess").
#include <QHash>
#include <QString>
#include <QStringList>
#include <concepts>
#include <initializer_list>
#include <optional>
#include <vector>

namespace msg {
enum Id : int {
    // Fixed entries.
    LanguageId,   // "$409"
    ProductTitle, // "Kortelo", the application's title
    HelpFile,     // "kortelo_help_eng.chm"
    ProductName,  // "Kortelo", the material class name of the Sawyer export

    // Default names written into the databases.
    DefTypeForeside,
    DefTypeMdfForeside,
    DefTypeTop,
    DefTypeDrawerUnitSide,
    DefTypeShelfUnitSide,
    DefTypeShelf,
    DefTypePartitionWall,
    DefTypeBottom,
    DefTypePedestal,
    DefTypeBoxSide,
    DefTypeBoxFront,
    DefTypeBoxBack,
    DefTypeBackSide,
    DefClientSample,
    DefMaterialAlder,
    DefMaterialCherry,
    DefMaterialBeech,
    DefBandNone,
    DefBandPvc2mm,
    DefBandPvc,
    DefBandPvc1mm,
    DefBandPvcAlder,

    // AutoCAD line type names of the line type codes 1..5.
    LineTypeContinuous,
    LineTypeDashed,
    LineTypeDot,
    LineTypeDashDot,
    LineTypeZigzag,

    // The maker's addresses (About box, "Send bug-report").
    MakerWebPage,
    MakerWebPage2,
    MakerMail,
    MakerMail2,
    BugReportPage,

    // Settings: the list template's end and the AutoCAD table's default headings.
    Pcs,
    ColDetail,
    ColLength,
    ColWidth,
    ColQuantity,
    ErrIniFileTooLarge,

    // The language files.
    ErrLanguageFileUnreadable,
    LanguageFileNotUtf8,

    // Locating and upgrading the databases.
    AskBaseDbPath,
    AskFacesDbPath,
    ErrDefaultDbCopy,
    WarnOldDbVersion,

    // Program database rules.
    ErrNoOrderForArticle,
    AskDeleteOrder,
    AskDeleteArticle,
    ErrEnterDetailLength,
    ErrEnterDetailWidth,
    ErrEnterDetailQuantity,
    ErrEnterArticleCode,
    ErrEnterDetailType,
    ErrBandNotRemovable,
    ErrBandInUse,
    ErrMaterialInUse,

    // Bands and sheets rules.
    ErrEnterBandName,
    ErrBandThicknessNegative,
    ErrFacesBandNotRemovable,
    ErrEnterMaterialName,
    ErrEnterSheetLength,
    ErrEnterSheetWidth,

    // Catalogue editors.
    ErrColorNumberRange,
    ByLayer,

    // AutoCAD connection and layers.
    ErrCopyToSupportPath,
    ErrAcadNotReady,
    ErrAcadNotFound,
    MsgAcadBusy,
    ErrAddLayer,
    LockedLayersInfo,
    LockedLayersOnlyUnlocked,
    LockedLayersCurrentUnlocked,

    // Drawing data.
    AskWrongDrawingContinue,

    // Import.
    ErrAcadAccess,
    ErrReadDetailSize,
    ErrReadData,
    ErrModifyDetails,
    AskStorePartialImport,
    ErrImportDatabase,
    AskStoreImportBrokenByDatabase,

    // Detail properties dialog.
    GrainAlongZ,
    GrainAlongY,
    GrainAlongX,
    ErrBandLengthInteger,
    ErrSelectGrain,
    ErrSelectDetailType,

    // Column value names.
    ValLineNo,
    ValBandSize,
    ValNotDisplay,
    ValEmpty,
    ValArticle,
    ValNote,
    ValEdgesLength,
    ValSumEdgesLength,
    ValArea,
    ValSumArea,

    // Numbers, list and bands in the drawing.
    AskWrongDrawingPutList,
    AskWrongDrawingPutNumbers,
    AskListLayerLocked,
    AskListLayerOff,
    AskNumbersLayerLocked,
    AskNumbersLayerFrozen,
    AskNumbersLayerOff,
    ErrWrongDrawingBands,
    ErrWriteAcadData,
    ErrNoSolidForBands,
    AskDetailLayerLocked,
    AskDetailLayerFrozen,
    AskDetailLayerOff,
    PromptPressEnter,
    ErrShowDetailAcad,
    AskTextFont,

    // AutoCAD table of details.
    AskWrongDrawingPutTable,
    AskTableLayerLocked,
    AskTableLayerFrozen,
    AskTableLayerOff,
    PromptInsertionPoint,
    ErrAcadTableVersion,

    // Drawing wizard.
    ErrNoArticleBands,
    ErrMoveApartInteger,

    // Group name and group banding.
    ErrGroupNameEmpty,
    ErrAllSelectedLocked,
    ErrSelectionEmpty,
    ErrBandsNotWritten,

    // Start-up.
    ErrOpenFacesDb,
    ErrConnectBaseDb,
    ErrNotProgramDatabase,
    ErrDataFolderInUse,
    ErrDataFolderLock,

    // Main window.
    ErrFacesNotConnected,
    ColumnTitlesCaption,
    AboutVersion, // "Version %s": the About box's version line
    AskQuitWithoutSaving,
    ErrDetailSizeNotPositive,

    // Import commands.
    ErrNoArticle,

    // Excel exports.
    XlsClient,
    XlsOrderNo,
    XlsPage,
    XlsNo,
    XlsName,
    XlsLayer,
    XlsDimension1,
    XlsDimension2,
    XlsQuantity,
    XlsThickness,
    XlsEdge1,
    XlsEdge2,
    XlsEdge3,
    XlsEdge4,
    XlsCammedShape,
    ErrExcelRun,
    XlsOrderFile,
    XlsArticleFile,
    ErrTemplateOldFormat,
    ErrTemplateTooLarge,
    ErrTemplateTotalTooLarge,
    ErrTemplateTooDeep,
    ErrTemplateUnusable,
    InfoWorkbooksNotOpened,
    InfoWorkbooksNoAnswer,
    InfoMoreWorkbooks,
    ErrWorkbookWrite,
    ErrWorkbooksAfterNotWritten,
    TemplateNoSecondSheet,

    // Settings dialog.
    WarnExportDllMissing,
    ErrValueAtLeast,
    ErrValueAtMost,
    ErrNeedInteger,
    LabelName,
    InfoRestartForDb,
    ErrDbFileMissing,
    ErrThicknessNotPositive,
    ErrThicknessListFormat,

    // Column headings dialog.
    ColumnsLabel,
    HeadlinesLabel,
    ErrHeadlineEmpty,

    // Statistics: the band section, the material section and the grand total have their own entries.
    StatArticleTitle,
    StatOrderTitle,
    StatBand,
    StatMaterial,
    StatBandName,
    StatBandQty,
    StatBandPrice,
    StatBandSum,
    StatBandTotal,
    StatMaterialName,
    StatMaterialArea,
    StatMaterialPrice,
    StatMaterialSum,
    StatMaterialTotal,
    StatGrandTotal,
    StatTotalSum,
    StatExcelFailed,

    // 2D-Place project export.
    TwoDPlaceWindowTitle,
    ErrClose2DPlace,
    ErrMissingTypesDbf,
    ErrMissingBordersDbf,
    ErrPartTableIs2DPlaceTable,
    ErrDbfRefused,
    DbfHeaderCut,
    DbfNoColumnEnd,
    DbfColumnType,
    DbfRecordLength,
    DbfTooManyRecords,
    DbfRecordsPastCount,
    DbfCannotWrite,
    DbfLanguageDriver,
    DbfCodePageMissing,
    DbfMixedText,

    // Sawyer export.
    ErrSawyerConnect,
    ErrSawyerMissingDb,
    ErrSawyerExport,
    ErrSawyerNoId,
    ErrSawyerIdTwice,

    // User export library.
    ErrExportDllPath,
    ErrExportDllMissing,
    ErrExportDllProc,

    // Marvold export.
    MarvoldOrderName,

    // Astra exports.
    AstraMaterial,
    ErrAstraExport,

    // Every text export.
    MsgCharactersReplaced,

    Count // not an entry: the number of entries
};

// The entry's key: its name above as text ("ErrAcadAccess"); empty for a value outside the table.
QString Key(Id id);
// The entry of a key, letter case ignored; nothing for an unknown key.
std::optional<Id> FromKey(const QString &key);
} // namespace msg

// One text per entry. An entry that was never given a text reads as empty text.
class MessageTable {
public:
    MessageTable();

    // The program's own English table.
    static const MessageTable &BuiltIn();
    // A table from texts keyed by entry keys (a language file). Keys that name no entry are skipped
    // and listed in unknownKeys when given; entries without a key stay missing.
    static MessageTable FromKeys(const QHash<QString, QString> &texts, QStringList *unknownKeys = nullptr);

    QString Text(msg::Id id) const;
    bool Has(msg::Id id) const;
    void Set(msg::Id id, const QString &text);

private:
    std::vector<std::optional<QString>> texts_;
};

// The table now in use: the built-in one until another is installed.
const MessageTable &CurrentMessages();
// Makes a copy of the table the one in use (references to the table in use before become invalid).
void InstallMessages(const MessageTable &table);
void InstallBuiltInMessages();

// The text of an entry in the table now in use.
QString LoadStr(msg::Id id);

// One value for a placeholder of a message: a text, a whole number or a floating-point number.
class MsgArg {
public:
    enum class Kind { Text, Integer, Number };

    MsgArg(const QString &text) : kind_(Kind::Text), text_(text) {}
    MsgArg(const char *text) : kind_(Kind::Text), text_(QString::fromUtf8(text)) {}
    template <std::integral T>
    MsgArg(T value) : kind_(Kind::Integer), integer_(static_cast<long long>(value)) {}
    template <std::floating_point T>
    MsgArg(T value) : kind_(Kind::Number), number_(static_cast<double>(value)) {}

    Kind kind() const { return kind_; }
    const QString &text() const { return text_; }
    long long integer() const { return integer_; }
    double number() const { return number_; }

private:
    Kind kind_;
    QString text_;
    long long integer_ = 0;
    double number_ = 0;
};

// Fills "%s" (text), "%d" (whole number) and "%m" (money in the user's money format,
// win::FormatMoney) with the arguments in order; "%%" gives "%". It never fails on a mismatched
// text: a placeholder without an argument becomes empty, extra arguments are ignored, an argument
// of another kind is converted (a number for "%s" as its text, a floating-point number for "%d"
// rounded, a text for "%d" or "%m" as it stands unless it reads as a number for "%m"), and any
// other "%" sequence stays as written.
QString FormatText(const QString &pattern, std::initializer_list<MsgArg> args);
// The same with the text of an entry of the table now in use.
QString FormatMsg(msg::Id id, std::initializer_list<MsgArg> args = {});
