// U and UNDO of the stand-in drawing program: each undo group a program opens, each command and
// each run of a program's changes between them is taken back whole, back to the drawing as its
// file held it; and whether the drawing changed since it was opened or saved.
#include "commandline_support.h"
#include "platform/acad/dictionaries.h"
#include "platform/acad/drawingfile.h"
#include "platform/acad/entities.h"
#include "platform/acad/fixtures.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace acad;

// The drawing as its file holds it, but for the handle seed: handles are never given twice, so
// undo leaves the seed where it is.
QString Drawn(const Document &doc)
{
    QJsonObject json = DrawingToJson(doc);
    json.remove(QStringLiteral("handseed"));
    return QString::fromUtf8(QJsonDocument(json).toJson());
}

// Two panels, a line (`edge`) between them and a second layer, as a file would open them.
struct Drawing : Session {
    Drawing()
    {
        a = doc.ModelSpace().AddSolid(fixtures::Box(600, 400, 16));
        a->SetXData({{1001, QStringLiteral("Qarix")}, {1071, 1}, {1000, QStringLiteral("1;1;1;1;1;;;")}});
        edge = doc.ModelSpace().AddLine({0, 0, 0}, {100, 0, 0});
        b = doc.ModelSpace().AddSolid(fixtures::MovedTo(fixtures::Box(600, 400, 16), {0, 0, 100}));
        doc.LayerTable().Add(QStringLiteral("Fronts"));
        doc.Changes().Reset();
    }
    std::shared_ptr<Solid3D> a, b;
    std::shared_ptr<Line> edge;
    std::shared_ptr<acad::Text> text;
    std::shared_ptr<XRecord> record;
};

} // namespace

TEST(Undo, EachKindOfChangeIsTakenBackWhole)
{
    struct Case {
        const char *what;
        std::function<void(Drawing &)> change;
    };
    const Case cases[] = {
        {"added", [](Drawing &d) {
             d.doc.ModelSpace().AddLine({0, 0, 0}, {1, 1, 1});
             d.doc.ModelSpace().AddSolid(fixtures::Box(10, 10, 10));
         }},
        {"erased, the first and the middle one", [](Drawing &d) {
             d.a->Delete();
             d.edge->Delete();
         }},
        {"moved and painted", [](Drawing &d) {
             d.a->Move({0, 0, 0}, {0, 0, 100});
             d.a->Move({0, 0, 0}, {50, 0, 0});
             d.a->SetColor(3);
             d.b->SetFaceColor(0, 30);
             d.edge->SetLinetype(QStringLiteral("Continuous"));
         }},
        {"extended data written, replaced and erased", [](Drawing &d) {
             d.a->SetXData({{1001, QStringLiteral("Qarix")}, {1071, 5}});
             d.a->SetXData({{1001, QStringLiteral("Qarix_group")}, {1000, QStringLiteral("Upper")}});
             d.b->SetXData({{1001, QStringLiteral("Qarix2")}, {1000, QStringLiteral("7;")}});
             d.a->SetXData({{1001, QStringLiteral("Qarix")}});
         }},
        {"layers and their states", [](Drawing &d) {
             const auto added = d.doc.LayerTable().Add(QStringLiteral("Marks"));
             d.a->SetLayer(QStringLiteral("Marks"));
             added->SetLock(true);
             added->SetColor(5);
             d.doc.SetActiveLayer(added);
             const auto fronts = d.doc.LayerTable().Find(QStringLiteral("Fronts"));
             fronts->SetFreeze(true);
             fronts->SetLayerOn(false);
             d.doc.LayerTable().Find(QStringLiteral("0"))->SetLock(true);
         }},
        {"line types, dictionaries, variables", [](Drawing &d) {
             d.doc.LinetypeTable().Load(QStringLiteral("DASHED"), QStringLiteral("acadiso.lin"));
             d.doc.DictionaryTable().Add(QStringLiteral("Qx_dict"))->AddXRecord(QStringLiteral("uid"))->SetData({{1070, 7}});
             d.doc.SetVariable(QStringLiteral("TRUSTEDPATHS"), QStringLiteral("/support"));
         }},
        {"view and multileader style", [](Drawing &d) {
             d.doc.SetView(SouthEastIsometricView());
             d.doc.SetMLeaderTextHeight(50);
         }},
        {"added, changed and erased again", [](Drawing &d) {
             const auto temporary = d.doc.ModelSpace().AddLine({0, 0, 0}, {1, 1, 1});
             temporary->SetColor(1);
             d.b->SetColor(2);
             temporary->Delete();
             d.b->Delete();
         }},
    };
    // A program's undo group (with a group nested in it), and a program's changes outside any.
    for (const bool grouped : {true, false}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(QLatin1String(c.what), grouped ? "grouped" : "outside").toStdString());
            Drawing d;
            const QString before = Drawn(d.doc);
            const QList<std::shared_ptr<Entity>> entities = d.doc.ModelSpace().Entities();
            EXPECT_FALSE(d.doc.Changes().Modified());
            if (grouped)
                d.doc.StartUndoMark();
            c.change(d);
            if (grouped) {
                d.doc.StartUndoMark();
                d.doc.EndUndoMark();
                d.doc.EndUndoMark();
            }
            EXPECT_NE(Drawn(d.doc), before);
            EXPECT_TRUE(d.doc.Changes().Modified());
            d.Send(QStringLiteral("_u "));
            EXPECT_EQ(d.Errors(), QString());
            EXPECT_EQ(Drawn(d.doc), before);
            // The entities are the same objects again, found by their handles, usable.
            EXPECT_EQ(d.doc.ModelSpace().Entities(), entities);
            for (const auto &e : entities) {
                EXPECT_EQ(d.doc.EntityByHandle(e->Handle()), e);
                EXPECT_FALSE(e->IsErased());
            }
            EXPECT_EQ(d.doc.Changes().Steps(), 0);
            EXPECT_TRUE(d.doc.Changes().Modified()); // taken back is still a change
        }
    }
}

TEST(Undo, StepsGoBackOneByOne)
{
    Drawing d;
    QStringList states{Drawn(d.doc)};
    // A program's group, a command typed, the program's changes outside a group, another group.
    d.doc.StartUndoMark();
    d.a->Move({0, 0, 0}, {0, 0, -50});
    d.doc.EndUndoMark();
    states << Drawn(d.doc);
    d.user->QueueFacePick(d.b->Handle(), 0);
    d.user->QueueEnter();
    d.Send(QStringLiteral("(command \"_solidedit\" \"_face\" \"_color\" pause \"\" \"30\" \"_exit\" \"_exit\") "));
    EXPECT_EQ(d.b->FaceOwnColor(0), 30);
    states << Drawn(d.doc);
    d.a->SetXData({{1001, QStringLiteral("Qarix")}, {1071, 9}});
    d.b->SetXData({{1001, QStringLiteral("Qarix")}, {1071, 8}});
    states << Drawn(d.doc);
    d.doc.StartUndoMark();
    d.doc.ModelSpace().AddLine({0, 0, 0}, {5, 5, 5});
    // U while the program's group is open is refused: its changes are not whole yet.
    d.Send(QStringLiteral("_u "));
    EXPECT_EQ(d.Errors(), QStringLiteral("U: a program's undo group is still open"));
    d.edge->Delete();
    d.doc.EndUndoMark();
    EXPECT_EQ(d.doc.Changes().Steps(), 4);

    d.Send(QStringLiteral("_u "));
    EXPECT_EQ(Drawn(d.doc), states[3]);
    d.Send(QStringLiteral("_u "));
    EXPECT_EQ(Drawn(d.doc), states[2]);
    // UNDO asks how many; more than there are takes back everything and says so.
    d.Send(QStringLiteral("_undo 5 "));
    EXPECT_EQ(Drawn(d.doc), states[0]);
    EXPECT_EQ(d.line->History().mid(d.line->History().size() - 3),
              (QStringList{"Undone: (COMMAND", "Undone: GROUP", "Everything has been undone"}));
    d.Send(QStringLiteral("_undo x "));
    EXPECT_TRUE(d.Errors().endsWith(QStringLiteral("UNDO: \"x\" is no positive whole number")));
    EXPECT_TRUE(d.app->IsQuiescent());
}

TEST(Undo, OpeningOrSavingLeavesTheDrawingUnchanged)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("drawing.json"));
    {
        Drawing d;
        EXPECT_FALSE(d.doc.Changes().Modified());
        d.a->SetColor(4);
        SaveDrawing(d.doc, path);
    }
    Session s;
    const auto opened = OpenDrawing(*s.app, path);
    EXPECT_FALSE(opened->Changes().Modified());
    EXPECT_EQ(opened->Changes().Steps(), 0);
    s.Send(QStringLiteral("_u "));
    EXPECT_EQ(s.line->History().last(), QStringLiteral("Everything has been undone"));
    EXPECT_EQ(opened->ModelSpace().Count(), 3);
}

// Undo keeps what its budget holds, counting the texts and data each step keeps: the oldest
// steps go first and the latest are taken back whole, for every kind of object that keeps text.
TEST(Undo, OnlyTheLatestStepsWithinTheBudgetAreKept)
{
    struct Case {
        const char *what;
        std::function<void(Drawing &, const QString &)> set;
        std::function<QString(Drawing &)> get;
    };
    const Case cases[] = {
        {"a system variable", [](Drawing &d, const QString &t) { d.doc.SetVariable(QStringLiteral("TRUSTEDPATHS"), t); },
         [](Drawing &d) { return d.doc.GetVariable(QStringLiteral("TRUSTEDPATHS")).toString(); }},
        {"extended data", [](Drawing &d, const QString &t) { d.b->SetXData({{1001, QStringLiteral("Big")}, {1000, t}}); },
         [](Drawing &d) { return d.b->XData(QStringLiteral("Big")).value(1).value.toString(); }},
        {"a text", [](Drawing &d, const QString &t) { d.text->Ref().Put(QStringLiteral("TextString"), t); },
         [](Drawing &d) { return d.text->TextString(); }},
        {"an XRecord", [](Drawing &d, const QString &t) { d.record->SetData({{1, t}}); },
         [](Drawing &d) { return d.record->Data().value(0).value.toString(); }},
    };
    // Each step keeps the 16 KiB text the step before it set: four of them pass the budget.
    const qsizetype budget = 64 * 1024;
    const int groups = 10;
    const auto textOf = [](int group) { return QString(8 * 1024, QChar(u'a' + group)); };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Drawing d;
        d.text = d.doc.ModelSpace().AddText(QStringLiteral("t"), {0, 0, 0}, 10);
        d.record = d.doc.DictionaryTable().Add(QStringLiteral("D"))->AddXRecord(QStringLiteral("R"));
        d.doc.Changes().Reset();
        d.doc.Changes().SetBudgetForTests(budget);
        for (int group = 0; group < groups; ++group) {
            d.doc.StartUndoMark();
            c.set(d, textOf(group));
            d.doc.EndUndoMark();
            EXPECT_LE(d.doc.Changes().KeptBytes(), budget);
        }
        const int kept = d.doc.Changes().Steps();
        EXPECT_EQ(kept, 3);
        EXPECT_EQ(d.doc.Changes().Undo(groups).size(), kept);
        EXPECT_EQ(c.get(d), textOf(groups - 1 - kept));
        EXPECT_EQ(d.doc.Changes().KeptBytes(), 0);
    }
}
