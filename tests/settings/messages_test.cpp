/*
 * Checks the program's message texts: the built-in table against a copied list, the key names of
 * the ids, the filling of placeholders, money amounts, and the swap to another language. LoadStr
 * and FormatMsg read whichever table was installed last, so that table is state shared by the
 * tests, and the fixture puts the built-in one back after each of them. FormatText takes its
 * pattern directly instead of by id. The money cases also depend on the C library's locale, which
 * ScopedStartEnvironment sets from environment variables and undoes when it goes out of scope.
 */
#include "settings/messages.h"
#include "platform/win/sysutils.h"
#include "support/environment.h"
#include "support/locales.h"

#include <QLocale>
#include <QSet>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <vector>

// Readable failure output for texts.
[[maybe_unused]] static void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// One expected entry: its lines as the documentation quotes them, joined by line breaks.
struct Expected {
    // Links the text to its entry: the test looks the built-in text up by this id and names the
    // id's key when a comparison fails.
    msg::Id id;
    QStringList lines;
};

// Copied from the documented table, line by line, so that a slip on either side shows.
const std::vector<Expected> &DocumentedEntries()
{
    // Built on the first call and kept for the whole run. The order of the rows does not matter,
    // as each is looked up by id, but the texts are compared character by character, blanks and
    // punctuation included. The raw strings keep quotes and backslashes as they are, and "#13" is
    // three plain characters here, not a line break. A text of several lines has one list element
    // per line.
    static const std::vector<Expected> list = {
        {msg::LanguageId, {R"($409)"}},
        {msg::ProductTitle, {R"(Kortelo)"}},
        {msg::HelpFile, {R"(kortelo_help_eng.chm)"}},
        {msg::ProductName, {R"(Kortelo)"}},

        {msg::DefTypeForeside, {R"(Foreside)"}},
        {msg::DefTypeMdfForeside, {R"(MDF Foreside)"}},
        {msg::DefTypeTop, {R"(Top)"}},
        {msg::DefTypeDrawerUnitSide, {R"(Side of drawer unit)"}},
        {msg::DefTypeShelfUnitSide, {R"(Side of shelf unit)"}},
        {msg::DefTypeShelf, {R"(Shelf)"}},
        {msg::DefTypePartitionWall, {R"(Partition wall)"}},
        {msg::DefTypeBottom, {R"(Bottom)"}},
        {msg::DefTypePedestal, {R"(Pedestal)"}},
        {msg::DefTypeBoxSide, {R"(Side of box)"}},
        {msg::DefTypeBoxFront, {R"(Front of box)"}},
        {msg::DefTypeBoxBack, {R"(Back of box)"}},
        {msg::DefTypeBackSide, {R"(Back side)"}},
        {msg::DefClientSample, {R"(Sample)"}},
        {msg::DefMaterialAlder, {R"(Alder)"}},
        {msg::DefMaterialCherry, {R"(Cherry)"}},
        {msg::DefMaterialBeech, {R"(Beech)"}},
        {msg::DefBandNone, {R"(No band)"}},
        {msg::DefBandPvc2mm, {R"(PVC 2mm)"}},
        {msg::DefBandPvc, {R"(PVC)"}},
        {msg::DefBandPvc1mm, {R"(PVC 1mm)"}},
        {msg::DefBandPvcAlder, {R"(PVC Alder)"}},

        {msg::LineTypeContinuous, {R"(Continuous)"}},
        {msg::LineTypeDashed, {R"(DASHED)"}},
        {msg::LineTypeDot, {R"(DOT)"}},
        {msg::LineTypeDashDot, {R"(DASHDOT)"}},
        {msg::LineTypeZigzag, {R"(ZIGZAG)"}},

        {msg::Pcs, {R"(pcs.)"}},
        {msg::ColDetail, {R"(Detail)"}},
        {msg::ColLength, {R"(Length)"}},
        {msg::ColWidth, {R"(Width)"}},
        {msg::ColQuantity, {R"(Quantity)"}},

        {msg::AskBaseDbPath, {R"(Failure to find file %s)", R"(It is necessary to set path to the program database kortelo_base.mdb)"}},
        {msg::AskFacesDbPath, {R"(Failure to find file %s)", R"(It is necessary to set path to the faces database faces.mdb)"}},
        {msg::WarnOldDbVersion, {R"(It is old version of the database! This can influence correctly execution program.)"}},

        {msg::ErrNoOrderForArticle, {R"(At first create a new order by pressing the button "+"!)"}},
        {msg::AskDeleteOrder, {R"(Confirm delete order %s)"}},
        {msg::AskDeleteArticle, {R"(Confirm delete article %s)"}},
        {msg::ErrEnterDetailLength, {R"(Enter the length of detail!)"}},
        {msg::ErrEnterDetailWidth, {R"(Enter the width of detail!)"}},
        {msg::ErrEnterDetailQuantity, {R"(Enter details quantity!)"}},
        {msg::ErrEnterArticleCode, {R"(Enter article code!)"}},
        {msg::ErrEnterDetailType, {R"(Enter detail type!)"}},
        {msg::ErrBandNotRemovable, {R"(This band cannot be removed!)"}},
        {msg::ErrBandInUse, {R"(This band cannot be removed as there are details trimmed with this band!)"}},
        {msg::ErrMaterialInUse, {R"(This material cannot be removed as there are details in articles made of this material!)"}},

        {msg::ErrEnterBandName, {R"(Enter band name!!!)"}},
        {msg::ErrBandThicknessNegative, {R"(Band thickness cannot be negative!!!)"}},
        {msg::ErrFacesBandNotRemovable, {R"(This band cannot be removed!)"}},
        {msg::ErrEnterMaterialName, {R"(Enter material name!)"}},
        {msg::ErrEnterSheetLength, {R"(Enter sheet length!)"}},
        {msg::ErrEnterSheetWidth, {R"(Enter sheet width!)"}},

        {msg::ErrColorNumberRange, {R"(Number of color shall be from 1 to 249)"}},
        {msg::ByLayer, {R"(By Layer)"}},

        {msg::ErrCopyToSupportPath, {R"(Failures to copy file %s)", R"(by neither path:)", R"(%s)"}},
        {msg::ErrAcadNotReady, {R"(AutoCAD is not ready to work with the program.)", R"(Please check if AutoCAD is currently performing some user's command.)", R"(If yes, cancel the command (button Esc) and try again.)"}},
        {msg::ErrAcadNotFound, {R"(Cannot find AutoCAD that has been already started!!!)"}},
        {msg::ErrAddLayer, {R"(Failure to add layer %s to the layers list!)"}},
        {msg::LockedLayersInfo, {R"(Some details are at locked layers.)"}},
        {msg::LockedLayersOnlyUnlocked, {R"(Programs process only with details from unlocked layers.)"}},
        {msg::LockedLayersCurrentUnlocked, {R"(Current layer will be unlocked in any case!)"}},

        {msg::AskWrongDrawingContinue, {R"(Article drawing opened in AutoCAD does not conform with article you have selected.)", R"(continue anyway?)"}},

        {msg::ErrAcadAccess, {R"(Errors than access to AutoCAD!!!)"}},
        {msg::ErrReadDetailSize, {R"(Failure to read dimensions of detail number %d!!!)"}},
        {msg::ErrReadData, {R"(Failure to read data!)"}},
        {msg::ErrModifyDetails, {R"(Failure to modify details table!)"}},

        {msg::GrainAlongZ, {R"(Along Z axis)"}},
        {msg::GrainAlongY, {R"(Along Y axis)"}},
        {msg::GrainAlongX, {R"(Along X axis)"}},
        {msg::ErrBandLengthInteger, {R"(Band length shall be an integer!)"}},
        {msg::ErrSelectGrain, {R"(Select grain direction!)"}},
        {msg::ErrSelectDetailType, {R"(Select detail type!)"}},

        {msg::ValLineNo, {R"(No.)"}},
        {msg::ValBandSize, {R"(%s-band)"}},
        {msg::ValNotDisplay, {R"(Not display)"}},
        {msg::ValEmpty, {R"(Empty)"}},
        {msg::ValArticle, {R"(Article)"}},
        {msg::ValNote, {R"(Note)"}},
        {msg::ValEdgesLength, {R"(Edges length)"}},
        {msg::ValSumEdgesLength, {R"(Sum edges legth)"}},
        {msg::ValArea, {R"(Area)"}},
        {msg::ValSumArea, {R"(Sum Area)"}},

        {msg::AskWrongDrawingPutList, {R"(Article drawing opened in AutoCAD does not conform with article you have selected.)", R"(Put the list anyway?)"}},
        {msg::AskWrongDrawingPutNumbers, {R"(Article drawing opened in AutoCAD does not conform with article you have selected.)", R"(Put numbers anyway?)"}},
        {msg::AskListLayerLocked, {R"(List of details is put at the current layer locked.)", R"(Unlock current layer and continue?)"}},
        {msg::AskListLayerOff, {R"(List of details is put at the current layer switched off.)", R"(Switch on current layer and continue?)"}},
        {msg::AskNumbersLayerLocked, {R"(Current layer where numbers of details are put is locked.)", R"(Unlock it and continue?)"}},
        {msg::AskNumbersLayerFrozen, {R"(Current layer where numbers of details are put is frozen.)", R"(Unfreeze it and continue?)"}},
        {msg::AskNumbersLayerOff, {R"(Current layer where numbers of details are put is switched off.)", R"(Switch on it and continue?)"}},
        {msg::ErrWrongDrawingBands, {R"(Data in drawing have not been changed as wrong drawing has been opened!)", R"(Open the drawing you have exported list of details from and try again!)"}},
        {msg::ErrWriteAcadData, {R"(Errors in writing changed data in AutoCAD!)"}},
        {msg::AskDetailLayerLocked, {R"(Detail is at the locked layer.)", R"(Unlock it?)"}},
        {msg::AskDetailLayerFrozen, {R"(Detail is at the frozen layer.)", R"(Unfreeze it?)"}},
        {msg::AskDetailLayerOff, {R"(Detail is at the switched off layer.)", R"(Switch on it?)"}},
        {msg::PromptPressEnter, {R"(Press Enter)"}},
        {msg::ErrShowDetailAcad, {R"(Cannot find AutoCAD that has been already started!!!)"}},
        {msg::AskTextFont, {R"(AutoCAD font setting does not conform to "txt.shx". It can influence symbols encoding. Set  font to "txt.shx"?)"}},

        {msg::AskWrongDrawingPutTable, {R"(Article drawing opened in AutoCAD does not conform with article you have selected.)", R"(Put the table anyway?)"}},
        {msg::AskTableLayerLocked, {R"(Current layer to which the table is exported is locked!)", R"(Unlock it and continue?)"}},
        {msg::AskTableLayerFrozen, {R"(Current layer to which the table is exported is frozen!)", R"(Unfreeze it and continue?)"}},
        {msg::AskTableLayerOff, {R"(Current layer to which the table is exported is switched off!)", R"(Switch on it and continue?)"}},
        {msg::PromptInsertionPoint, {R"(Select insertion point:)"}},
        {msg::ErrAcadTableVersion, {R"(Data export to the AutoCAD table is supported in versions 2006 and more!!!)"}},

        {msg::ErrNoArticleBands, {R"(No band has been set for this article!)"}},
        {msg::ErrMoveApartInteger, {R"(Value of details moving apart shall be an integer!)"}},

        {msg::ErrGroupNameEmpty, {R"(Please specify group name!!!)"}},
        {msg::ErrAllSelectedLocked, {R"(All selected details are at locked layers!)"}},
        {msg::ErrSelectionEmpty, {R"(Selection empty!)"}},

        {msg::ErrOpenFacesDb, {R"(Failure to open faces database file faces.mdb!)"}},
        {msg::ErrConnectBaseDb, {R"(Failure to connect to database kortelo_base.mdb!)"}},

        {msg::ErrFacesNotConnected, {R"(Failure to connect to the faces database faces.mdb)"}},
        {msg::ColumnTitlesCaption, {R"(Setting of the look of table of details)"}},

        {msg::ErrNoArticle, {R"(At first create a new article by pressing the button "+")"}},

        {msg::XlsClient, {R"(Client)"}},
        {msg::XlsOrderNo, {R"(Order No)"}},
        {msg::XlsPage, {R"(Page)"}},
        {msg::XlsNo, {R"(No.)"}},
        {msg::XlsName, {R"(Name)"}},
        {msg::XlsLayer, {R"(Layer)"}},
        {msg::XlsDimension1, {R"(Dimension1)"}},
        {msg::XlsDimension2, {R"(Dimension2)"}},
        {msg::XlsQuantity, {R"(Quantity)"}},
        {msg::XlsThickness, {R"(Thickness)"}},
        {msg::XlsEdge1, {R"(Edge1)"}},
        {msg::XlsEdge2, {R"(Edge2)"}},
        {msg::XlsEdge3, {R"(Edge3)"}},
        {msg::XlsEdge4, {R"(Edge4)"}},
        {msg::XlsCammedShape, {R"(Cammed shape)"}},
        {msg::ErrExcelRun, {R"(Failure to run Excel!!!)"}},

        {msg::WarnExportDllMissing, {R"(Warning!#13Failure to find file %s)"}},
        {msg::ErrValueAtLeast, {R"(Value shall be at least %d.)"}},
        {msg::ErrValueAtMost, {R"(Maximal value shall be %d.)"}},
        {msg::ErrNeedInteger, {R"(Need integer value)"}},
        {msg::LabelName, {R"(Name:)"}},
        {msg::InfoRestartForDb, {R"(To use different database, please re-start the program.)"}},
        {msg::ErrThicknessNotPositive, {R"(Thickness of material cannot be negative or zero.)"}},
        {msg::ErrThicknessListFormat, {R"(Wrong format of line: )", R"( Line shall contain only integers separated by commas.)"}},

        {msg::ColumnsLabel, {R"(Columns:)"}},
        {msg::HeadlinesLabel, {R"(Headlines:)"}},
        {msg::ErrHeadlineEmpty, {R"(Headline of column %s cannot be empty)"}},

        {msg::StatArticleTitle, {R"(Article %s statistics)"}},
        {msg::StatOrderTitle, {R"(Order %s statistics)"}},
        {msg::StatBand, {R"(Band)"}},
        {msg::StatMaterial, {R"(Material)"}},
        {msg::StatBandName, {R"(Name)"}},
        {msg::StatBandQty, {R"(Q-ty(r/m))"}},
        {msg::StatBandPrice, {R"(Price 1r/m)"}},
        {msg::StatMaterialArea, {R"(Area(sq.m))"}},
        {msg::StatMaterialPrice, {R"(Price 1sq.m)"}},
        {msg::StatBandSum, {R"(Sum)"}},
        {msg::StatBandTotal, {R"(Total:)"}},
        {msg::StatTotalSum, {R"(Total sum: %m)"}},
        {msg::StatExcelFailed, {R"(Failure to run Excel!!!)"}},
        // The statistics sheet's material section and grand total have entries of their own.
        {msg::StatMaterialName, {R"(Name)"}},
        {msg::StatMaterialSum, {R"(Sum)"}},
        {msg::StatMaterialTotal, {R"(Total:)"}},
        {msg::StatGrandTotal, {R"(Total:)"}},

        {msg::TwoDPlaceWindowTitle, {R"(Cutting of sheet material)"}},
        {msg::ErrClose2DPlace, {R"(Close 2D-Place before export!!!)"}},
        {msg::ErrMissingTypesDbf, {R"(Failure to find file: %sSheets\Types.DBF )", R"(Possible wrong path to the 2D-Place 3.9 program)"}},
        {msg::ErrMissingBordersDbf, {R"(Failure to find file: %sSheets\Borders.dbf )", R"(Possible wrong path to the 2D-Place 3.9 program)"}},

        {msg::ErrSawyerConnect, {R"(Failure to connect to Sawyer 1.6 database: %s)"}},
        {msg::ErrSawyerExport, {R"(Export errors.)"}},

        {msg::ErrExportDllPath, {R"(Wrong path to the your personal export library dll)"}},
        {msg::ErrExportDllMissing, {R"(Failure to find library#13%s)"}},
        {msg::ErrExportDllProc, {R"(Failure to load procedure %s from the library %s)"}},

        {msg::MarvoldOrderName, {R"(Order Name:)"}},

        {msg::AstraMaterial, {R"(Material)"}},
        {msg::ErrAstraExport, {R"(Export failed!)"}},
    };
    // The reference stays valid after the call because the list is static.
    return list;
}

// Entries whose text is ours to choose: the maker's addresses, the About box's version line, the
// question about storing a partial import, the main window's own messages for a row that
// cannot be saved and a size that would not stay positive, the start-up's refusals of a file
// that is not the program's and of a data folder another copy uses or that cannot be locked, a
// first copy of a database that failed, and a database failure during an import.
const QSet<msg::Id> &OwnEntries()
{
    // This set and DocumentedEntries() must not overlap, and together they must cover the ids from
    // 0 to msg::Count - 1. A new id therefore goes into exactly one of the two, or
    // BuiltInTableHoldsEveryDocumentedText fails and prints its key.
    static const QSet<msg::Id> own = {msg::MakerWebPage,         msg::MakerWebPage2,
                                      msg::MakerMail,            msg::MakerMail2,
                                      msg::BugReportPage,        msg::AboutVersion,
                                      msg::AskStorePartialImport, msg::AskQuitWithoutSaving,
                                      msg::XlsOrderFile,         msg::XlsArticleFile,
                                      msg::ErrTemplateOldFormat,
                                      msg::ErrTemplateTooLarge, msg::ErrTemplateTotalTooLarge, msg::ErrTemplateTooDeep,
                                      msg::ErrTemplateUnusable, msg::InfoWorkbooksNotOpened,
                                      msg::InfoWorkbooksNoAnswer, msg::InfoMoreWorkbooks,
                                      msg::ErrWorkbookWrite, msg::ErrWorkbooksAfterNotWritten,
                                      msg::TemplateNoSecondSheet,
                                      msg::ErrDetailSizeNotPositive, msg::ErrBandsNotWritten,
                                      msg::ErrPartTableIs2DPlaceTable, msg::ErrNotProgramDatabase,
                                      msg::ErrDbfRefused, msg::DbfHeaderCut, msg::DbfNoColumnEnd,
                                      msg::DbfColumnType, msg::DbfRecordLength, msg::DbfTooManyRecords,
                                      msg::DbfRecordsPastCount, msg::DbfCannotWrite, msg::DbfLanguageDriver,
                                      msg::DbfCodePageMissing, msg::DbfMixedText,
                                      msg::ErrDataFolderInUse, msg::ErrDbFileMissing,
                                      msg::ErrSawyerMissingDb, msg::ErrSawyerNoId, msg::ErrSawyerIdTwice,
                                      msg::ErrNoSolidForBands,
                                      msg::MsgCharactersReplaced, msg::MsgAcadBusy,
                                      msg::ErrDefaultDbCopy, msg::ErrImportDatabase,
                                      msg::AskStoreImportBrokenByDatabase, msg::ErrDataFolderLock,
                                      msg::ErrIniFileTooLarge, msg::ErrLanguageFileUnreadable,
                                      msg::LanguageFileNotUtf8};
    // As with the documented list, callers get a reference to the one static set, so asking for it
    // inside a loop copies nothing.
    return own;
}

// Leaves the built-in table in use whatever a test installed.
class Messages : public ::testing::Test {
protected:
    // GoogleTest runs this after a failed assertion too, so a test that stops halfway with another
    // language installed does not change the texts the next test sees.
    void TearDown() override { InstallBuiltInMessages(); }
};

} // namespace

// Compares in two passes: first the texts of the documented list, then the coverage of all ids by
// the two lists. It relies on the built-in table being in use when it starts.
TEST_F(Messages, BuiltInTableHoldsEveryDocumentedText)
{
    // Collects the documented ids in the first loop, for the duplicate check there and for the
    // coverage check in the second.
    QSet<msg::Id> seen;
    for (const Expected &e : DocumentedEntries()) {
        // Has to come before the insert below; after it the id would be found in any case and each
        // row would be reported as a duplicate.
        EXPECT_FALSE(seen.contains(e.id)) << "listed twice: " << msg::Key(e.id).toStdString();
        seen.insert(e.id);
        // The lines are joined with a single line feed and none follows the last one.
        // ErrCopyToSupportPath, with its three lines, must thus hold exactly two line feeds.
        EXPECT_EQ(LoadStr(e.id), e.lines.join(QLatin1Char('\n'))) << msg::Key(e.id).toStdString();
    }
    // Every entry is either documented or one of ours, and each of ours has a usable text.
    for (int i = 0; i < msg::Count; ++i) {
        // The cast is sound as long as the ids run from 0 without gaps up to Count, which is the
        // bound and not an entry.
        const auto id = msg::Id(i);
        // Two booleans that must differ, an exclusive or: the check fails for an id found in
        // neither list, and just as well for one found in both.
        EXPECT_NE(seen.contains(id), OwnEntries().contains(id)) << msg::Key(id).toStdString();
    }
    // For the addresses it is the scheme in front that counts, so a changed address passes while
    // one without its scheme does not.
    for (const msg::Id id : {msg::MakerWebPage, msg::MakerWebPage2, msg::BugReportPage})
        EXPECT_TRUE(LoadStr(id).startsWith("https://")) << msg::Key(id).toStdString();
    // Mail addresses carry their own scheme, so they are checked apart from the web pages.
    for (const msg::Id id : {msg::MakerMail, msg::MakerMail2})
        EXPECT_TRUE(LoadStr(id).startsWith("mailto:")) << msg::Key(id).toStdString();
    // Shows that this entry has one placeholder, at its end, and that the version goes in as it
    // was given.
    EXPECT_EQ(FormatMsg(msg::AboutVersion, {"1.2.0.5"}), "Version 1.2.0.5");
    // An empty version leaves the text in front of the placeholder, its trailing blank included.
    EXPECT_EQ(FormatMsg(msg::AboutVersion, {""}), "Version ");
}

// Goes from id to key and back for the whole range, then pins a few names and the treatment of
// input that names no entry.
TEST_F(Messages, KeysNameEntriesBothWays)
{
    // Two ids with the same key could not both be found again by FromKey, so the keys met so far
    // are kept to show a repeat.
    QSet<QString> keys;
    for (int i = 0; i < msg::Count; ++i) {
        // The index is also what a failure prints when the key is empty, since there is then no
        // name to show.
        const auto id = msg::Id(i);
        const QString key = msg::Key(id);
        // Ends the test at once, because the checks after it use the key both as the value to look
        // up and as the text of their failure message.
        ASSERT_FALSE(key.isEmpty()) << i;
        EXPECT_FALSE(keys.contains(key)) << key.toStdString();
        keys.insert(key);
        // FromKey gives an optional, and an empty optional is unequal to any id, so a key that is
        // not found fails here like a wrong one.
        EXPECT_EQ(msg::FromKey(key), id) << key.toStdString();
    }
    // The round trip above would also pass with two names exchanged, as long as both directions
    // agree. These literal names fix the spelling that language files have to use.
    EXPECT_EQ(msg::Key(msg::ErrAcadAccess), "ErrAcadAccess");
    EXPECT_EQ(msg::Key(msg::AskDeleteOrder), "AskDeleteOrder");
    // Letter case is ignored when a key is looked up.
    EXPECT_EQ(msg::FromKey("erracadaccess"), msg::ErrAcadAccess);
    // Blanks around a key are ignored as well.
    EXPECT_EQ(msg::FromKey(" LanguageId "), msg::LanguageId);
    EXPECT_EQ(msg::FromKey("NoSuchEntry"), std::nullopt);
    // Count ends the enumeration and has no text, so its name must not be accepted as a key.
    EXPECT_EQ(msg::FromKey("Count"), std::nullopt);
    EXPECT_EQ(msg::FromKey(""), std::nullopt);
    // The id just past the last entry and the one before the first both give an empty key, so
    // callers may ask for the key of a number that is out of range.
    EXPECT_TRUE(msg::Key(msg::Count).isEmpty());
    EXPECT_TRUE(msg::Key(msg::Id(-1)).isEmpty());
}

// Runs a table of patterns through FormatText and then two real entries through FormatMsg. The
// rules pinned here are that surplus or missing arguments do no harm and that an argument of
// another kind is converted.
TEST_F(Messages, FormatterFillsPlaceholdersAndNeverFails)
{
    struct Case {
        const char *pattern;
        // The list only refers to its elements. They live as long as `cases` because they are
        // written in braces as part of that array's initialiser.
        std::initializer_list<MsgArg> args;
        const char *expected;
    };
    // Some results are less obvious. "%d" rounds halves to even, so 2.5 gives 2 and 3.5 gives 4.
    // The value 1e19 lies above the largest signed 64-bit integer, about 9.22e18, and must still
    // print all its digits. "%%s" is a percent sign followed by a plain s, so its argument goes
    // unused. Inserted text is not scanned again: "%d", "%s" and "%%" given as arguments come out
    // unchanged.
    const Case cases[] = {
        {"Confirm delete order %s", {"A-17"}, "Confirm delete order A-17"},
        {"number %d!!!", {7}, "number 7!!!"},
        {"number %d", {-12}, "number -12"},
        {"Failure to load procedure %s from the library %s", {"ExportUnit", "myexp.dll"},
         "Failure to load procedure ExportUnit from the library myexp.dll"},
        // Too few arguments: the placeholder stays empty.
        {"%s and %s", {"one"}, "one and "},
        {"Failure to read dimensions of detail number %d!!!", {}, "Failure to read dimensions of detail number !!!"},
        // Extra arguments are ignored.
        {"plain", {"x", 3}, "plain"},
        {"%s", {"a", "b"}, "a"},
        // A wrong kind is converted.
        {"%s", {42}, "42"},
        {"%s", {2.45}, "2.45"},
        {"%d", {2.5}, "2"},
        {"%d", {3.5}, "4"},
        {"%d", {"abc"}, "abc"},
        {"%d", {1e19}, "10000000000000000000"},
        // Percent signs that are not placeholders.
        {"100%% done", {}, "100% done"},
        {"%%s", {"x"}, "%s"},
        {"50% off %q", {"x"}, "50% off %q"},
        {"ends with %", {"x"}, "ends with %"},
        {"%", {}, "%"},
        {"%S and %D", {"x", 5}, "x and 5"},
        // Texts used as they stand, "#13" included.
        {"Failure to find library#13%s", {"my.dll"}, "Failure to find library#13my.dll"},
        {"Failure to find file: %sSheets\\Types.DBF ", {"/opt/2dp/"}, "Failure to find file: /opt/2dp/Sheets\\Types.DBF "},
        {"%s%s%s", {"%d", "%s", "%%"}, "%d%s%%"},
        {"", {"x"}, ""},
    };
    // German writes a decimal comma, so the case that expects "2.45" would give "2,45" if the
    // formatter followed Qt's default locale.
    QLocale::setDefault(QLocale(QLocale::German));
    // Patterns and results are read as UTF-8, and the pattern is printed on failure because the
    // cases have no names.
    for (const Case &c : cases)
        EXPECT_EQ(FormatText(QString::fromUtf8(c.pattern), c.args), QString::fromUtf8(c.expected)) << c.pattern;
    // The default locale is global to the process. This line is reached even when a case has
    // failed, since EXPECT_EQ records the failure and goes on.
    QLocale::setDefault(QLocale::c());

    // FormatMsg looks its pattern up by id first and then fills it by the same rules.
    EXPECT_EQ(FormatMsg(msg::ValBandSize, {"Length"}), "Length-band");
    // The second argument holds a line feed of its own, which must go in untouched so that the two
    // paths stand on separate lines.
    EXPECT_EQ(FormatMsg(msg::ErrCopyToSupportPath, {"/p/solidan18.fas", "/a\n/b"}),
              "Failures to copy file /p/solidan18.fas\nby neither path:\n/a\n/b");
}

// The C library's locale as the program takes it at start from the environment `assignments`
// ("LANG=ja_JP.UTF-8 LC_MONETARY=de_DE.UTF-8"; every other locale variable unset), its numbers kept
// "C"; then it is as it was.
class ScopedStartEnvironment {
public:
    // Works in three steps whose order matters: the environment variables first, then the C
    // library's locale taken from them, then the numbers set back to "C".
    explicit ScopedStartEnvironment(const char *assignments)
    {
        // An empty string gives a list with one empty element. It matches none of the names below,
        // so the variables all end up unset, which is the case without any locale.
        const QStringList set = QString::fromLatin1(assignments).split(QLatin1Char(' '));
        // Goes through the full list and not just the given assignments, so that a variable set on
        // the machine running the test, such as LC_ALL, cannot override what the case asks for.
        for (const char *name : {"LC_ALL", "LANG", "LC_CTYPE", "LC_NUMERIC", "LC_TIME", "LC_COLLATE", "LC_MONETARY",
                                 "LC_MESSAGES", "LC_PAPER", "LC_NAME", "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT",
                                 "LC_IDENTIFICATION"}) {
            // Stays null when no assignment names this variable, and is handed to ScopedEnv in
            // that state.
            QByteArray value;
            // There is no early exit, so the last of several assignments to one name counts. The
            // value is all that follows the first equals sign: "LANG=ja_JP.UTF-8" gives
            // "ja_JP.UTF-8".
            for (const QString &assignment : set)
                if (assignment.section(QLatin1Char('='), 0, 0) == QLatin1String(name))
                    value = assignment.section(QLatin1Char('='), 1).toLatin1();
            // Held through pointers, so that growth of the vector moves the pointers and leaves
            // the guards themselves in place.
            variables_.push_back(std::make_unique<testsupport::ScopedEnv>(name, value));
        }
        // The empty name makes the C library read the environment at this very moment. The member
        // is an optional so that it can be built here, after the variables are set, and not before
        // the constructor's body.
        locale_.emplace(LC_ALL, "");
        // Must follow the line above, which sets LC_NUMERIC along with the other categories and
        // would undo it.
        win::KeepCNumericLocale();
    }
    // The constructor has filled the optional by the time this can be called, so it is read
    // without a check. A test should ask before it trusts any formatted text.
    bool Available() const { return locale_->Available(); }

private:
    // Declared before locale_ and so destroyed after it: the locale is put back first and the
    // environment variables follow.
    std::vector<std::unique_ptr<testsupport::ScopedEnv>> variables_;
    std::optional<testsupport::ScopedCLocale> locale_;
};

// "%m" is money in the user's money format, all of it from the one locale that LC_MONETARY (or
// LC_ALL) names, whatever the language and the other formats: its currency symbol and where it
// stands, its sign, its currency's decimals (rounded with halves to even) and its grouping.
TEST_F(Messages, MoneyTakesTheUsersMoneyFormat)
{
    // Must outlive the loop below, whose cases name these five locales. An LC_MONETARY that cannot
    // be found would make the whole switch fail.
    const testsupport::ScopedLocales locales{"ru_RU.UTF-8", "ja_JP.UTF-8", "de_DE.UTF-8", "en_US.UTF-8", "ar_KW.UTF-8"};
    // Skips instead of failing, as a machine without the means to make locales says nothing about
    // the formatter.
    if (!locales.Available())
        GTEST_SKIP() << "the locales cannot be made here";
    struct Case {
        const char *environment;
        MsgArg arg;
        const char *expected;
    };
    // Rounding works on the decimal number as written, not on its binary value: 2.675 is stored
    // slightly below the half, yet gives 2.68. True halves go to the even digit, so 0.125 gives
    // 0.12, 1234.565 gives 1.234,56 in euros, and in yen 1234.5 gives 1,234 but 3.5 gives 4. An
    // amount that rounds to zero loses its minus sign. A text that reads as a number, with comma
    // or point, is formatted as one, and "n/a" is passed through.
    const Case cases[] = {
        {"LANG=C.UTF-8", 1234.5, "1234.50"},
        {"LANG=C.UTF-8", 0.0, "0.00"},
        {"LANG=C.UTF-8", -0.001, "0.00"},
        {"LANG=C.UTF-8", 2.675, "2.68"},
        {"LANG=C.UTF-8", 0.125, "0.12"},
        {"LANG=C.UTF-8", 1000000, "1000000.00"},
        {"LANG=C.UTF-8", "12,5", "12.50"},
        {"LANG=C.UTF-8", "n/a", "n/a"},
        {"", 1234.5, "1234.50"}, // no locale named: C, in ASCII
        {"LANG=ru_RU.UTF-8", 2698.47, "2\u202F698,47 ₽"},
        {"LANG=ru_RU.UTF-8", 1000000, "1\u202F000\u202F000,00 ₽"},
        {"LANG=ru_RU.UTF-8", -0.001, "0,00 ₽"},
        {"LANG=ru_RU.UTF-8", 0.125, "0,12 ₽"},
        {"LANG=ru_RU.UTF-8", "12.5", "12,50 ₽"},
        {"LANG=ru_RU.UTF-8", -2698.475, "-2\u202F698,48 ₽"},
        {"LANG=de_DE.UTF-8", 1234567.891, "1.234.567,89 €"},
        {"LANG=en_US.UTF-8", 2698.47, "$2,698.47"},
        {"LANG=ja_JP.UTF-8", 1234.5, "￥1,234"}, // a currency without decimals
        {"LANG=ja_JP.UTF-8", 3.5, "￥4"},
        {"LANG=ja_JP.UTF-8 LC_MONETARY=de_DE.UTF-8 LC_NUMERIC=de_DE.UTF-8", 1234.565, "1.234,56 €"},
        {"LANG=en_US.UTF-8 LC_MONETARY=ar_KW.UTF-8", 1234.565, "د.ك. 1,234.565"},
        {"LANG=en_US.UTF-8 LC_MONETARY=de_DE.UTF-8", 1234.5, "1.234,50 €"},
        {"LANG=de_DE.UTF-8 LC_MONETARY=en_US.UTF-8", -1234.5, "-$1,234.50"},
        {"LC_ALL=en_US.UTF-8 LC_MONETARY=de_DE.UTF-8", 1234.5, "$1,234.50"},
    };
    for (const Case &c : cases) {
        // Adds the environment to any failure below, since the same amount appears under several
        // locales.
        SCOPED_TRACE(c.environment);
        // Lives for one round of the loop, so each case starts from the original environment and
        // not from the previous case's.
        const ScopedStartEnvironment start(c.environment);
        // Without this check a locale that could not be set would show up as a puzzling difference
        // in the text. The guards are still undone on the early return.
        ASSERT_TRUE(start.Available());
        // The words in front of "%m" show that the amount is put into a longer text and leaves the
        // rest of it alone.
        EXPECT_EQ(FormatText(QStringLiteral("Total sum: %m"), {c.arg}), "Total sum: " + QString::fromUtf8(c.expected));
    }
}

// Builds a partial language table, installs it, and follows what can be read through LoadStr and
// FormatMsg until the built-in table is back.
TEST_F(Messages, InstalledLanguageReplacesEveryEntry)
{
    // Receives the keys that name no entry, so that a caller can report them while the remaining
    // texts are still used.
    QStringList unknown;
    // "producttitle" is accepted in lower case, by the same lookup rule as FromKey, and the key
    // without an entry is left out of the table without spoiling the others.
    const MessageTable russian = MessageTable::FromKeys(
        {
            {"LanguageId", "$419"},
            {"producttitle", "Кортело"},
            {"ErrReadDetailSize", "Ошибка чтения размеров детали %s"},
            {"ErrNoSuchThing", "ignored"},
        },
        &unknown);
    EXPECT_EQ(unknown, QStringList{"ErrNoSuchThing"});
    // Has() tells a text that was supplied from one that is missing, which the empty result of
    // LoadStr alone cannot do.
    EXPECT_TRUE(russian.Has(msg::ProductTitle));
    EXPECT_FALSE(russian.Has(msg::HelpFile));

    // From here on the lookups see this table and nothing of the built-in one behind it.
    InstallMessages(russian);
    EXPECT_EQ(LoadStr(msg::LanguageId), "$419");
    EXPECT_EQ(LoadStr(msg::ProductTitle), QString::fromUtf8("Кортело"));
    // Entries the language lacks read as empty text, not as English.
    EXPECT_EQ(LoadStr(msg::HelpFile), "");
    // The pattern itself is empty here, so the argument has no place to go and is dropped as
    // surplus.
    EXPECT_EQ(FormatMsg(msg::AskDeleteOrder, {"A-17"}), "");
    // A translation with another placeholder kind still formats.
    EXPECT_EQ(FormatMsg(msg::ErrReadDetailSize, {12}), QString::fromUtf8("Ошибка чтения размеров детали 12"));
    // The built-in table stays available by itself while another language is installed.
    EXPECT_EQ(MessageTable::BuiltIn().Text(msg::ProductTitle), "Kortelo");

    // Installing copies: changing the source afterwards changes nothing.
    MessageTable edited = russian;
    // The change is made to a separate copy that has not been installed yet. The table in use must
    // go on lacking the help file's name until the second InstallMessages.
    edited.Set(msg::HelpFile, "kortelo_help_rus.chm");
    EXPECT_EQ(LoadStr(msg::HelpFile), "");
    InstallMessages(edited);
    EXPECT_EQ(LoadStr(msg::HelpFile), "kortelo_help_rus.chm");

    // Called by the test itself because the return from another language is part of what it
    // checks; TearDown repeating it does no harm.
    InstallBuiltInMessages();
    EXPECT_EQ(LoadStr(msg::ProductTitle), "Kortelo");
    EXPECT_EQ(LoadStr(msg::ErrAcadAccess), "Errors than access to AutoCAD!!!");
    // A table made without any texts gives empty strings. The next line asks for the id past the
    // last entry, which must give the same and not read beyond the table.
    EXPECT_EQ(MessageTable().Text(msg::ErrAcadAccess), "");
    EXPECT_EQ(MessageTable().Text(msg::Count), "");
}
