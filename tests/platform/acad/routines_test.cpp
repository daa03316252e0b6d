// The four routines of the shipped Lisp files, driven by the texts the program sends.
#include "commandline_support.h"

#include "platform/acad/entities.h"
#include "platform/acad/fixtures.h"

#include <gtest/gtest.h>

using namespace acad;

namespace {

// Joins the entries one application keeps on an entity as code=value pairs, in stored order. An
// entity with no entries for the application gives an empty string, which is how the tests show
// that nothing was written.
QString XDataText(const Entity &entity, const QString &app)
{
    QStringList parts;
    for (const XDatum &d : entity.XData(app))
        parts.append(QString::number(d.code) + "=" + d.value.toString());
    return parts.join(' ');
}

// A solid carrying the program's drawing number.
std::shared_ptr<Solid3D> Numbered(Document &doc, const Shape &shape, int cadNum)
{
    // cadNum goes in under code 1071. The note tests pair it with the first number of an entry in
    // qx_detlist: a solid numbered 3 and the entry (3 . 1) give the note A1.1.
    auto solid = doc.ModelSpace().AddSolid(shape);
    solid->SetXData({{1001, "Qarix"}, {1000, "1;1;1;1;1;Side;A1;"}, {1071, cadNum}});
    return solid;
}

// Picks out the entities of one class by dynamic cast and keeps their model space order, so
// first() and last() in the tests depend on the order in which things were drawn.
template <class Kind>
QList<std::shared_ptr<Kind>> All(const Document &doc)
{
    QList<std::shared_ptr<Kind>> result;
    for (const auto &e : doc.ModelSpace().Entities())
        if (auto k = std::dynamic_pointer_cast<Kind>(e))
            result.append(k);
    return result;
}

} // namespace

TEST(Routines, CheckColorsWritesTheColourListOnTheSolidItWasGiven)
{
    Session s;
    s.UseShippedFiles();
    // The load has to come before the calls, since it is what brings the routine in.
    s.Send("(load \"solidan18.fas\") ");
    auto flat = s.doc.ModelSpace().AddSolid(fixtures::Box(600, 400, 16));
    auto upright = s.doc.ModelSpace().AddSolid(fixtures::Upright(fixtures::RoundedPanel(600, 400, 16, 20, fixtures::kLowXLowY), fixtures::Axis::X));
    auto other = s.doc.ModelSpace().AddSolid(fixtures::Box(100, 100, 16));
    // The colour list has a fixed order of sides: low X first, then high Y, high X and low Y, with
    // high Z sixth. Painting low X 1, high Y 6 and high Z 5 therefore gives 1;6;7;7;7;5; where the
    // sevens are sides left unpainted.
    fixtures::PaintSide(*flat, kLowX, 1);
    fixtures::PaintSide(*flat, kHighY, 6);
    fixtures::PaintSide(*flat, kHighZ, 5);
    // Unpainted sides report the solid's own colour, 7 here. The upright solid gets no colour of
    // its own, so its unpainted sides come out as 256, by layer.
    flat->SetColor(7);
    fixtures::PaintSide(*upright, kLowY, 3);
    // Faces that belong to none of the six sides, such as a rounded corner, add a seventh entry to
    // the list. The flat box has no such face and its list stops at six.
    fixtures::PaintSide(*upright, kOtherFaces, 4);
    // The old Qarix2 entry has to be replaced, not added to, while the data under Qarix has to
    // survive the write. Both are checked after the call.
    flat->SetXData({{1001, "Qarix2"}, {1000, "stale"}});
    flat->SetXData({{1001, "Qarix"}, {1071, 4}});

    s.Send("(qx_check_colors \"" + flat->Handle() + "\") ");
    s.Send("(qx_check_colors \"" + upright->Handle() + "\") ");
    EXPECT_EQ(XDataText(*flat, "Qarix2"), "1001=Qarix2 1000=1;6;7;7;7;5;");
    EXPECT_EQ(XDataText(*flat, "Qarix"), "1001=Qarix 1071=4");
    EXPECT_EQ(XDataText(*upright, "Qarix2"), "1001=Qarix2 1000=256;256;256;3;256;256;4;");
    EXPECT_EQ(XDataText(*other, "Qarix2"), QString());
    EXPECT_EQ(s.Errors(), QString());

    // Not a solid, or on a locked layer: an error on the command line and nothing written.
    const auto line = s.doc.ModelSpace().AddLine({0, 0, 0}, {1, 0, 0});
    s.Send("(qx_check_colors \"" + line->Handle() + "\") ");
    // The solid is put on the layer before the layer is locked, so the routine is the one that
    // meets the lock.
    other->SetLayer(s.doc.LayerTable().Add("Locked")->Name());
    s.doc.LayerTable().Find("Locked")->SetLock(true);
    s.Send("(qx_check_colors \"" + other->Handle() + "\") ");
    EXPECT_EQ(s.line->Errors(), (QStringList{"; error: bad argument value: no 3D solid has the handle " + line->Handle(),
                                             "; error: On locked layer"}));
    EXPECT_EQ(XDataText(*other, "Qarix2"), QString());
}

TEST(Routines, PlaceNumbersPutsANotePerNumberedSolid)
{
    // One call and what it must leave in a fresh drawing: the number of texts, lines and
    // multileaders, and the string of the first note.
    struct Case {
        const char *call;
        int texts, lines, leaders;
        const char *firstText;
    };
    // Three of the four solids are listed, so there are three notes. A first argument of 1 adds
    // the underline: 3 leaders and 3 underlines make 6 lines. A fourth argument of 1 lets the two
    // solids numbered 3 share a note, leaving 2. In the last row the text passes through C++ and
    // then Lisp escaping, and arrives as Kitchen "A\1".
    const Case cases[] = {
        {"(rasstposall 1 1 \"A1\" 0 0) ", 3, 6, 0, "A1.1"},   // leader and underline per note
        {"(rasstposall 0 0 \"A1\" 0 0) ", 3, 3, 0, "A1.1"},
        {"(rasstposall 0 0 \"A1\" 1 0) ", 2, 2, 0, "A1.1"},   // one note for the two equal solids
        {"(rasstposall 1 0 \"A1\" 0 1) ", 0, 0, 3, "\\LA1.1"}, // multileaders, underlined
        {"(rasstposall 0 1 \"Kitchen \\\"A\\\\1\\\"\" 0 0) ", 3, 3, 0, "Kitchen \"A\\1\".1"},
    };
    for (const Case &c : cases) {
        // A new session per case keeps the counts from including the notes of the case before.
        Session s;
        s.UseShippedFiles();
        // The notes take their height from the active text style, which is checked below on the
        // first text.
        s.doc.ActiveTextStyle().SetHeight(50);
        Numbered(s.doc, fixtures::Box(600, 400, 16), 3);
        Numbered(s.doc, fixtures::MovedTo(fixtures::Box(600, 400, 16), {1000, 0, 0}), 3);
        Numbered(s.doc, fixtures::MovedTo(fixtures::Box(300, 200, 18), {0, 1000, 0}), 7);
        Numbered(s.doc, fixtures::MovedTo(fixtures::Box(300, 200, 18), {0, 2000, 0}), 9); // not in the list
        // The list is built as the program does it, one cons per send. Each cons puts its pair in
        // front, so the pair sent last is first in the finished list: ((7 . 2) (3 . 1)).
        for (const char *text : {"(load \"vstpos9.fas\") ", "(setq qx_detlist (list)) ",
                                 "(setq qx_detlist (cons (cons 3 1) qx_detlist)) ",
                                 "(setq qx_detlist (cons (cons 7 2) qx_detlist)) "})
            s.Send(text);
        s.Send(c.call);
        EXPECT_EQ(s.Errors(), QString()) << c.call;
        const auto texts = All<Text>(s.doc);
        const auto leaders = All<MLeader>(s.doc);
        EXPECT_EQ(texts.size(), c.texts) << c.call;
        EXPECT_EQ(All<Line>(s.doc).size(), c.lines) << c.call;
        EXPECT_EQ(leaders.size(), c.leaders) << c.call;
        // A case makes either texts or multileaders, so the first note is looked for in whichever
        // list was filled.
        const QString first = texts.isEmpty() ? leaders.value(0)->TextString() : texts.first()->TextString();
        EXPECT_EQ(first, QString::fromUtf8(c.firstText)) << c.call;
        if (!texts.isEmpty()) {
            // The last text belongs to the solid numbered 7, which the list maps to 2.
            EXPECT_EQ(texts.last()->TextString().right(2), ".2") << c.call;
            EXPECT_EQ(texts.first()->Height(), 50);
        }
        // Loading and setq do not count as routine calls, which leaves one. The call as typed has
        // five arguments; the record carries the list the routine worked on as its last one.
        ASSERT_EQ(s.line->RoutineCalls().size(), 1);
        EXPECT_EQ(s.line->RoutineCalls().first().args.last().print(), "((7 . 2) (3 . 1))");
    }
}

TEST(Routines, AlignedNotesStandInOneColumnRightOfTheSolids)
{
    Session s;
    s.UseShippedFiles();
    s.doc.ActiveTextStyle().SetHeight(10);
    Numbered(s.doc, fixtures::Box(600, 400, 16), 1);
    Numbered(s.doc, fixtures::MovedTo(fixtures::Box(300, 200, 18), {0, 1000, 0}), 2);
    for (const char *text : {"(load \"vstpos9.fas\") ", "(setq qx_detlist (list)) ",
                             "(setq qx_detlist (cons (cons 1 1) qx_detlist)) ",
                             "(setq qx_detlist (cons (cons 2 2) qx_detlist)) ", "(rasstposall 0 1 \"A1\" 0 0) "})
        s.Send(text);
    const auto texts = All<Text>(s.doc);
    ASSERT_EQ(texts.size(), 2);
    // Both notes stand at 620, which is 20 beyond the 600 of the longer solid, although the second
    // solid is only 300 long.
    EXPECT_DOUBLE_EQ(texts[0]->InsertionPoint()[0], 620);
    EXPECT_DOUBLE_EQ(texts[1]->InsertionPoint()[0], 620);
    // The column is filled from the top down, so the first text stands above the second.
    EXPECT_GT(texts[0]->InsertionPoint()[1], texts[1]->InsertionPoint()[1]);
}

TEST(Routines, PlaceListPutsTheTextBuiltInPiecesAsOneMultilineText)
{
    Session s;
    s.UseShippedFiles();
    // The text grows by strcat on tt, so tt has to be set to an empty string first. Backslashes
    // are halved twice on the way: four in the C++ source are two in the Lisp string and one in
    // the text.
    for (const char *text : {"(setq tt \"\") ",
                             "(setq tt (strcat tt \"{\\\\ftxt|c204;A1.1 Side \\\"Oak\\\" 600x400 1 pcs.\\\\PA1.2 Back 720x560 2 pcs.\")) ",
                             "(setq tt (strcat tt \"}\")) ", "(load \"vstpos9.fas\") ", "(vivtext tt) "})
        s.Send(text);
    const auto mtexts = All<MText>(s.doc);
    ASSERT_EQ(mtexts.size(), 1);
    // The formatting codes are kept as sent: \P stays in the string and is not turned into a line
    // break.
    EXPECT_EQ(mtexts.first()->TextString(), "{\\ftxt|c204;A1.1 Side \"Oak\" 600x400 1 pcs.\\PA1.2 Back 720x560 2 pcs.}");
    EXPECT_EQ(mtexts.first()->Height(), 2.5); // the style leaves the height open
    EXPECT_EQ(s.line->RoutineCalls().first().routine, "vivtext");
    EXPECT_EQ(s.Errors(), QString());
}

TEST(Routines, ExplodeForBandsLeavesTaggedLinesAndRegionsOfEveryTaggedSolid)
{
    Session s;
    s.UseShippedFiles();
    s.doc.LayerTable().Add("Fronts");
    auto box = s.doc.ModelSpace().AddSolid(fixtures::Box(600, 400, 16));
    auto rounded = s.doc.ModelSpace().AddSolid(fixtures::MovedTo(fixtures::RoundedPanel(600, 400, 16, 20, fixtures::kLowXLowY), {0, 1000, 0}));
    auto untagged = s.doc.ModelSpace().AddSolid(fixtures::Box(100, 100, 16));
    auto minusOne = s.doc.ModelSpace().AddSolid(fixtures::Box(100, 100, 16));
    rounded->SetLayer("Fronts");
    // The value under 1070 decides whether a solid is taken apart: 0 and 1 are, while -1 or no
    // data at all leaves it out. The 1071 entry is there to show that it does not pass to the
    // pieces.
    box->SetXData({{1001, "Qarix"}, {1071, 1}, {1070, qint16(0)}});
    rounded->SetXData({{1001, "Qarix"}, {1070, qint16(-1)}, {1070, qint16(1)}}); // the last 1070 counts
    minusOne->SetXData({{1001, "Qarix"}, {1070, qint16(-1)}});
    rounded->SetColor(3);
    s.doc.LayerTable().Find("Fronts")->SetLock(true); // making pieces is no change of the solid
    // New entities are appended, so those from this index on are the pieces the routine made.
    const int before = s.doc.ModelSpace().Count();

    s.Send("(load \"vstpos9.fas\") ");
    s.Send("(explodeforpokr) ");
    EXPECT_EQ(s.Errors(), QString());

    const auto &entities = s.doc.ModelSpace().Entities();
    QMap<int, int> regions, lines;
    QList<ax::Point3> boxNormals;
    for (int i = before; i < entities.size(); ++i) {
        const Entity &piece = *entities[i];
        const XDataList tag = piece.XData("Qarix");
        // The tag holds the application name and the 1070 value and nothing else. The size is
        // asserted because tag[1] is read next.
        ASSERT_EQ(tag.size(), 2);
        const int k = tag[1].value.toInt();
        EXPECT_EQ(tag[1].code, 1070);
        // The tag value tells which solid a piece came from, 0 for the box and 1 for the rounded
        // panel, and the piece has to carry that solid's layer and colour.
        EXPECT_EQ(piece.LayerName(), k == 0 ? "0" : "Fronts");
        EXPECT_EQ(piece.Color(), k == 0 ? kColorByLayer : 3);
        if (piece.EntityType() == kRegion) {
            ++regions[k];
            if (k == 0)
                boxNormals.append(static_cast<const Region &>(piece).Normal());
        } else {
            ASSERT_EQ(piece.EntityType(), kLine);
            ++lines[k];
        }
    }
    EXPECT_EQ(regions.value(0), 6);
    EXPECT_EQ(lines.value(0), 0);
    EXPECT_EQ(regions.value(1), 6);  // top, bottom and four sides
    // Flat faces become regions and the curved one becomes lines: 2 straight edges plus 2 arcs of
    // 4 chords make 10.
    EXPECT_EQ(lines.value(1), 10);   // the rounded corner: its two straight edges, four chords per arc
    // No other key may turn up, which shows that the untagged solid and the one tagged -1 gave no
    // pieces.
    EXPECT_EQ(regions.keys(), (QList<int>{0, 1}));
    // One outward normal per side of the box. The comparison is exact, so a region turned inwards
    // would be missed here.
    QList<ax::Point3> expected{{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    for (const ax::Point3 &n : expected)
        EXPECT_TRUE(boxNormals.contains(n)) << n[0] << " " << n[1] << " " << n[2];
    for (const auto &solid : {box, rounded, untagged, minusOne})
        EXPECT_FALSE(solid->IsErased());
}

// What the program does: send, poll the idle state, read the extended data by member name.
TEST(Routines, ColourListAsTheProgramReadsItThroughAutomation)
{
    Session s;
    s.UseShippedFiles();
    const ax::Object app = s.app->Ref();
    const ax::Object doc = s.doc.Ref();
    const auto solid = s.doc.ModelSpace().AddSolid(fixtures::Upright(fixtures::Box(600, 400, 16), fixtures::Axis::Y));
    fixtures::PaintSide(*solid, kHighX, 30);
    // Returns how many times the state was asked for. Counting starts at 1, so a result of 1 means
    // the program was idle at the first question and the command had finished by the time the send
    // returned.
    const auto sendAndWait = [&](const QString &text) {
        doc.Call("SendCommand", {text});
        int polls = 1;
        while (!app.CallObject("GetAcadState").Get("IsQuiescent").toBool())
            ++polls;
        return polls;
    };
    EXPECT_EQ(sendAndWait("(load \"solidan18.fas\") "), 1);
    const QString handle = solid->Ref().Get("Handle").toString();
    EXPECT_EQ(sendAndWait("(qx_check_colors \"" + handle + "\") "), 1);

    QVariant types, values;
    // Codes and values come back as two lists that run side by side, so the string at index 1
    // belongs to code 1000.
    solid->Ref().Call("GetXData", {"Qarix2", ax::Out(types), ax::Out(values)});
    EXPECT_EQ(types.value<ax::Int16Array>(), (ax::Int16Array{1001, 1000}));
    // High X is the third side in the list, hence 30 in third place.
    EXPECT_EQ(values.toList().value(1).toString(), "256;256;30;256;256;256;");
    for (const SentCommand &sent : s.doc.SentCommands())
        EXPECT_TRUE(sent.waited) << sent.text.toStdString();
    EXPECT_EQ(s.line->RoutineCalls().first().args.first().text(), handle);
}

// A geometric operation that fails inside a routine is the routine's error, logged like any
// other: the send returns and the drawing program is idle again.
TEST(Routines, AGeometricFailureInARoutineIsLoggedLikeAnyError)
{
    Session s;
    s.UseShippedFiles();
    auto damaged = s.doc.ModelSpace().AddSolid(
        fixtures::WithoutEdgeCurves(fixtures::RoundedPanel(600, 400, 16, 20, fixtures::kLowXLowY)));
    // Without a tag of 0 or more the routine would pass the solid by and never reach the failing
    // geometry.
    damaged->SetXData({{1001, "Qarix"}, {1070, qint16(0)}});

    s.Send("(load \"vstpos9.fas\") ");
    s.Send("(explodeforpokr) ");
    EXPECT_EQ(s.Errors(), "; error: BRepAdaptor_Curve::No geometry");
    // The failed command must not stay queued or keep the program busy, and the error appears on
    // the command line but not among the document's command errors.
    EXPECT_EQ(s.line->Pending(), QString());
    EXPECT_TRUE(s.app->IsQuiescent());
    EXPECT_TRUE(s.doc.CommandErrors().isEmpty());
}
