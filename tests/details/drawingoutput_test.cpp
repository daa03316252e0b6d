// Column texts, the list template, the cut size, and writing numbers, the list, bands and the
// table into a stand-in drawing.
#include "cad/acadobj.h"
#include "cad/xdata.h"
#include "details/actable.h"
#include "details/columnvalues.h"
#include "details/drawingoutput.h"
#include "importfixture.h"
#include "platform/acad/mtextcodes.h"
#include "support/datamodules.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

// A detail in short form. The bands are given by list edge; on a turned detail (povorot 1) the
// table edges 0, 1, 2, 3 show list edges 3, 2, 0, 1.
struct DetSpec {
    int num;
    int cadNum;
    double x, y;
    int amount;
    int povorot;
    std::array<int, 5> bands;     // list edges
    std::array<double, 5> lengths; // list edges
    QString type;
};

// Gives the tests an article that has gone through the database, plus numbered solids to match it.
// The cut size and band writing work on the current row of the tables, so a stored article is
// needed even where the returned list is not used.
class DrawingOutputTest : public ImportTest {
protected:
    // The article's id. A test that passes the same id to SetDrawingArticleId makes the open
    // drawing the article's own and avoids the wrong drawing question.
    static constexpr int Uid = 7;

    // Stores the details under the article "A1" and loads them back, as the commands do.
    std::unique_ptr<tDan> StoredList(const std::vector<DetSpec> &specs, const QString &name = QStringLiteral("A1"))
    {
        tDan stored;
        stored.FUid = Uid;
        for (const DetSpec &s : specs) {
            auto det = std::make_unique<tDet>();
            det->FNum = s.num;
            det->FCadNum = s.cadNum;
            det->Fx = s.x;
            det->Fy = s.y;
            det->FAmount = s.amount;
            det->FPovorot = s.povorot;
            det->FDSP = 2;
            det->FLayer = QStringLiteral("L1");
            det->FPokr = s.bands;
            det->FPokrLen = s.lengths;
            det->FType = s.type;
            stored.FDets.push_back(std::move(det));
        }
        // The details are saved and then loaded into a second list, so the tests see the values
        // that survive the database and not the ones typed above.
        stored.SaveToDatabase();
        auto list = std::make_unique<tDan>();
        list->LoadFromDatabase();
        // Set on the loaded list after loading, so that a test can choose any name, even one that
        // looks like a placeholder.
        list->FName = name;
        return list;
    }

    QString Text(const tDan &list, int index, int code)
    {
        QString text;
        list.GetColumnText(index, code, text);
        return text;
    }

    QString Name(db::Connection &connection, const QString &table, int key)
    {
        // Asks the database directly, so the expected name does not come through the lookup under
        // test.
        return testsupport::QueryValue(connection, QStringLiteral("select FName from %1 where FKey=%2").arg(table).arg(key))
            .toString();
    }

    std::shared_ptr<acad::Solid3D> NumberedSolid(int cadNum, const QString &layer, const QString &bands = {})
    {
        auto solid = AddPanel(600, 400, 16, {0, 0, 0}, layer);
        // In extended data, 1071 is the group code of a 32-bit integer and 1000 that of a string.
        // The solids have the same size, so the number alone ties one to a detail.
        acad::XDataList data{{1071, cadNum}};
        if (!bands.isEmpty())
            data.append({1000, bands});
        SetXData(*solid, XDataApp, data);
        return solid;
    }
};

// The list number 3 and the drawing number 1 differ on purpose, so that a mix-up of the two shows
// in the results.
const DetSpec Plain{3, 1, 600, 400, 2, 2, {2, 3, 4, 5, 1}, {600, 600, 400, 400, 0}, QString()};
const DetSpec Turned{4, 2, 500, 300, 1, 1, {2, 3, 4, 5, 1}, {600, 600, 400, 400, 12.5}, QStringLiteral("Door")};

TEST_F(DrawingOutputTest, ColumnTextsByCode)
{
    const auto list = StoredList({Plain, Turned});
    const QString material = Name(faceData->FaceConnect, QStringLiteral("TDSP"), 2);
    // Codes without a value give one space, not an empty text. For Plain, code 18 is the perimeter
    // 2 x 600 + 2 x 400 = 2000 and code 19 doubles it for the amount 2; code 25 is 600 x 400 /
    // 1000 = 240 and code 26 is again the double.
    struct Case {
        int index, code;
        QString expected;
    } cases[] = {
        {0, 0, " "}, {0, 1, " "}, {0, 30, " "}, {0, -1, " "},
        {0, 2, "A1"}, {0, 3, "3"}, {0, 4, "A1.3"}, {0, 5, "600"}, {0, 6, "400"}, {0, 7, "2"}, {0, 8, "16"},
        {0, 9, material}, {0, 10, "L1"}, {0, 11, " "}, {0, 12, " "}, {1, 12, "Door"},
        {0, 13, "600"}, {0, 15, "400"}, {1, 13, "400"}, {1, 14, "400"}, {1, 15, "600"}, {1, 16, "600"},
        {0, 18, "2000"}, {0, 19, "4000"},
        {0, 20, Name(faceData->FaceConnect, QStringLiteral("TFaces"), 2)},
        {1, 20, Name(faceData->FaceConnect, QStringLiteral("TFaces"), 5)},
        {1, 22, Name(faceData->FaceConnect, QStringLiteral("TFaces"), 2)},
        {0, 24, " "}, // band 1 has no band length, so the article's band statistics lack it
        {0, 25, "240"}, {0, 26, "480"}, {0, 27, "1"}, {1, 27, "2"}, {0, 28, "600"}, {0, 29, "400"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Text(*list, c.index, c.code), c.expected) << "detail " << c.index << " code " << c.code;
    // The lookups of material and band names must leave these two views closed.
    EXPECT_FALSE(dataBase->VUDSP.Active());
    EXPECT_FALSE(dataBase->VUKromka.Active());

    QStringList names;
    GetTableValueNames(names);
    // A name's position in the list is its column code, so the count has to agree with
    // ColumnValueCount.
    ASSERT_EQ(names.size(), ColumnValueCount);
    EXPECT_EQ(names[3], "No.");
    EXPECT_EQ(names[9], "Material");
    EXPECT_EQ(names[28], "Length-band");
    EXPECT_EQ(names[29], "Width-band");
}

TEST_F(DrawingOutputTest, SizesFollowThePrecision)
{
    // A value halfway between two steps goes to the even one: 600.5 gives 600, 601.5 gives 602 and
    // 600.125 gives 600.12. Zeros at the end are dropped, and -0.04 shows as 0 without a minus
    // sign.
    struct Case {
        int precision;
        double value;
        QString expected;
    } cases[] = {{0, 600, "600"}, {0, 600.5, "600"}, {0, 601.5, "602"}, {2, 600.5, "600.5"},
                 {2, 600, "600"}, {2, 600.125, "600.12"}, {1, -0.04, "0"}};
    for (const Case &c : cases) {
        Settings.Unit.Precision = c.precision;
        EXPECT_EQ(FormatSize(c.value), c.expected) << c.value << " at " << c.precision;
    }
}

TEST_F(DrawingOutputTest, DrawingTextsUseTheUsersDecimalSeparator)
{
    // With a length of 600.5 and a width of 300 the area is 600.5 x 300 / 1000 = 180.15. The
    // amount is 1, so the total in code 26 is the same.
    DetSpec odd = Turned;
    odd.x = 600.5;
    const auto list = StoredList({odd});
    Settings.Unit.Precision = 2;
    // The default locale belongs to the whole process, so it is set back at the end. The checks in
    // between are EXPECTs, which do not leave the test early.
    QLocale::setDefault(QLocale(QLocale::Russian));
    const struct {
        int code;
        QString expected;
    } cases[] = {{5, "600,5"}, {6, "300"}, {25, "180,15"}, {26, "180,15"}, {3, "4"}};
    for (const auto &c : cases)
        EXPECT_EQ(Text(*list, 0, c.code), c.expected) << "code " << c.code;
    QLocale::setDefault(QLocale::c());
}

TEST_F(DrawingOutputTest, BandValueOfEachTableEdge)
{
    tDet det;
    // Each edge has its own length, so a wrong mapping shows. Turned, table edge 0 gives list edge
    // 3 (399) and table edge 2 gives list edge 0 (600). Halves go to the even number, 400.5 to 400
    // and 601.5 to 602, and edge 5, past the end, gives 0.
    det.FPokrLen = {600, 601.5, 400.5, 399, 12.5};
    const struct {
        int povorot, edge, expected;
    } cases[] = {{2, 0, 600}, {2, 1, 602}, {2, 2, 400}, {2, 4, 12}, {2, 5, 0}, {1, 0, 399}, {1, 2, 600}, {1, 4, 0}};
    for (const auto &c : cases) {
        det.FPovorot = c.povorot;
        EXPECT_EQ(det.GetBandValue(c.edge), c.expected) << "turn " << c.povorot << " edge " << c.edge;
    }
}

TEST_F(DrawingOutputTest, CutSizeSubtractsBandsOnlyWithCorrectface)
{
    // Band 2 is 2 mm thick; the turned detail's table edges carry the same bands.
    DetSpec banded = Plain;
    // Bands on both edges of each direction take off 2 + 2 mm, so 600 x 400 becomes 596 x 396.
    banded.bands = {2, 2, 2, 2, 1};
    DetSpec halfBanded = Plain;
    halfBanded.bands = {2, 1, 1, 1, 1}; // list edge 0 only
    halfBanded.povorot = 1;             // there it is table edge 2, which shortens the length
    const auto list = StoredList({banded, halfBanded});
    struct Case {
        bool correctface;
        int index;
        QString length, width;
    } cases[] = {{false, 0, "600", "400"}, {true, 0, "596", "396"}, {true, 1, "598", "400"}};
    for (const Case &c : cases) {
        Settings.Export.Correctface = c.correctface;
        EXPECT_EQ(Text(*list, c.index, 28), c.length);
        EXPECT_EQ(Text(*list, c.index, 29), c.width);
        // GetDetailCutSize takes no detail but reads the current row of TDetails. Record numbers
        // start at 1, list indexes at 0.
        dataBase->TDetails.SetRecNo(c.index + 1);
        // Starting from -1 shows whether both results were really written.
        double length = -1, width = -1;
        EXPECT_EQ(GetDetailCutSize(length, width), 0);
        EXPECT_EQ(FormatSize(length), c.length);
        EXPECT_EQ(FormatSize(width), c.width);
    }
}

TEST_F(DrawingOutputTest, ListTemplate)
{
    // The list numbers 1 and 2 come before Plain's 3, so Plain is at index 2, and %27%, which
    // counts rows from 1, gives 3 for it.
    DetSpec first = Turned, second = Turned;
    first.num = 1;
    second.num = 2;
    const auto list = StoredList({first, second, Plain});
    auto placeholderName = StoredList({Plain}, QStringLiteral("%7%"));
    // Unknown codes such as %0%, %30% and %x% stay in the line as they are. The codes are filled
    // one after another over the whole line, so the name "%7%" put in by %2% is then replaced by
    // the amount, 2.
    struct Case {
        const tDan *list;
        QString pattern;
        int index;
        QString expected;
    } cases[] = {
        {list.get(), "%4%-%27%", 2, "A1.3-3"},
        {list.get(), "%0% %1% %30% 5% %x%", 0, "%0% %1% %30% 5% %x%"},
        {list.get(), "", 0, ""},
        {list.get(), "%12%|%12%", 1, "Door|Door"},
        {list.get(), "%12%|%12%", 2, " | "},
        {list.get(), Settings.Template.Vivspis, 2, "A1.3 600x400 2 pcs."},
        // A placeholder written by an earlier code is filled by its own code later.
        {placeholderName.get(), "%2%", 0, "2"},
    };
    for (const Case &c : cases) {
        // Old text in the result must be replaced, also when the pattern is empty.
        QString line = QStringLiteral("stale");
        c.list->FillListTemplate(c.pattern, c.index, line);
        EXPECT_EQ(line, c.expected) << c.pattern.toStdString();
    }
}

TEST_F(DrawingOutputTest, PutNumbersSendsTheListAndCallsTheRoutine)
{
    const auto list = StoredList({Plain, Turned});
    // Makes the drawing the article's own, so the command runs without a question.
    SetDrawingArticleId(Uid, Doc().Ref());
    NumberedSolid(1, "0");
    NumberedSolid(2, "0");
    Settings.Font.Underline = true;
    Settings.Cad.Vivspis = true;
    Settings.Cad.Posall = false;
    Settings.Cad.Posstyle = 0;
    list->PutNumbersToDrawing();
    EXPECT_TRUE(dialogs->shown.isEmpty());
    // Each pair joins a drawing number to its list number: (1 . 3) for Plain and (2 . 4) for
    // Turned. The list is emptied first, since the pairs are added to whatever qx_detlist holds.
    EXPECT_EQ(SentTexts(), QStringList({"(load \"vstpos9.fas\") ", "(setq qx_detlist (list)) ",
                                        "(setq qx_detlist (cons (cons 1 3) qx_detlist)) ",
                                        "(setq qx_detlist (cons (cons 2 4) qx_detlist)) ",
                                        "(rasstposall 1 1 \"A1\" 0 0)  [wait]"}));
    EXPECT_TRUE(commandLine->Errors().isEmpty()) << commandLine->Errors().join('\n').toStdString();
    ASSERT_EQ(commandLine->RoutineCalls().size(), 1);
}

TEST_F(DrawingOutputTest, QuestionsBeforeWritingEndTheCommandOnNo)
{
    const auto list = StoredList({Plain});
    const QString wrongNumbers = LoadStr(msg::AskWrongDrawingPutNumbers);
    const QString wrongList = LoadStr(msg::AskWrongDrawingPutList);
    // The questions come in a fixed order, first the drawing, then the locked layer, then the
    // layer that is off, and the first No ends the command with nothing sent.
    struct Case {
        bool numbers; // else the list
        bool sameDrawing, locked, off;
        QList<bool> answers;
        QStringList questions;
        bool sent;
    } cases[] = {
        // A drawing without an article id is never the article's.
        {true, false, false, false, {false}, {wrongNumbers}, false},
        {true, false, false, false, {true}, {wrongNumbers}, true},
        {true, true, false, true, {false}, {LoadStr(msg::AskNumbersLayerOff)}, false},
        {true, true, false, true, {true}, {LoadStr(msg::AskNumbersLayerOff)}, true},
        {false, false, false, false, {false}, {wrongList}, false},
        {false, true, true, true, {true, false}, {LoadStr(msg::AskListLayerLocked), LoadStr(msg::AskListLayerOff)}, false},
        {false, true, true, true, {true, true}, {LoadStr(msg::AskListLayerLocked), LoadStr(msg::AskListLayerOff)}, true},
    };
    for (const Case &c : cases) {
        // The id 99 is not the article's, so the drawing counts as another one.
        SetDrawingArticleId(c.sameDrawing ? Uid : 99, Doc().Ref());
        Doc().ActiveLayer()->SetLock(c.locked);
        Doc().ActiveLayer()->SetLayerOn(!c.off);
        for (bool answer : c.answers)
            dialogs->Answer(answer);
        dialogs->shown.clear();
        // Sent commands pile up over the cases, so only growth past this count belongs to the
        // current one.
        const auto before = Doc().SentCommands().size();
        if (c.numbers)
            list->PutNumbersToDrawing();
        else
            list->PutListToDrawing();
        EXPECT_EQ(dialogs->Texts(), c.questions);
        EXPECT_EQ(Doc().SentCommands().size() > before, c.sent);
        // The layer state is checked after a No as well as after a Yes, because both ways out must
        // leave it as the user had it.
        EXPECT_EQ(Doc().ActiveLayer()->Lock(), c.locked) << "the layer gets its state back";
        EXPECT_EQ(Doc().ActiveLayer()->LayerOn(), !c.off);
    }
}

TEST_F(DrawingOutputTest, PutListSendsWholeLinesInPieces)
{
    const QString name = QStringLiteral("ABCDEFGHIJKLMNOPQRST"); // each line is this, 20 characters
    // With the name as the whole template, each detail gives exactly one line of 20 characters.
    Settings.Template.Vivspis = QStringLiteral("%2%");
    Settings.Txt.ForceTxtShx = false;
    const auto three = StoredList({Plain, Plain, Plain}, name);
    SetDrawingArticleId(Uid, Doc().Ref());
    three->PutListToDrawing();
    const QString line = name;
    // The text is built up in the variable tt by several short commands and then placed. The sent
    // text has two backslashes before P; Lisp reads them as one, which leaves \P, the paragraph
    // break of multiline text. The closing brace goes in a piece of its own.
    EXPECT_EQ(SentTexts(), QStringList({"(setq tt \"\") ",
                                        "(setq tt (strcat tt \"{" + line + "\\\\P" + line + "\\\\P" + line + "\")) ",
                                        "(setq tt (strcat tt \"}\")) ",
                                        "(load \"vstpos9.fas\") (vivtext tt)  [wait]"}));
    EXPECT_TRUE(commandLine->Errors().isEmpty()) << commandLine->Errors().join('\n').toStdString();
}

TEST_F(DrawingOutputTest, PutListEscapesTheTextAndPlacesIt)
{
    // An article without details still places a text, just the braces. Forcing the font adds its
    // code right after the opening brace.
    struct Case {
        int details;
        bool forceTxt;
        QString name;
        QString placed;
    } cases[] = {
        {0, false, "A1", "{}"},
        {0, true, "A1", "{\\ftxt|c204;}"},
        // The name's backslash is written for the multiline text, so that it shows as itself.
        {2, false, "Say \"hi\" \\ ok", "{Say \"hi\" \\\\ ok\\PSay \"hi\" \\\\ ok}"},
    };
    Settings.Template.Vivspis = QStringLiteral("%2%");
    for (const Case &c : cases) {
        Settings.Txt.ForceTxtShx = c.forceTxt;
        std::vector<DetSpec> specs(std::size_t(c.details), Plain);
        const auto list = StoredList(specs, c.name);
        SetDrawingArticleId(Uid, Doc().Ref());
        const auto before = Model().Entities().size();
        list->PutListToDrawing();
        EXPECT_TRUE(commandLine->Errors().isEmpty()) << commandLine->Errors().join('\n').toStdString();
        QStringList placed;
        // Texts placed by earlier cases stay in the model, so only the entities added after the
        // count was taken are looked at.
        for (const auto &entity : Model().Entities().mid(before))
            if (auto mtext = std::dynamic_pointer_cast<acad::MText>(entity))
                placed << mtext->TextString();
        EXPECT_EQ(placed, QStringList{c.placed}) << c.name.toStdString();
    }
}

TEST_F(DrawingOutputTest, TextStyleFontCheck)
{
    // The question comes only for version 19.1 with the dialog setting on and a font other than
    // txt.shx or txtwin. A folder before the name does not matter but the case of letters does:
    // TXT.SHX is asked about. Version 20.0 is not asked about arial.ttf.
    struct Case {
        QString version, font;
        bool dialogOn;
        bool asked;
    } cases[] = {
        {"19.1s (LMS Tech)", "C:\\Fonts\\txt.shx", true, false},
        {"19.1s (LMS Tech)", "txtwin", true, false},
        {"19.1s (LMS Tech)", "TXT.SHX", true, true},
        {"19.1s (LMS Tech)", "arial.ttf", false, false},
        {"20.0s (LMS Tech)", "arial.ttf", true, false},
    };
    tDan list;
    for (const Case &c : cases) {
        running->SetVersion(c.version);
        Doc().ActiveTextStyle().SetFontFile(c.font);
        Settings.Txt.IsStyleDialog = c.dialogOn;
        // An answer is queued only where a question is expected, so none is left over for a later
        // case.
        if (c.asked)
            dialogs->Answer(true);
        dialogs->shown.clear();
        TAbstrAcadObj acad;
        list.CheckTextStyleFont(acad);
        EXPECT_EQ(dialogs->shown.size(), c.asked ? 1 : 0) << c.font.toStdString();
        EXPECT_EQ(Doc().ActiveTextStyle().FontFile(), c.asked ? QStringLiteral("txt.shx") : c.font);
    }
}

TEST_F(DrawingOutputTest, ShowDetailAsksPerSolidAndColoursOnlyTheAccepted)
{
    // Enter and Escape give the colours back; a failure of the wait leaves them red, which shows
    // which solids were coloured.
    enum Wait { Enter, Escape, Failure };
    struct Case {
        Wait wait;
        int firstColour, secondColour;
        QStringList messages;
    } cases[] = {
        {Enter, 3, 4, {}},
        {Escape, 3, 4, {}},
        {Failure, 3, 1, {LoadStr(msg::ErrShowDetailAcad)}},
    };
    for (const Case &c : cases) {
        // The layer is unlocked while the solids are added and coloured, and locked again before
        // the command runs.
        Layer("Locked").SetLock(false);
        auto first = NumberedSolid(5, "Locked");
        auto second = NumberedSolid(5, "Locked");
        auto other = NumberedSolid(6, "0");
        first->SetColor(3);
        second->SetColor(4);
        Layer("Locked").SetLock(true);
        // No for the first solid and Yes for the second: the first must keep colour 3 in each
        // case, even when the wait fails.
        dialogs->Answer(false);
        dialogs->Answer(true);
        if (c.wait == Enter)
            user->QueueEnter();
        else if (c.wait == Escape)
            user->QueueEscape();
        else
            running->InjectFailure("Utility.GetString", 1, "Injected");
        dialogs->shown.clear();
        ShowDetailInDrawing(5);
        running->ClearInjectedFailures();
        // The question is asked once per solid, although both lie on the same layer. Solid 6 does
        // not match the number and raises none.
        EXPECT_EQ(dialogs->Texts(vcl::DialogKind::Question),
                  QStringList({LoadStr(msg::AskDetailLayerLocked), LoadStr(msg::AskDetailLayerLocked)}));
        EXPECT_EQ(dialogs->Texts(vcl::DialogKind::Message), c.messages);
        if (c.wait != Failure)
            EXPECT_EQ(user->Prompts().last(), LoadStr(msg::PromptPressEnter));
        EXPECT_EQ(first->Color(), c.firstColour);
        EXPECT_EQ(second->Color(), c.secondColour);
        EXPECT_EQ(other->Color(), acad::kColorByLayer);
        EXPECT_TRUE(Layer("Locked").Lock()) << "the layer is locked again";
        // The solids are deleted at the end of each case; left in the model, they would also match
        // number 5 next time and add questions.
        Layer("Locked").SetLock(false);
        for (const auto &solid : {first, second, other})
            solid->Delete();
    }
}

TEST_F(DrawingOutputTest, WriteBandsPutsTableBandsInSolidOrder)
{
    DetSpec turned = Turned;
    turned.cadNum = 9;
    // The returned list is dropped at once. The call is made for the stored rows, which
    // WriteBandsToDrawing reads.
    StoredList({turned});
    db::Table &details = dataBase->TDetails;
    details.Edit();
    // Four different keys that are not in the stored detail show both that the table's values are
    // used and where each one goes.
    const int tableBands[5] = {5, 6, 7, 8, 1};
    for (int edge = 0; edge < 5; ++edge)
        details.FieldByName(QStringLiteral("FPokr%1").arg(edge)).SetAsInteger(tableBands[edge]);
    details.Post();
    SetDrawingArticleId(Uid, Doc().Ref());
    Layer("Locked");
    auto solid = NumberedSolid(9, "Locked", QStringLiteral("1;1;1;1;1;Door;A1;"));
    auto stranger = NumberedSolid(10, "0", QStringLiteral("1;1;1;1;1;;A1;"));
    Layer("Locked").SetLock(true);
    WriteBandsToDrawing();
    EXPECT_TRUE(dialogs->shown.isEmpty());
    // The detail is turned, so the solid gets table edges 2, 3, 1, 0 and then 4: 7, 8, 6, 5, 1.
    // The type and the article name behind the keys stay as they were.
    EXPECT_EQ(XData(*solid, XDataApp, 1000).toString(), "7;8;6;5;1;Door;A1;");
    // No detail has number 10, so this solid's string must not change.
    EXPECT_EQ(XData(*stranger, XDataApp, 1000).toString(), "1;1;1;1;1;;A1;");
    EXPECT_TRUE(Layer("Locked").Lock());
}

TEST_F(DrawingOutputTest, WriteBandsRefusesAnotherDrawing)
{
    StoredList({Plain});
    auto solid = NumberedSolid(1, "0", QStringLiteral("1;1;1;1;1;;A1;"));
    for (int drawingUid : {Uid + 1, -1}) {
        if (drawingUid > 0)
            SetDrawingArticleId(drawingUid, Doc().Ref());
        dialogs->shown.clear();
        WriteBandsToDrawing();
        EXPECT_EQ(dialogs->Texts(), QStringList{LoadStr(msg::ErrWrongDrawingBands)});
        // The refusal comes before any writing, so even the solid whose number matches keeps its
        // bands.
        EXPECT_EQ(XData(*solid, XDataApp, 1000).toString(), "1;1;1;1;1;;A1;");
    }
    // An article without an id is never the drawing's, even one without an id either.
    dataBase->TUnits.Edit();
    dataBase->TUnits.FieldByName(QStringLiteral("UID")).SetAsInteger(0);
    dataBase->TUnits.Post();
    dialogs->shown.clear();
    WriteBandsToDrawing();
    EXPECT_EQ(dialogs->Texts(), QStringList{LoadStr(msg::ErrWrongDrawingBands)});
}

TEST_F(DrawingOutputTest, WriteBandsSaysWhenNoSolidCarriesTheNumber)
{
    StoredList({Plain});
    SetDrawingArticleId(Uid, Doc().Ref());
    // The detail has drawing number 1 and this solid 2. The message names the number that was
    // looked for, not the one found.
    auto other = NumberedSolid(Plain.cadNum + 1, "0", QStringLiteral("1;1;1;1;1;;A1;"));
    WriteBandsToDrawing();
    EXPECT_EQ(dialogs->Texts(), QStringList{FormatMsg(msg::ErrNoSolidForBands, {Plain.cadNum})});
    EXPECT_EQ(XData(*other, XDataApp, 1000).toString(), "1;1;1;1;1;;A1;");
}

} // namespace

namespace {

// Adds table settings with two visible columns and one hidden column, and makes the drawing the
// article's own. Tests change single settings from this start.
class AcadTableTest : public DrawingOutputTest {
protected:
    void SetUp() override
    {
        DrawingOutputTest::SetUp();
        // The columns are emptied first, so that none from the default settings adds to the count
        // the tests expect.
        for (TAcColumn &column : Settings.AcTable.Columns)
            column = TAcColumn{};
        // The values are width, caption, alignment and, outside the inner braces, the column code
        // as used by GetColumnText. Code 0 leaves the column out of the table.
        Settings.AcTable.Columns[0] = {{50, QStringLiteral("No"), 3}, 3};
        Settings.AcTable.Columns[1] = {{70, QStringLiteral("Hidden"), 0}, 0};
        Settings.AcTable.Columns[2] = {{100, QStringLiteral("Length"), 8}, 5};
        Settings.AcTable.RowHight = 80;
        Settings.AcTable.CaptionHeight = 100;
        Settings.AcTable.TitleHight = 120;
        SetDrawingArticleId(Uid, Doc().Ref());
    }

    // Returns the table added last, as earlier cases may have left theirs in the same space, or
    // null if there is none.
    std::shared_ptr<acad::Table> LastTable(const acad::Block &space) const
    {
        std::shared_ptr<acad::Table> found;
        for (const auto &entity : space.Entities())
            if (auto table = std::dynamic_pointer_cast<acad::Table>(entity))
                found = table;
        return found;
    }
};

TEST_F(AcadTableTest, RowsAndColumnsFollowTheSettings)
{
    DetSpec second = Plain;
    second.num = 4;
    second.x = 700;
    const auto list = StoredList({Plain, second});
    struct Case {
        int titleHeight, captionHeight;
        int firstDataRow;
    } cases[] = {{120, 100, 2}, {0, 100, 1}, {120, -1, 1}, {0, 0, 0}};
    // A title or caption height below 1 leaves that row out, and the details move up: with both
    // there are two rows before the data, with one of them one, with neither none.
    for (const Case &c : cases) {
        Settings.AcTable.TitleHight = c.titleHeight;
        Settings.AcTable.CaptionHeight = c.captionHeight;
        // The command asks for an insertion point, so the answer has to be waiting before the
        // call.
        user->QueuePoint({10, 20, 0});
        list->PutListToTable();
        EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->Texts().join('\n').toStdString();
        const auto table = LastTable(Model());
        // The pointer is used from here on, so a missing table must stop the test.
        ASSERT_TRUE(table);
        // CurRow is left at the row of the first detail, not at the last row written.
        EXPECT_EQ(Settings.AcTable.CurRow, c.firstDataRow);
        ASSERT_EQ(table->Rows(), c.firstDataRow + 2);
        // The hidden column takes no place, so column 2 of the settings becomes column 1 of the
        // table.
        ASSERT_EQ(table->Columns(), 2);
        EXPECT_EQ(table->ColumnWidth(0), 50);
        EXPECT_EQ(table->ColumnWidth(1), 100);
        const int data = c.firstDataRow;
        EXPECT_EQ(table->CellText(data, 0), "3");
        EXPECT_EQ(table->CellText(data, 1), "600");
        EXPECT_EQ(table->CellText(data + 1, 0), "4");
        EXPECT_EQ(table->CellText(data + 1, 1), "700");
        // The setting counts alignments from 0 and the table from 1, so 3 becomes 4 and 8 becomes
        // 9.
        EXPECT_EQ(table->CellAlignment(data + 1, 0), 4);
        EXPECT_EQ(table->CellAlignment(data + 1, 1), 9);
        EXPECT_EQ(table->TitleSuppressed(), c.titleHeight < 1);
        EXPECT_EQ(table->HeaderSuppressed(), c.captionHeight < 1);
        if (c.titleHeight >= 1) {
            EXPECT_EQ(table->CellText(0, 0), "A1");
            EXPECT_EQ(table->RowHeight(0), 120);
        }
        if (c.captionHeight >= 1) {
            EXPECT_EQ(table->CellText(data - 1, 0), "No");
            EXPECT_EQ(table->CellText(data - 1, 1), "Length");
            EXPECT_EQ(table->RowHeight(data - 1), 100);
        }
        // The picked point appears as the shift in the last column of the placement matrix.
        EXPECT_EQ(table->Placement().m[0][3], 10);
        EXPECT_EQ(table->Placement().m[1][3], 20);
    }
}

TEST_F(AcadTableTest, NamesShowAsWrittenInTheListTheTableAndTheNumbers)
{
    // This gives one line per detail, the name with its list number and then the name alone, so a
    // name is tested both inside a longer text and at its end.
    Settings.Template.Vivspis = QStringLiteral("%4% %2%");
    Settings.Txt.ForceTxtShx = false;
    Settings.Font.Underline = true;
    Settings.Cad.Posall = false;
    NumberedSolid(Plain.cadNum, "0");
    // Backslashes, braces, quotes and carets have a meaning in Lisp or in drawing texts and must
    // still show as typed. Carriage return, line feed and tab each become one space.
    const struct {
        QString name;
        QString shown;
    } cases[] = {
        {"K{1}\\P2", "K{1}\\P2"},
        {"Say \"hi\" \\ ok", "Say \"hi\" \\ ok"},
        {"a^b", "a^b"},
        {"a\rb\nc\td", "a b c d"},
        {"Ель 木", "Ель 木"},
    };
    for (const auto &c : cases) {
        const auto list = StoredList({Plain}, c.name);
        // The hidden column is put to use here with code 4, so the name appears both as its
        // caption and inside its cell.
        Settings.AcTable.Columns[1] = {{70, c.name, 0}, 4};
        const auto before = Model().Entities().size();
        list->PutListToDrawing();
        user->QueuePoint({0, 0, 0});
        list->PutListToTable();
        for (int style : {0, 1}) { // a text or a multileader per number
            Settings.Cad.Posstyle = style;
            list->PutNumbersToDrawing();
        }
        EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->Texts().join('\n').toStdString();
        EXPECT_TRUE(commandLine->Errors().isEmpty()) << commandLine->Errors().join('\n').toStdString();
        // No control character may reach the command line, where a line break acts like Enter and
        // would cut the command in two.
        for (const QString &sent : SentTexts())
            EXPECT_FALSE(sent.contains(QRegularExpression("[\\x00-\\x1f]"))) << sent.toStdString();

        QStringList listLines, texts, leaders;
        std::shared_ptr<acad::Table> table;
        // Multiline texts are compared by the lines they show, with their format codes resolved;
        // the plain text is compared as stored.
        for (const auto &entity : Model().Entities().mid(before)) {
            if (auto mtext = std::dynamic_pointer_cast<acad::MText>(entity))
                listLines << acad::MTextLines(mtext->TextString());
            else if (auto text = std::dynamic_pointer_cast<acad::Text>(entity))
                texts << text->TextString();
            else if (auto leader = std::dynamic_pointer_cast<acad::MLeader>(entity))
                leaders << acad::MTextLines(leader->TextString());
            else if (auto found = std::dynamic_pointer_cast<acad::Table>(entity))
                table = found;
        }
        const QString note = c.shown + ".3";
        EXPECT_EQ(listLines, QStringList{note + " " + c.shown}) << c.shown.toStdString();
        EXPECT_EQ(texts, QStringList{note});
        EXPECT_EQ(leaders, QStringList{note});
        ASSERT_TRUE(table);
        // These are the title, the caption of the second column and that column's cell for the
        // only detail.
        const QStringList cells{acad::MTextLines(table->CellText(0, 0)).join('|'),
                                acad::MTextLines(table->CellText(1, 1)).join('|'),
                                acad::MTextLines(table->CellText(2, 1)).join('|')};
        EXPECT_EQ(cells, QStringList({c.shown, c.shown, note})) << "title, caption, cell";
        // Only what this case placed is removed. The numbered solid was added before the count and
        // is needed for the next name.
        for (const auto &entity : Model().Entities().mid(before))
            entity->Delete();
    }
}

TEST_F(AcadTableTest, SpaceVersionAndQuestions)
{
    const auto list = StoredList({Plain});
    const auto empty = StoredList({});
    // One detail makes three rows with title and caption, and an empty article still makes the
    // first two. Active space 0 is the paper and 1 the model. Version 15.0 is refused with a
    // message, while a version that cannot be read is let through.
    struct Case {
        tDan *list;
        QString version;
        int activeSpace;
        bool sameDrawing;
        QList<bool> answers;
        QStringList texts;
        bool inPaper, inModel;
        int rows;
    } cases[] = {
        {list.get(), "19.1s (LMS Tech)", 0, true, {}, {}, true, false, 3},
        {empty.get(), "19.1s (LMS Tech)", 1, true, {}, {}, false, true, 2},
        {list.get(), "15.0s (LMS Tech)", 1, true, {}, {LoadStr(msg::ErrAcadTableVersion)}, false, false, 0},
        {list.get(), "garbage", 1, true, {}, {}, false, true, 3},
        {list.get(), "19.1s (LMS Tech)", 1, false, {false}, {LoadStr(msg::AskWrongDrawingPutTable)}, false, false, 0},
        {list.get(), "19.1s (LMS Tech)", 1, false, {true}, {LoadStr(msg::AskWrongDrawingPutTable)}, false, true, 3},
    };
    for (const Case &c : cases) {
        running->SetVersion(c.version);
        Doc().SetActiveSpace(c.activeSpace);
        SetDrawingArticleId(c.sameDrawing ? Uid : Uid + 1, Doc().Ref());
        for (bool answer : c.answers)
            dialogs->Answer(answer);
        const auto paperBefore = Doc().PaperSpace().Entities().size();
        const auto modelBefore = Model().Entities().size();
        // A point is queued only when the command gets as far as asking for it; otherwise it would
        // wait for the next case.
        if (c.inPaper || c.inModel)
            user->QueuePoint({0, 0, 0});
        dialogs->shown.clear();
        c.list->PutListToTable();
        EXPECT_EQ(dialogs->Texts(), c.texts) << c.version.toStdString();
        EXPECT_EQ(Doc().PaperSpace().Entities().size() > paperBefore, c.inPaper);
        EXPECT_EQ(Model().Entities().size() > modelBefore, c.inModel);
        if (c.inPaper || c.inModel) {
            const auto table = LastTable(c.inPaper ? Doc().PaperSpace() : Model());
            EXPECT_EQ(table->Rows(), c.rows);
        }
    }
}

TEST_F(AcadTableTest, LayerQuestionsHeightAndFailures)
{
    const auto list = StoredList({Plain});
    Settings.Font.Hight = 7;
    const QString off = LoadStr(msg::AskTableLayerOff);
    enum Point { Given, Escape, NotAsked };
    // A style height of 0 is replaced by Font.Hight, here 7, while 2.5 is kept. This happens after
    // the layer question but before the point is asked, so No leaves 0, and Escape or a failure
    // later leaves 7.
    struct Case {
        bool off;
        double styleHeight;
        QList<bool> answers;
        Point point;
        const char *failing; // a member made to fail, or null
        bool made;
        double heightAfter;
        QStringList texts;
    } cases[] = {
        {true, 0, {false}, NotAsked, nullptr, false, 0, {off}},
        {true, 0, {true}, Given, nullptr, true, 7, {off}},
        {false, 2.5, {}, Given, nullptr, true, 2.5, {}},
        // Escape at the insertion point ends quietly; a failure is reported. Both give the
        // current layer back its state.
        {true, 0, {true}, Escape, nullptr, false, 7, {off}},
        {true, 0, {true}, Given, "AddTable", false, 7, {off, LoadStr(msg::ErrAcadAccess)}},
    };
    for (const Case &c : cases) {
        Doc().ActiveLayer()->SetLayerOn(!c.off);
        Doc().ActiveTextStyle().SetHeight(c.styleHeight);
        for (bool answer : c.answers)
            dialogs->Answer(answer);
        if (c.point == Escape)
            user->QueueEscape();
        else if (c.point == Given)
            user->QueuePoint({0, 0, 0});
        if (c.failing)
            running->InjectFailure(c.failing, 1, "Injected");
        const auto before = Model().Entities().size();
        dialogs->shown.clear();
        list->PutListToTable();
        // Cleared after each case so that an injected failure cannot reach the next one.
        running->ClearInjectedFailures();
        EXPECT_EQ(dialogs->Texts(), c.texts);
        EXPECT_EQ(Model().Entities().size() > before, c.made);
        EXPECT_EQ(Doc().ActiveTextStyle().Height(), c.heightAfter);
        EXPECT_EQ(Doc().ActiveLayer()->LayerOn(), !c.off) << "the layer gets its state back";
    }
}

} // namespace
