// Reading solids of stand-in drawings: sizes, filters, band lengths, layers, colours, the
// dialog step, the extended data written back, and what a failure leaves behind.
#include "cad/acadobj.h"
#include "cad/lisproutines.h"
#include "cad/wlocklayers.h"
#include "details/readsolid.h"
#include "importfixture.h"

#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <cmath>

namespace {

using namespace acad::fixtures;
using Lengths = std::array<double, 5>;
using Keys = std::array<qint32, 5>;

// The table tests below run many cases inside one fixture instance, so drawing content, settings
// and recorded calls carry over from case to case. That is why their loops clear the drawing and
// reset what they measure before importing.
class ReadSolid : public ImportTest {
protected:
    void ClearDrawing()
    {
        // The entities are held in a local first, so the loop does not walk the model's own list
        // while Delete changes it.
        const auto entities = Model().Entities();
        for (const auto &e : entities)
            e->Delete();
    }
    // Each call makes a new list, so numbering starts again at 1. The name set here is what comes
    // back as the last field of the stored band string, as in "Side;Kitchen;".
    std::unique_ptr<tDan> Import()
    {
        auto list = std::make_unique<tDan>();
        list->FName = QStringLiteral("Kitchen");
        list->ImportFromDrawing();
        return list;
    }
    // Edges count 0 low Y, 1 high Y, 2 low X, 3 high X; the fifth value is the length of a rounded
    // corner. The tolerance of 0.05 means an arc of 10 * pi = 31.416 also passes as 31.4.
    static void ExpectLengths(const tDet &d, const Lengths &expected, const char *what)
    {
        for (std::size_t edge = 0; edge < 5; ++edge)
            EXPECT_NEAR(d.FPokrLen[edge], expected[edge], 0.05) << what << " edge " << edge;
    }
};

TEST_F(ReadSolid, PanelsOfTheDrawing)
{
    // Rows that expect no entry stop after the entries field. The rest is then zero and is not
    // looked at, because the loop continues before reading it.
    struct Case {
        const char *what;
        std::function<acad::Shape()> shape;
        int precision;
        int entries;
        // ftip follows the way the panel lies: 3 flat, 1 upright along X, 2 upright along Y. fh is
        // the thickness as a whole number.
        int ftip, fh;
        double fx, fy;
        // A corner of radius 20 at low X and low Y shortens the two sides that meet there: 600 -
        // 20 = 580 and 400 - 20 = 380. Its quarter arc is 20 * pi / 2 = 10 * pi. With radius 3 the
        // sides still shrink to 597 and 397, but the arc counts as 0.
        Lengths lengths;
    };
    // The rows sit close to the limits. 100 x 50 x 10 = 50000 is rejected and 100 x 60 x 10 =
    // 60000 is accepted; the cube has only 4096. Halves round to the even number, so 16.5 gives 16
    // and 17.5 gives 18. Thickness 28 is refused although it lies between the refused 4 and 51.
    const Case cases[] = {
        {"flat", [] { return Box(600, 400, 16); }, 0, 1, 3, 16, 600, 400, {600, 600, 400, 400, 0}},
        {"upright along X", [] { return Upright(Box(600, 400, 16), Axis::X); }, 0, 1, 1, 16, 600, 400,
         {600, 600, 400, 400, 0}},
        {"back panel along Y", [] { return Upright(Box(720, 560, 18), Axis::Y); }, 0, 1, 2, 18, 720, 560,
         {720, 720, 560, 560, 0}},
        {"cube below the volume limit", [] { return Box(16, 16, 16); }, 0, 0},
        {"precision 1", [] { return Box(600.04, 399.96, 15.96); }, 1, 1, 3, 16, 600.0, 400.0,
         {600.04, 600.04, 399.96, 399.96, 0}},
        {"16.5 rounds to 16", [] { return Box(600, 400, 16.5); }, 0, 1, 3, 16, 600, 400, {600, 600, 400, 400, 0}},
        {"17.5 rounds to 18", [] { return Box(600, 400, 17.5); }, 0, 1, 3, 18, 600, 400, {600, 600, 400, 400, 0}},
        {"thickness 28 excluded", [] { return Box(600, 400, 28); }, 0, 0},
        {"thickness 4 too thin", [] { return Box(600, 400, 4); }, 0, 0},
        {"thickness 51 too thick", [] { return Box(600, 400, 51); }, 0, 0},
        {"50000 cubic mm", [] { return Box(100, 50, 10); }, 0, 0},
        {"60000 cubic mm", [] { return Box(100, 60, 10); }, 0, 1, 3, 10, 100, 60, {100, 100, 60, 60, 0}},
        {"corner rounded at 20", [] { return RoundedPanel(600, 400, 16, 20, kLowXLowY); }, 0, 1, 3, 16, 600, 400,
         {580, 600, 380, 400, 10 * M_PI}},
        {"corner rounded at 3", [] { return RoundedPanel(600, 400, 16, 3, kLowXLowY); }, 0, 1, 3, 16, 600, 400,
         {597, 600, 397, 400, 0}},
    };
    for (const Case &c : cases) {
        ClearDrawing();
        Settings.Unit.Precision = c.precision;
        // The offset keeps the panel away from the origin, so a size taken from a coordinate
        // instead of a difference would show up.
        const auto solid = AddSolid(c.shape(), {100, 200, 300});
        // Counted after the solid is added, so any helper object the import creates and forgets
        // raises the number.
        const int before = Model().Count();
        const auto list = Import();
        // ASSERT rather than EXPECT, because Det(0) below needs an entry. A failure here ends the
        // whole test, including the remaining rows.
        ASSERT_EQ(list->Count(), c.entries) << c.what;
        EXPECT_EQ(Model().Count(), before) << c.what << ": nothing is left in the drawing";
        if (c.entries == 0) {
            // A rejected solid is marked as well: its number becomes -1, so a number from an
            // earlier import cannot survive.
            EXPECT_EQ(XData(*solid, "Qarix", 1071), QVariant(-1)) << c.what;
            continue;
        }
        const tDet &d = list->Det(0);
        EXPECT_EQ(d.Ftip, c.ftip) << c.what;
        EXPECT_EQ(d.Fh, c.fh) << c.what;
        EXPECT_DOUBLE_EQ(d.Fx, c.fx) << c.what;
        EXPECT_DOUBLE_EQ(d.Fy, c.fy) << c.what;
        // 2 is the value for a solid without stored direction vectors; the turned panel further
        // down has them and gets 1.
        EXPECT_EQ(d.FRotated, 2) << c.what;
        ExpectLengths(d, c.lengths, c.what);
    }
    EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->Texts().join("\n").toStdString();
}

// Each line of the section is asked for its end points once, not once per edge box.
TEST_F(ReadSolid, SectionLinesAreReadOnce)
{
    AddSolid(Box(600, 400, 16), {100, 200, 300});
    // Logging starts only after the panel is built, so the log holds the calls of the import
    // alone.
    running->SetCallLogging(true);
    running->ClearCallLog();
    const auto list = Import();
    running->SetCallLogging(false);
    ASSERT_EQ(list->Count(), 1);
    ExpectLengths(list->Det(0), {600, 600, 400, 400, 0}, "box");
    // The pattern is anchored at the end of the log entry, so only entries that end in the
    // member's name are counted.
    const auto asked = [&](const char *member) {
        return int(running->CallLog().filter(QRegularExpression(QStringLiteral("\\.%1$").arg(member))).size());
    };
    // The section of a plain box has four lines, which gives four calls per property. Asking again
    // for each of the edge boxes would multiply that.
    EXPECT_EQ(asked("StartPoint"), 4);
    EXPECT_EQ(asked("EndPoint"), 4);
    EXPECT_EQ(asked("Length"), 4);
}

TEST_F(ReadSolid, WritesTheWholeListBackAndMeasuresTurnedPanelsOnACopy)
{
    // Unit vectors of a 30 degree turn: (c, s) runs along the panel's length and (-s, c) along its
    // width.
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    const auto turned = AddSolid(TurnedAboutZ(Box(600, 400, 16), 30), {0, 0, 0});
    // The 1013 vector is deliberately stored at twice unit length, (-1, 1.732), to see it come
    // back normalised as (-0.5, 0.866). The 1070 item is one the import does not write itself.
    SetXData(*turned, "Qarix", {{1000, "2;3;1;1;1;Side;Old;"}, {1071, 7}, {1010, QVariant::fromValue(ax::DoubleArray{c, s, 0})},
                                {1013, QVariant::fromValue(ax::DoubleArray{-2 * s, 2 * c, 0})}, {1040, 3.0}, {1070, 5}});
    SetXData(*turned, "Qarix_group", {{1000, "Doors"}});
    const int before = Model().Count();
    const auto list = Import();
    ASSERT_EQ(list->Count(), 1);
    const tDet &d = list->Det(0);
    EXPECT_EQ(d.FRotated, 1);
    EXPECT_EQ(d.Ftip, 3);
    // Measured without alignment, the box around the turned panel would be 600c + 400s = 719.6 by
    // 600s + 400c = 646.4. Getting 600 by 400 shows that the stored vectors were used.
    EXPECT_NEAR(d.Fx, 600, 1e-6);
    EXPECT_NEAR(d.Fy, 400, 1e-6);
    EXPECT_EQ(d.FPokr, (Keys{2, 3, 1, 1, 1}));
    EXPECT_EQ(d.FType, "Side");
    EXPECT_EQ(d.FDSP, 3);
    EXPECT_EQ(d.FGroupName, "Doors");
    ExpectLengths(d, {600, 600, 400, 400, 0}, "turned");
    EXPECT_EQ(Model().Count(), before) << "the aligned copy is gone";

    // One list of six items; the old 1070 is dropped, the group data stays.
    const acad::XDataList written = turned->XData("Qarix");
    ASSERT_EQ(written.size(), 6);
    EXPECT_EQ(written[0], (acad::XDatum{1001, "Qarix"}));
    // Bands and type are kept, while the last field changes from "Old" to the name of the
    // importing list.
    EXPECT_EQ(written[1], (acad::XDatum{1000, "2;3;1;1;1;Side;Kitchen;"}));
    // The stored 7 gives way to the number of the entry in this import.
    EXPECT_EQ(written[2], (acad::XDatum{1071, 1}));
    EXPECT_EQ(written[3].code, 1010);
    EXPECT_EQ(written[4].code, 1013);
    const auto b = written[4].value.value<ax::DoubleArray>();
    ASSERT_EQ(b.size(), 3);
    EXPECT_NEAR(b[0], -s, 1e-12);
    EXPECT_NEAR(b[1], c, 1e-12);
    EXPECT_EQ(written[5], (acad::XDatum{1040, 3.0}));
    EXPECT_EQ(XData(*turned, "Qarix_group", 1000), QVariant("Doors"));
}

// Answers the locked-layers dialog once it is open: clears the check marks of some layers, Ok.
class LockDialogDriver {
public:
    // The zero timer fires on the first pass of an event loop, which here is the one the modal
    // dialog runs. The driver therefore has to exist before the import starts, since the import
    // blocks until the dialog closes. The names are captured by value because the parameter is
    // gone by then.
    explicit LockDialogDriver(QStringList keepLocked)
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [keepLocked] {
            TWLockLayers &form = vcl::MadeOnFirstUse(WLockLayers);
            // Layers not named in keepLocked stay checked, and checked layers are unlocked for the
            // import.
            for (int i = 0; i < form.CheckListBox1->count(); ++i)
                if (keepLocked.contains(form.CheckListBox1->item(i)->text()))
                    form.CheckListBox1->item(i)->setCheckState(Qt::Unchecked);
            form.Button1->click();
        });
        timer_.start(0);
    }

private:
    // As a member the timer ends with the driver, and its connection with it, so a shot that has
    // not fired cannot reach a later test.
    QTimer timer_;
};

TEST_F(ReadSolid, LayersThatAreNotReadKeepNumberMinusOne)
{
    Layer("Frozen").SetFreeze(true);
    Layer("Off").SetLayerOn(false);
    const auto onFrozen = AddPanel(600, 400, 16, {0, 0, 0}, "Frozen");
    const auto onOff = AddPanel(600, 400, 16, {0, 1000, 0}, "Off");
    const auto onLocked = AddPanel(600, 400, 16, {0, 2000, 0}, "Locked");
    const auto onUnlocked = AddPanel(500, 400, 16, {0, 3000, 0}, "Unlocked");
    const auto readable = AddPanel(700, 400, 16, {0, 4000, 0});
    // No expected result is 9, so a -1 or a new number proves that the import wrote to the solid.
    for (const auto &solid : {onFrozen, onOff, onLocked, onUnlocked, readable})
        SetXData(*solid, "Qarix", {{1071, 9}});
    // The locks come last because AutoCAD refuses changes to objects on a locked layer, and the
    // extended data above has to be written first.
    Layer("Locked").SetLock(true);
    Layer("Unlocked").SetLock(true);

    std::unique_ptr<tDan> list;
    {
        // The block ends the driver as soon as the import is done.
        LockDialogDriver driver({"Locked"});
        list = Import();
    }
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->Det(0).Fx, 700);
    // The panel of the unlocked layer comes second and gets number 2, although it was added to the
    // drawing before the 700 panel.
    EXPECT_EQ(list->Det(1).Fx, 500);
    EXPECT_EQ(XData(*readable, "Qarix", 1071), QVariant(1));
    EXPECT_EQ(XData(*onUnlocked, "Qarix", 1071), QVariant(2));
    // The -1 also reaches the solid whose layer the user chose to keep locked.
    for (const auto &solid : {onFrozen, onOff, onLocked})
        EXPECT_EQ(XData(*solid, "Qarix", 1071), QVariant(-1)) << solid->LayerName().toStdString();
    // Every layer has its states back.
    EXPECT_TRUE(Layer("Locked").Lock());
    EXPECT_TRUE(Layer("Unlocked").Lock());
    EXPECT_TRUE(Layer("Frozen").Freeze());
    EXPECT_FALSE(Layer("Off").LayerOn());
}

TEST_F(ReadSolid, CommandTextsSent)
{
    const QString load = QStringLiteral("(load \"solidan18.fas\")  [wait]");
    // %1 is replaced by the handle of the solid, which is known only once the panel of the case
    // exists.
    const QString colours = QStringLiteral("(qx_check_colors \"%1\")  [wait]");
    struct Case {
        bool dialog, byColour;
        QStringList sent;
    };
    // The order of the texts counts: the coordinate system command, sent only with the dialog,
    // comes before the load, and the load comes before the routine it provides.
    const Case cases[] = {
        {false, false, {load}},
        {false, true, {load, colours}},
        {true, true, {"_ucs _w ", load, colours}},
    };
    for (const Case &c : cases) {
        ClearDrawing();
        const auto solid = AddPanel(600, 400, 16);
        Doc().ClearSentCommands();
        Settings.Napr.Dlg = c.dialog;
        Settings.Pok.Ispokrbycolor = c.byColour;
        // One default answer is needed for the one panel, since the scripted dialog throws when it
        // has none left.
        if (c.dialog)
            windows.answers = {DialogAnswer{}};
        const auto list = Import();
        EXPECT_EQ(list->Count(), 1);
        // replaceInStrings changes the list in place, so it works on a copy of the constant case.
        QStringList expected = c.sent;
        EXPECT_EQ(SentTexts(), expected.replaceInStrings("%1", solid->Handle()));
        EXPECT_TRUE(commandLine->Pending().isEmpty());
        EXPECT_TRUE(commandLine->Errors().isEmpty()) << commandLine->Errors().join("\n").toStdString();
    }
}

TEST_F(ReadSolid, BandsFromFaceColours)
{
    // A flat panel: edge 0 is the low Y side, 1 high Y, 2 low X, 3 high X.
    auto paint = [](acad::Solid3D &solid) {
        PaintSide(solid, acad::kLowY, 1);  // band 2
        PaintSide(solid, acad::kHighY, 3); // band 3
        PaintSide(solid, acad::kLowX, 5);  // band 4
        PaintSide(solid, acad::kHighX, 30); // band 5
    };
    struct Case {
        const char *what;
        int priority;
        const char *stored; // band string of the solid, nullptr for none
        // The fifth side is not painted, so it gets band 1 when the colours are used.
        Keys keys;
        bool routineCalled;
    };
    const Case cases[] = {
        {"priority 0 keeps stored bands", 0, "3;3;3;3;3;Side;Kitchen;", {3, 3, 3, 3, 3}, false},
        {"priority 1 takes the colours", 1, "3;3;3;3;3;Side;Kitchen;", {2, 3, 4, 5, 1}, true},
        {"no stored bands: colours", 0, nullptr, {2, 3, 4, 5, 1}, true},
    };
    Settings.Pok.Ispokrbycolor = true;
    for (const Case &c : cases) {
        ClearDrawing();
        Doc().ClearSentCommands();
        Settings.Pkr.Priority = c.priority;
        const auto solid = AddPanel(600, 400, 16);
        paint(*solid);
        if (c.stored)
            SetXData(*solid, "Qarix", {{1000, c.stored}});
        const auto list = Import();
        ASSERT_EQ(list->Count(), 1) << c.what;
        EXPECT_EQ(list->Det(0).FPokr, c.keys) << c.what;
        // The load command is sent in any case; a second text means the colour routine was called
        // for the solid.
        EXPECT_EQ(SentTexts().size(), c.routineCalled ? 2 : 1) << c.what;
    }
    // Each painted colour belongs to exactly one band, so there is nothing to report and nothing
    // to choose.
    EXPECT_TRUE(windows.noBandColours.empty());
    EXPECT_EQ(windows.bandPickerShown, 0);
}

TEST_F(ReadSolid, AColourWithoutBandIsAskedOnceAndSeveralBandsGiveAChoice)
{
    // Adds a second band with colour 1, which makes that colour ambiguous.
    faceData->FaceConnect.Execute(
        "insert into TFaces (FName, FLineType, FCadColor, FHight, FPrice) values ('PVC red', 1, 1, 1, 10)");
    Settings.Pok.Ispokrbycolor = true;
    const auto first = AddPanel(600, 400, 16);
    const auto second = AddPanel(600, 400, 16, {0, 1000, 0});
    for (const auto &solid : {first, second}) {
        PaintSide(*solid, acad::kLowY, 40); // no band has it
        PaintSide(*solid, acad::kHighY, 1); // two bands have it
    }
    // The first pick answers colour 40 on the low Y side, the second answers colour 1 on the high
    // Y side.
    windows.bandPicks = {4, 6};
    const auto list = Import();
    // The panels merge only if their bands agree too, so the second panel must have received the
    // same picks as the first.
    ASSERT_EQ(list->Count(), 1) << "both solids are equal";
    EXPECT_EQ(list->Det(0).FAmount, 2);
    EXPECT_EQ(list->Det(0).FPokr, (Keys{4, 6, 1, 1, 1}));
    EXPECT_EQ(windows.noBandColours, std::vector<int>{40});
    // Two pickers for four doubtful sides: the answers given for the first panel are reused for
    // the second.
    EXPECT_EQ(windows.bandPickerShown, 2);
    EXPECT_EQ(clock.NowMs() % 200, 0) << "two waits of 100 ms besides the polls";
}

TEST_F(ReadSolid, OldColoursDoNotStandInForAMissingRoutine)
{
    // The routine file was never loaded: the call fails in AutoCAD's command line.
    Settings.Pok.Ispokrbycolor = true;
    Settings.Pkr.Priority = 1;
    const auto solid = AddPanel(600, 400, 16);
    // Results of an earlier run. Colour 1 belongs to band 2 in the colour test above, so the bands
    // of 1 expected below show that these values were not taken.
    SetXData(*solid, "Qarix2", {{1000, "1;1;1;1;1;1;"}});
    TAbstrAcadObj acad;
    tDan list;
    int step = 1;
    // ReadSolid is called directly, because Import would send the load command first. The missing
    // routine does not stop the reading: the call returns true and the detail is placed.
    EXPECT_TRUE(list.ReadSolid(ax::Object(solid->Ref()), acad, step));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Det(0).FPokr, (Keys{1, 1, 1, 1, 1}));
    EXPECT_FALSE(commandLine->Errors().isEmpty());
    // The old data is gone afterwards, so a later read cannot pick it up either.
    EXPECT_FALSE(XData(*solid, "Qarix2", 1000).isValid());
}

// The default answer accepts the detail and moves on to the next solid.
DialogAnswer Next() { return {}; }
DialogAnswer Back()
{
    DialogAnswer a;
    a.step = -1;
    return a;
}
DialogAnswer Skip()
{
    DialogAnswer a;
    a.skip = true;
    return a;
}
// The step keeps its default here, which is why the detail on show is still placed before the walk
// ends.
DialogAnswer Interrupt()
{
    DialogAnswer a;
    a.result = TDetailDialog::Interrupt;
    return a;
}

TEST_F(ReadSolid, TheDialogStepsForwardAndBack)
{
    struct Entry {
        double fx;
        int num, amount;
    };
    struct Case {
        const char *what;
        // Answers are used up from the front, one for each time the dialog is shown.
        std::deque<DialogAnswer> answers;
        std::vector<double> shown;       // Fx of each detail the dialog showed
        std::vector<Entry> entries;
        std::array<int, 3> numbers;      // code 1071 of the three solids afterwards (9: untouched)
    };
    // In the second row 800 and 700 are placed as 1 and 2, then Back on 600 returns to 700. Its
    // earlier placement is withdrawn, so it is placed again as number 2 with amount 1 instead of
    // 2, and 600 follows as 3. A skipped solid gets -1 and uses up no number, so the next one
    // starts at 1. Solids the walk never reached keep their 9.
    const Case cases[] = {
        {"all forward", {Next(), Next(), Next()}, {800, 700, 600}, {{800, 1, 1}, {700, 2, 1}, {600, 3, 1}}, {1, 2, 3}},
        {"back on the third reads the second again", {Next(), Next(), Back(), Next(), Next()},
         {800, 700, 600, 700, 600}, {{800, 1, 1}, {700, 2, 1}, {600, 3, 1}}, {1, 2, 3}},
        {"back on the first ends the walk", {Back()}, {800}, {}, {-1, 9, 9}},
        {"interrupt still places the detail", {Interrupt()}, {800}, {{800, 1, 1}}, {1, 9, 9}},
        {"interrupt with back places nothing", {[] { auto a = Interrupt(); a.step = -1; return a; }()}, {800}, {},
         {-1, 9, 9}},
        {"skip", {Skip(), Next(), Next()}, {800, 700, 600}, {{700, 1, 1}, {600, 2, 1}}, {-1, 1, 2}},
    };
    Settings.Napr.Dlg = true;
    for (const Case &c : cases) {
        ClearDrawing();
        std::vector<std::shared_ptr<acad::Solid3D>> solids;
        // Different lengths keep the panels from merging into one entry and let Fx tell which one
        // was shown.
        for (double length : {800.0, 700.0, 600.0}) {
            solids.push_back(AddPanel(length, 400, 16, {0, length * 2, 0}));
            SetXData(*solids.back(), "Qarix", {{1071, 9}});
        }
        windows.answers = c.answers;
        // The record of shown details grows over the whole test, so it is emptied for each case.
        windows.shownDetails.clear();
        const auto list = Import();
        std::vector<double> shown;
        for (const tDet &d : windows.shownDetails)
            shown.push_back(d.Fx);
        EXPECT_EQ(shown, c.shown) << c.what;
        // A leftover answer would mean the dialog was shown less often than the case expects.
        EXPECT_TRUE(windows.answers.empty()) << c.what;
        ASSERT_EQ(list->Count(), int(c.entries.size())) << c.what;
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            EXPECT_EQ(list->Det(int(i)).Fx, c.entries[i].fx) << c.what << " entry " << i;
            EXPECT_EQ(list->Det(int(i)).FNum, c.entries[i].num) << c.what << " entry " << i;
            EXPECT_EQ(list->Det(int(i)).FAmount, c.entries[i].amount) << c.what << " entry " << i;
        }
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(XData(*solids[i], "Qarix", 1071), QVariant(c.numbers[i])) << c.what << " solid " << i;
    }
    // One dialog is created per import and reused for its details, and its band lists are filled
    // once.
    EXPECT_EQ(windows.dialogsCreated, int(std::size(cases)));
    EXPECT_EQ(windows.bandCombosFilled, int(std::size(cases)));
    EXPECT_TRUE(dialogs->shown.isEmpty());
}

TEST_F(ReadSolid, TheDialogsChoicesAndWhatTheDrawingShowsMeanwhile)
{
    Settings.Napr.Dlg = true;
    Settings.Cad.Selcolor = 2;
    // The board of the current record becomes 2, and the detail and code 1040 are expected to
    // carry it.
    dataBase->TmpDSP.Edit();
    dataBase->TmpDSP.FieldByName("FDSP").SetAsInteger(2);
    dataBase->TmpDSP.Post();
    const auto solid = AddPanel(800, 400, 16);
    // A colour of its own, different from the selection colour, so that the restoring can be seen.
    solid->SetColor(4);
    const int before = Model().Count();
    DialogAnswer answer;
    answer.result = TDetailDialog::GrainAlongWidth;
    answer.bands = std::array<int, 5>{2, 3, 4, 5, 1};
    // The dialog hands the lengths over as text; the detail holds them as numbers.
    answer.lengths = std::array<QString, 5>{"10", "20", "30", "40", "0"};
    answer.type = "Shelf";
    windows.answers = {answer};
    QList<int> faceColours;
    int solidColour = -1;
    // Runs while the dialog is open, the only time the marker faces and the selection colour can
    // be observed.
    windows.whileShown = [&] {
        for (const auto &e : Model().Entities())
            if (e->EntityType() == acad::kFace3D) {
                faceColours << e->Color();
                // 5 x 16 mm outside the panel's box.
                const auto box = e->Bounds();
                // With the panel at 0 to 800 by 0 to 400, the limits are 0 - 80 = -80, 400 + 80 =
                // 480 and 800 + 80 = 880. A face has to reach out on at least one side.
                EXPECT_TRUE(box.min[1] == -80 || box.max[1] == 480 || box.min[0] == -80 || box.max[0] == 880);
            }
        solidColour = solid->Color();
    };
    const auto list = Import();
    // One face per straight side, listed in the order they were added to the drawing.
    EXPECT_EQ(faceColours, (QList<int>{1, 6, 3, 5}));
    EXPECT_EQ(solidColour, 2);
    EXPECT_EQ(solid->Color(), 4);
    EXPECT_EQ(Model().Count(), before);

    ASSERT_EQ(list->Count(), 1);
    const tDet &d = list->Det(0);
    EXPECT_EQ(d.FPovorot, 1);
    // Grain along the width swaps the sizes, so 800 x 400 becomes 400 x 800. The bands and lengths
    // from the dialog stay in the order they were given.
    EXPECT_EQ(d.Fx, 400);
    EXPECT_EQ(d.Fy, 800);
    EXPECT_EQ(d.FPokr, (Keys{2, 3, 4, 5, 1}));
    EXPECT_EQ(d.FPokrLen, (Lengths{10, 20, 30, 40, 0}));
    EXPECT_EQ(d.FType, "Shelf");
    EXPECT_EQ(d.FDSP, 2);
    EXPECT_EQ(XData(*solid, "Qarix", 1000), QVariant("2;3;4;5;1;Shelf;Kitchen;"));
    EXPECT_EQ(XData(*solid, "Qarix", 1040), QVariant(2.0));
}

TEST_F(ReadSolid, AFailureLeavesNothingBehind)
{
    struct Case {
        const char *member;
        // Says which call of the member fails, counted from 1. With 0 nothing is injected and the
        // dialog fails for lack of an answer.
        int nth;
        bool dialog;
        int entries;        // placed before the failure
        int number;         // code 1071 of the solid afterwards
        int reported = 1;   // the number the message names: the entries plus one
    };
    // The rows follow the course of an import, so each later failure has more to undo: the copy,
    // the section, its exploded lines, two marker faces already drawn. In the last row the detail
    // is already in the list, so the entry stays and the message names number 2, yet the solid
    // ends with -1.
    const Case cases[] = {
        {"Copy", 1, false, 0, -1},
        {"TransformBy", 2, false, 0, -1},
        {"SectionSolid", 1, false, 0, -1},
        {"Explode", 1, false, 0, -1},
        {"Line.EntityType", 2, false, 0, -1},
        {"Add3DFace", 3, true, 0, -1},
        {"ShowModal", 0, true, 0, -1}, // the dialog itself fails
        {"SetXData", 2, false, 1, -1, 2}, // the write-back, after the placement
    };
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    for (const Case &cs : cases) {
        ClearDrawing();
        dialogs->shown.clear();
        Settings.Napr.Dlg = cs.dialog;
        // A turned panel with a rounded corner: an aligned copy, a section with lines and an arc.
        const auto solid = AddSolid(TurnedAboutZ(RoundedPanel(600, 400, 16, 20, kLowXLowY), 30));
        // The vectors match the 30 degree turn; they are what makes the import work on an aligned
        // copy.
        SetXData(*solid, "Qarix", {{1010, QVariant::fromValue(ax::DoubleArray{c, s, 0})},
                                   {1013, QVariant::fromValue(ax::DoubleArray{-s, c, 0})}});
        const int before = Model().Count();
        if (cs.nth > 0)
            running->InjectFailure(cs.member, cs.nth, "Injected");
        else
            windows.answers.clear(); // the scripted dialog throws when it has no answer
        const auto list = Import();
        // Cleared before the checks, so that an injection that was not used up cannot hit the
        // calls below or the next case.
        running->ClearInjectedFailures();
        EXPECT_EQ(Model().Count(), before) << cs.member;
        EXPECT_EQ(list->Count(), cs.entries) << cs.member;
        EXPECT_EQ(XData(*solid, "Qarix", 1071), QVariant(cs.number)) << cs.member;
        EXPECT_EQ(dialogs->Texts(),
                  QStringList{QStringLiteral("Failure to read dimensions of detail number %1!!!").arg(cs.reported)})
            << cs.member;
        // With the dialog the solid is recoloured while it is shown, so its own colour has to
        // return after a failure too.
        EXPECT_EQ(solid->Color(), acad::kColorByLayer) << cs.member;
    }
}

} // namespace
