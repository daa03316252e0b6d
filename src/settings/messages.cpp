/*
 * Holds the program's English message texts, lets another table take their place, and fills values
 * into a text. The rows of EnglishEntries feed an id-indexed view, which in turn fills the
 * built-in MessageTable and supplies the keys that language files use. A lookup goes from
 * FormatMsg through LoadStr to CurrentMessages, which picks the installed table if there is one
 * and the built-in table otherwise. Installing a table swaps it as a whole, so a text it lacks
 * reads as empty and does not fall back to English. The English rows, both indexes and the
 * built-in table are each built on first use and then kept unchanged.
 */
#include "settings/messages.h"

#include "platform/win/sysutils.h"
#include "platform/win/userformat.h"

#include <cmath>
#include <memory>
#include <stdexcept>

namespace {

// One row of the English table. Rows are found by id or by key, not by their position, so a row
// may stand anywhere in the list.
struct Entry {
    msg::Id id;
    // Points at a string literal made from an enum name, so it stays valid for the whole run and
    // holds plain ASCII.
    const char *key;
    // The raw pattern: placeholders such as "%s" and "%d" are still in it and are filled by
    // FormatText.
    QString text;
};

// The key is written by the macro from the enum name, so the two can never drift apart.
#define E(name, text) Entry{msg::name, #name, QStringLiteral(text)}

// Adding a message takes two edits: a name in msg::Id before Count, and a row here. With the row
// left out, EntriesById throws at its first use; with the name left out, the macro does not
// compile.
const std::vector<Entry> &EnglishEntries()
{
    // EntriesById keeps pointers to these elements, so the vector must live as long as that index
    // and must not grow or move. Being static and const gives both.
    static const std::vector<Entry> entries = {
        E(LanguageId, "$409"),
        E(ProductTitle, "Kortelo"),
        E(HelpFile, "kortelo_help_eng.chm"),
        E(ProductName, "Kortelo"),

        E(DefTypeForeside, "Foreside"),
        E(DefTypeMdfForeside, "MDF Foreside"),
        E(DefTypeTop, "Top"),
        E(DefTypeDrawerUnitSide, "Side of drawer unit"),
        E(DefTypeShelfUnitSide, "Side of shelf unit"),
        E(DefTypeShelf, "Shelf"),
        E(DefTypePartitionWall, "Partition wall"),
        E(DefTypeBottom, "Bottom"),
        E(DefTypePedestal, "Pedestal"),
        E(DefTypeBoxSide, "Side of box"),
        E(DefTypeBoxFront, "Front of box"),
        E(DefTypeBoxBack, "Back of box"),
        E(DefTypeBackSide, "Back side"),
        E(DefClientSample, "Sample"),
        E(DefMaterialAlder, "Alder"),
        E(DefMaterialCherry, "Cherry"),
        E(DefMaterialBeech, "Beech"),
        E(DefBandNone, "No band"),
        E(DefBandPvc2mm, "PVC 2mm"),
        E(DefBandPvc, "PVC"),
        E(DefBandPvc1mm, "PVC 1mm"),
        E(DefBandPvcAlder, "PVC Alder"),

        E(LineTypeContinuous, "Continuous"),
        E(LineTypeDashed, "DASHED"),
        E(LineTypeDot, "DOT"),
        E(LineTypeDashDot, "DASHDOT"),
        E(LineTypeZigzag, "ZIGZAG"),

        E(MakerWebPage, "https://kortelo.example/"),
        E(MakerWebPage2, "https://kortelo.example/download/"),
        E(MakerMail, "mailto:support@kortelo.example"),
        E(MakerMail2, "mailto:sales@kortelo.example"),
        E(BugReportPage, "https://kortelo.example/support/"),

        E(Pcs, "pcs."),
        E(ColDetail, "Detail"),
        E(ColLength, "Length"),
        E(ColWidth, "Width"),
        E(ColQuantity, "Quantity"),
        E(ErrIniFileTooLarge, "File %s is larger than %d MiB. Only its beginning has been read, and the program "
                              "does not save it: changes to the settings it holds are not kept."),

        E(ErrLanguageFileUnreadable, "Failure to read the language file %s:\n%s"),
        E(LanguageFileNotUtf8, "its text is not UTF-8 (line %d)."),

        E(AskBaseDbPath, "Failure to find file %s\nIt is necessary to set path to the program database kortelo_base.mdb"),
        E(AskFacesDbPath, "Failure to find file %s\nIt is necessary to set path to the faces database faces.mdb"),
        E(ErrDefaultDbCopy, "Failure to copy %s into the data folder: %s"),
        E(WarnOldDbVersion, "It is old version of the database! This can influence correctly execution program."),

        E(ErrNoOrderForArticle, "At first create a new order by pressing the button \"+\"!"),
        E(AskDeleteOrder, "Confirm delete order %s"),
        E(AskDeleteArticle, "Confirm delete article %s"),
        E(ErrEnterDetailLength, "Enter the length of detail!"),
        E(ErrEnterDetailWidth, "Enter the width of detail!"),
        E(ErrEnterDetailQuantity, "Enter details quantity!"),
        E(ErrEnterArticleCode, "Enter article code!"),
        E(ErrEnterDetailType, "Enter detail type!"),
        E(ErrBandNotRemovable, "This band cannot be removed!"),
        E(ErrBandInUse, "This band cannot be removed as there are details trimmed with this band!"),
        E(ErrMaterialInUse, "This material cannot be removed as there are details in articles made of this material!"),

        E(ErrEnterBandName, "Enter band name!!!"),
        E(ErrBandThicknessNegative, "Band thickness cannot be negative!!!"),
        E(ErrFacesBandNotRemovable, "This band cannot be removed!"),
        E(ErrEnterMaterialName, "Enter material name!"),
        E(ErrEnterSheetLength, "Enter sheet length!"),
        E(ErrEnterSheetWidth, "Enter sheet width!"),

        E(ErrColorNumberRange, "Number of color shall be from 1 to 249"),
        E(ByLayer, "By Layer"),

        E(ErrCopyToSupportPath, "Failures to copy file %s\nby neither path:\n%s"),
        E(ErrAcadNotReady, "AutoCAD is not ready to work with the program.\n"
                           "Please check if AutoCAD is currently performing some user's command.\n"
                           "If yes, cancel the command (button Esc) and try again."),
        E(ErrAcadNotFound, "Cannot find AutoCAD that has been already started!!!"),
        E(MsgAcadBusy, "The drawing program is busy and has not answered yet.\nWaiting for it…"),
        E(ErrAddLayer, "Failure to add layer %s to the layers list!"),
        E(LockedLayersInfo, "Some details are at locked layers."),
        E(LockedLayersOnlyUnlocked, "Programs process only with details from unlocked layers."),
        E(LockedLayersCurrentUnlocked, "Current layer will be unlocked in any case!"),

        E(AskWrongDrawingContinue, "Article drawing opened in AutoCAD does not conform with article you have selected.\n"
                                   "continue anyway?"),

        E(ErrAcadAccess, "Errors than access to AutoCAD!!!"),
        E(ErrReadDetailSize, "Failure to read dimensions of detail number %d!!!"),
        E(ErrReadData, "Failure to read data!"),
        E(ErrModifyDetails, "Failure to modify details table!"),
        E(AskStorePartialImport, "The import was broken off by an AutoCAD error and read only part of the drawing.\n"
                                 "Replace the stored details of the article with the %d details read?"),
        E(ErrImportDatabase, "Database error in the file %s:\n%s"),
        E(AskStoreImportBrokenByDatabase, "The import was broken off by a database failure and read only part of the drawing.\n"
                                          "Replace the stored details of the article with the %d details read?"),

        E(GrainAlongZ, "Along Z axis"),
        E(GrainAlongY, "Along Y axis"),
        E(GrainAlongX, "Along X axis"),
        E(ErrBandLengthInteger, "Band length shall be an integer!"),
        E(ErrSelectGrain, "Select grain direction!"),
        E(ErrSelectDetailType, "Select detail type!"),

        E(ValLineNo, "No."),
        E(ValBandSize, "%s-band"),
        E(ValNotDisplay, "Not display"),
        E(ValEmpty, "Empty"),
        E(ValArticle, "Article"),
        E(ValNote, "Note"),
        E(ValEdgesLength, "Edges length"),
        E(ValSumEdgesLength, "Sum edges legth"),
        E(ValArea, "Area"),
        E(ValSumArea, "Sum Area"),

        E(AskWrongDrawingPutList, "Article drawing opened in AutoCAD does not conform with article you have selected.\n"
                                  "Put the list anyway?"),
        E(AskWrongDrawingPutNumbers, "Article drawing opened in AutoCAD does not conform with article you have selected.\n"
                                     "Put numbers anyway?"),
        E(AskListLayerLocked, "List of details is put at the current layer locked.\nUnlock current layer and continue?"),
        E(AskListLayerOff, "List of details is put at the current layer switched off.\nSwitch on current layer and continue?"),
        E(AskNumbersLayerLocked, "Current layer where numbers of details are put is locked.\nUnlock it and continue?"),
        E(AskNumbersLayerFrozen, "Current layer where numbers of details are put is frozen.\nUnfreeze it and continue?"),
        E(AskNumbersLayerOff, "Current layer where numbers of details are put is switched off.\nSwitch on it and continue?"),
        E(ErrWrongDrawingBands, "Data in drawing have not been changed as wrong drawing has been opened!\n"
                                "Open the drawing you have exported list of details from and try again!"),
        E(ErrWriteAcadData, "Errors in writing changed data in AutoCAD!"),
        E(ErrNoSolidForBands, "No solid in the drawing carries the number %d of this detail!\nIts bands have not been written."),
        E(AskDetailLayerLocked, "Detail is at the locked layer.\nUnlock it?"),
        E(AskDetailLayerFrozen, "Detail is at the frozen layer.\nUnfreeze it?"),
        E(AskDetailLayerOff, "Detail is at the switched off layer.\nSwitch on it?"),
        E(PromptPressEnter, "Press Enter"),
        E(ErrShowDetailAcad, "Cannot find AutoCAD that has been already started!!!"),
        E(AskTextFont, "AutoCAD font setting does not conform to \"txt.shx\". It can influence symbols encoding. "
                       "Set  font to \"txt.shx\"?"),

        E(AskWrongDrawingPutTable, "Article drawing opened in AutoCAD does not conform with article you have selected.\n"
                                   "Put the table anyway?"),
        E(AskTableLayerLocked, "Current layer to which the table is exported is locked!\nUnlock it and continue?"),
        E(AskTableLayerFrozen, "Current layer to which the table is exported is frozen!\nUnfreeze it and continue?"),
        E(AskTableLayerOff, "Current layer to which the table is exported is switched off!\nSwitch on it and continue?"),
        E(PromptInsertionPoint, "Select insertion point:"),
        E(ErrAcadTableVersion, "Data export to the AutoCAD table is supported in versions 2006 and more!!!"),

        E(ErrNoArticleBands, "No band has been set for this article!"),
        E(ErrMoveApartInteger, "Value of details moving apart shall be an integer!"),

        E(ErrGroupNameEmpty, "Please specify group name!!!"),
        E(ErrAllSelectedLocked, "All selected details are at locked layers!"),
        E(ErrSelectionEmpty, "Selection empty!"),
        E(ErrBandsNotWritten, "Failure to write the bands into %d of the selected details!"),

        E(ErrOpenFacesDb, "Failure to open faces database file faces.mdb!"),
        E(ErrConnectBaseDb, "Failure to connect to database kortelo_base.mdb!"),
        E(ErrNotProgramDatabase, "The file %s is not a database of this program."),
        E(ErrDataFolderInUse, "Kortelo is already running on the data folder %s (process %d).\n"
                              "Only one copy of the program may use a data folder at a time."),
        E(ErrDataFolderLock, "Kortelo cannot start on the data folder %s: the folder cannot be locked against a second copy "
                             "of the program.\n%s"),

        E(ErrFacesNotConnected, "Failure to connect to the faces database faces.mdb"),
        E(ColumnTitlesCaption, "Setting of the look of table of details"),
        E(AboutVersion, "Version %s"),
        E(AskQuitWithoutSaving, "The row being edited cannot be saved.\nQuit without saving it?"),
        E(ErrDetailSizeNotPositive, "Length and width of the detail must stay greater than zero!"),

        E(ErrNoArticle, "At first create a new article by pressing the button \"+\""),

        E(XlsClient, "Client"),
        E(XlsOrderNo, "Order No"),
        E(XlsPage, "Page"),
        E(XlsNo, "No."),
        E(XlsName, "Name"),
        E(XlsLayer, "Layer"),
        E(XlsDimension1, "Dimension1"),
        E(XlsDimension2, "Dimension2"),
        E(XlsQuantity, "Quantity"),
        E(XlsThickness, "Thickness"),
        E(XlsEdge1, "Edge1"),
        E(XlsEdge2, "Edge2"),
        E(XlsEdge3, "Edge3"),
        E(XlsEdge4, "Edge4"),
        E(XlsCammedShape, "Cammed shape"),
        E(ErrExcelRun, "Failure to run Excel!!!"),
        E(XlsOrderFile, "Order %s"),
        E(XlsArticleFile, "Article %s"),
        E(ErrTemplateOldFormat, "The template %s is in the old binary Excel format, which Kortelo cannot fill.\n"
                                "Open it in your spreadsheet program and save it as an Excel template (.xltx) "
                                "named tollek.xltx in the same folder."),
        E(ErrTemplateTooLarge, "The template %s is refused: its part %s is larger than %d MiB when unpacked."),
        E(ErrTemplateTotalTooLarge, "The template %s is refused: its parts together are larger than %d MiB when unpacked."),
        E(ErrTemplateTooDeep, "The template %s is refused: its part %s nests its elements more than %d levels deep."),
        E(ErrTemplateUnusable, "The template %s cannot be used: %s."),
        E(InfoWorkbooksNotOpened, "Kortelo could not open these workbooks for you; they are saved in the folder %s:\n%s"),
        E(InfoWorkbooksNoAnswer, "Kortelo cannot tell whether these workbooks were opened for you; they are saved in "
                                 "the folder %s:\n%s"),
        E(InfoMoreWorkbooks, "and %d more"),
        E(ErrWorkbookWrite, "The workbook %s cannot be written: %s."),
        E(ErrWorkbooksAfterNotWritten, "Workbooks after it that were not written: %d."),
        E(TemplateNoSecondSheet, "it has no second worksheet, which the pages are written into"),

        E(WarnExportDllMissing, "Warning!#13Failure to find file %s"),
        E(ErrValueAtLeast, "Value shall be at least %d."),
        E(ErrValueAtMost, "Maximal value shall be %d."),
        E(ErrNeedInteger, "Need integer value"),
        E(LabelName, "Name:"),
        E(InfoRestartForDb, "To use different database, please re-start the program."),
        E(ErrDbFileMissing, "File %s does not exist. The database path is not changed."),
        E(ErrThicknessNotPositive, "Thickness of material cannot be negative or zero."),
        E(ErrThicknessListFormat, "Wrong format of line: \n Line shall contain only integers separated by commas."),

        E(ColumnsLabel, "Columns:"),
        E(HeadlinesLabel, "Headlines:"),
        E(ErrHeadlineEmpty, "Headline of column %s cannot be empty"),

        E(StatArticleTitle, "Article %s statistics"),
        E(StatOrderTitle, "Order %s statistics"),
        E(StatBand, "Band"),
        E(StatMaterial, "Material"),
        E(StatBandName, "Name"),
        E(StatBandQty, "Q-ty(r/m)"),
        E(StatBandPrice, "Price 1r/m"),
        E(StatBandSum, "Sum"),
        E(StatBandTotal, "Total:"),
        E(StatMaterialName, "Name"),
        E(StatMaterialArea, "Area(sq.m)"),
        E(StatMaterialPrice, "Price 1sq.m"),
        E(StatMaterialSum, "Sum"),
        E(StatMaterialTotal, "Total:"),
        E(StatGrandTotal, "Total:"),
        E(StatTotalSum, "Total sum: %m"),
        E(StatExcelFailed, "Failure to run Excel!!!"),

        E(TwoDPlaceWindowTitle, "Cutting of sheet material"),
        E(ErrClose2DPlace, "Close 2D-Place before export!!!"),
        E(ErrMissingTypesDbf, "Failure to find file: %sSheets\\Types.DBF \nPossible wrong path to the 2D-Place 3.9 program"),
        E(ErrMissingBordersDbf, "Failure to find file: %sSheets\\Borders.dbf \nPossible wrong path to the 2D-Place 3.9 program"),
        E(ErrPartTableIs2DPlaceTable, "The table of the project %s would replace a table of 2D-Place!!!\nChoose another file name."),
        E(ErrDbfRefused, "The table %s cannot be used: %s.\nNothing was written."),
        E(DbfHeaderCut, "its header is cut short"),
        E(DbfNoColumnEnd, "its list of columns has no end"),
        E(DbfColumnType, "its column %s is of the type \"%s\", which the export does not write"),
        E(DbfRecordLength, "its records are %d bytes long, but its columns with the deletion mark take %d"),
        E(DbfTooManyRecords, "its header counts %d records of %d bytes, more than the file of %d bytes holds"),
        E(DbfRecordsPastCount, "its header counts %d records, but the file holds %d more after them"),
        E(DbfCannotWrite, "cannot write the file: %s"),
        E(DbfLanguageDriver, "its header names its code page by the language driver %s, which the export does not know"),
        E(DbfCodePageMissing, "its text is in the code page %d, which this system cannot convert"),
        E(DbfMixedText, "its header names no code page, and its text is in UTF-8 in some rows and not in others"),

        E(ErrSawyerConnect, "Failure to connect to Sawyer 1.6 database: %s"),
        E(ErrSawyerMissingDb, "Failure to find the Sawyer 1.6 database file %s"),
        E(ErrSawyerExport, "Export errors."),
        E(ErrSawyerNoId, "the table %s gives no %s to the row \"%s\": the database does not number its rows"),
        E(ErrSawyerIdTwice, "the table %s holds %s = %d in more than one row"),

        E(ErrExportDllPath, "Wrong path to the your personal export library dll"),
        E(ErrExportDllMissing, "Failure to find library#13%s"),
        E(ErrExportDllProc, "Failure to load procedure %s from the library %s"),

        E(MarvoldOrderName, "Order Name:"),

        E(AstraMaterial, "Material"),
        E(ErrAstraExport, "Export failed!"),
        E(MsgCharactersReplaced, "%d characters that the file's code page cannot hold have been written as \"?\"."),
    };
    return entries;
}

#undef E

// Entries indexed by id; checked once so that a missing or repeated entry fails loudly at first use.
const std::vector<const Entry *> &EntriesById()
{
    // Runs once, on the first call. If it throws, the static stays uninitialised, so a later call
    // runs the checks again and throws again; no half-filled index is ever returned.
    static const std::vector<const Entry *> byId = [] {
        // One slot per id, null until a row claims it. The null serves both checks below: a slot
        // already filled means a repeated row, a slot still null at the end means a row is
        // lacking.
        std::vector<const Entry *> v(msg::Count, nullptr);
        for (const Entry &e : EnglishEntries()) {
            // The range tests must come before v[e.id], since they keep the index inside the
            // vector.
            if (e.id < 0 || e.id >= msg::Count || v[e.id])
                throw std::logic_error("message table: entry listed twice or out of range");
            // Stores the address of the row in the static list, not of a copy; the loop variable
            // has to stay a reference for this to hold.
            v[e.id] = &e;
        }
        // Needs the finished first pass, because rows may come in any order. After it no slot is
        // null, which is why Key and BuiltIn can follow the pointers without testing them.
        for (const Entry *e : v)
            if (!e)
                throw std::logic_error("message table: entry without English text");
        return v;
    }();
    return byId;
}

// Count is refused too: it is the size of the table, so the highest valid id is Count - 1. The
// lower bound matters because an Id can be made by a cast from any int, including a negative one.
bool ValidId(msg::Id id) { return id >= 0 && id < msg::Count; }

// The installed language; none while the built-in table is in use.
std::unique_ptr<MessageTable> installed;

} // namespace

namespace msg {

// The reverse of FromKey: the spelling returned here, put back through FromKey, leads to the same
// id.
QString Key(Id id)
{
    // Without this test an id such as msg::Count would read one element past the end of the index.
    if (!ValidId(id))
        return {};
    return QString::fromLatin1(EntriesById()[id]->key);
}

// Looks the key up in a hash built once from the English rows. The built-in list alone decides
// which keys exist; the installed language has no influence on it.
std::optional<Id> FromKey(const QString &key)
{
    static const QHash<QString, Id> byKey = [] {
        QHash<QString, Id> h;
        // Keys are stored in lower case and insert replaces an equal key, so two enum names that
        // differ only in letter case would share one slot. New names must differ in more than
        // case.
        for (const Entry &e : EnglishEntries())
            h.insert(QString::fromLatin1(e.key).toLower(), e.id);
        return h;
    }();
    // The key gets the same lower-casing as the stored ones, and surrounding white space is
    // dropped first: " erracadaccess " finds ErrAcadAccess. Spaces inside a key are kept and make
    // it unknown.
    const auto it = byKey.constFind(key.trimmed().toLower());
    if (it == byKey.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace msg

// Makes one empty slot per id at once. No method changes the size later, so a valid id is always a
// valid index.
MessageTable::MessageTable() : texts_(msg::Count) {}

const MessageTable &MessageTable::BuiltIn()
{
    // Goes through EntriesById rather than the raw list so that its checks run first; a table
    // built here therefore has a text for each id. A faulty list makes this throw, and with it the
    // first lookup that needs the built-in table.
    static const MessageTable table = [] {
        MessageTable t;
        for (const Entry *e : EntriesById())
            t.Set(e->id, e->text);
        return t;
    }();
    return table;
}

// Starts from an empty table, not from the English one, so an entry the language file leaves out
// gives false from Has and empty text from Text.
MessageTable MessageTable::FromKeys(const QHash<QString, QString> &texts, QStringList *unknownKeys)
{
    MessageTable t;
    for (auto it = texts.constBegin(); it != texts.constEnd(); ++it) {
        // The id comes back as an optional because 0 is a real entry (LanguageId) and could not
        // stand for "not found".
        if (const auto id = msg::FromKey(it.key()))
            t.Set(*id, it.value());
        else if (unknownKeys)
            unknownKeys->append(it.key());
    }
    // QHash walks its keys in no fixed order, so sorting makes the list the same from run to run.
    // The list is not cleared first: names the caller already had in it stay and are sorted in
    // with the new ones.
    if (unknownKeys)
        unknownKeys->sort();
    return t;
}

// Empty text can mean an id out of range, an entry never set, or one set to an empty text. Use Has
// to tell an unset entry from an empty one.
QString MessageTable::Text(msg::Id id) const
{
    // ValidId has to stand first: the || stops there for a bad id, before texts_ is indexed.
    if (!ValidId(id) || !texts_[id])
        return {};
    return *texts_[id];
}

// An entry set to an empty text counts as present, since the test is whether a value was stored
// and not what it holds.
bool MessageTable::Has(msg::Id id) const { return ValidId(id) && texts_[id].has_value(); }

// Replaces an earlier text of the same entry without notice. Unlike Text, which answers a bad id
// with empty text, this throws, because a text that has no slot would otherwise be lost silently.
void MessageTable::Set(msg::Id id, const QString &text)
{
    if (!ValidId(id))
        throw std::out_of_range("message table: no such entry");
    texts_[id] = text;
}

// The reference is good only until the next install or reset; fetch it again after a language
// switch instead of keeping it.
const MessageTable &CurrentMessages() { return installed ? *installed : MessageTable::BuiltIn(); }

// The copy is complete before the old table is destroyed. Passing CurrentMessages() itself
// therefore works, and if the copying throws, the table in use stays as it was.
void InstallMessages(const MessageTable &table) { installed = std::make_unique<MessageTable>(table); }

// Destroys the installed copy, after which CurrentMessages falls through to the built-in table.
// Calling it with nothing installed has no effect.
void InstallBuiltInMessages() { installed.reset(); }

// Returns the text by value, so the caller may keep it across a switch of language; it then still
// holds the old language's words. Placeholders come back unfilled.
QString LoadStr(msg::Id id) { return CurrentMessages().Text(id); }

namespace {

// The text for "%d". Whole numbers print directly, floating-point ones are rounded first, and a
// text goes in as it stands, so "12a" stays "12a".
QString IntegerText(const MsgArg &arg)
{
    switch (arg.kind()) {
    case MsgArg::Kind::Integer:
        return QString::number(arg.integer());
    case MsgArg::Kind::Number: {
        // Rounding comes before the range test because the rounded value is the one that gets
        // cast. When the test fails, the unrounded argument is what gets shown.
        const double r = win::RoundHalfEven(arg.number());
        // Beyond the range of whole numbers (or not finite) the number is shown as it is.
        if (!std::isfinite(r) || std::fabs(r) >= 9.0e18)
            return win::FloatToStr(arg.number());
        // The cast is defined only for values a long long can hold, up to about 9.22e18; the
        // 9.0e18 limit above stays below that. So 1e20 never gets here, while 3.0 prints as "3"
        // without a decimal part.
        return QString::number(static_cast<long long>(r));
    }
    case MsgArg::Kind::Text:
        break;
    }
    return arg.text();
}

// Money in the user's money format.
QString MoneyText(const MsgArg &arg)
{
    switch (arg.kind()) {
    case MsgArg::Kind::Integer:
        // A double holds whole numbers exactly up to 2^53, about 9.0e15; a larger amount may lose
        // its last digits here.
        return win::FormatMoney(double(arg.integer()));
    case MsgArg::Kind::Number:
        return win::FormatMoney(arg.number());
    case MsgArg::Kind::Text:
        break;
    }
    double v = 0;
    // A text that reads as a number is formatted like any other amount. One that does not is
    // returned unchanged, so a ready-made text such as "n/a" can be passed for "%m".
    if (win::TryStrToFloat(arg.text(), v))
        return win::FormatMoney(v);
    return arg.text();
}

// The text for "%s". It differs from IntegerText only for floating-point arguments, which keep
// their fraction here instead of being rounded.
QString PlainText(const MsgArg &arg)
{
    switch (arg.kind()) {
    case MsgArg::Kind::Integer:
        return QString::number(arg.integer());
    case MsgArg::Kind::Number:
        return win::FloatToStr(arg.number());
    case MsgArg::Kind::Text:
        break;
    }
    return arg.text();
}

} // namespace

// Makes one pass over the pattern, copying ordinary characters and replacing placeholders as they
// are met. With "Confirm delete order %s" and the argument "A-7" the result is "Confirm delete
// order A-7".
QString FormatText(const QString &pattern, std::initializer_list<MsgArg> args)
{
    QString out;
    out.reserve(pattern.size() + 16);
    // One cursor serves all three kinds of placeholder, so arguments go by position alone. A
    // translation must keep the placeholders in the English order: ErrTemplateTooLarge expects
    // file, part, then size, and swapping them would put the values in the wrong places.
    auto next = args.begin();
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        // The second test guards the read of pattern[i + 1] below. A "%" that ends the pattern is
        // copied as it is, so "100%" stays "100%".
        if (c != QLatin1Char('%') || i + 1 >= pattern.size()) {
            out += c;
            continue;
        }
        // Lower-casing makes "%S", "%D" and "%M" work like their small forms.
        const QChar kind = pattern[i + 1].toLower();
        if (pattern[i + 1] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            // Steps over the second "%" so that it cannot start a placeholder of its own: "%%d"
            // gives the text "%d" and uses up no argument.
            ++i;
        } else if (kind == QLatin1Char('s') || kind == QLatin1Char('d') || kind == QLatin1Char('m')) {
            // When the arguments have run out nothing is added, but the placeholder is still
            // swallowed: "and %d more" without an argument becomes "and  more", with both spaces
            // left.
            if (next != args.end()) {
                const MsgArg &arg = *next++;
                // The argument's text goes straight to the output and is not scanned again, so a
                // file name holding "%s" or "%%" comes out unchanged.
                out += kind == QLatin1Char('s') ? PlainText(arg)
                     : kind == QLatin1Char('d') ? IntegerText(arg)
                                                : MoneyText(arg);
            }
            // Skips the kind letter, which the loop would otherwise copy as an ordinary character.
            ++i;
        } else {
            // Only the "%" is copied; the next character gets its own turn in the loop. Widths and
            // precisions are not understood: "%5d" comes out as "%5d" and leaves its argument for
            // the next placeholder.
            out += c; // not a placeholder: kept as written
        }
    }
    return out;
}

// An entry without a text gives an empty result, whatever the arguments. Even with no arguments
// this differs from LoadStr: "%%" becomes "%" and placeholders disappear.
QString FormatMsg(msg::Id id, std::initializer_list<MsgArg> args) { return FormatText(LoadStr(id), args); }
