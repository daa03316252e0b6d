// The object model as the program reaches it: by member name through the automation layer.
#include "platform/acad/application.h"
#include "platform/acad/document.h"
#include "platform/acad/entities.h"
#include "platform/acad/errors.h"
#include "platform/acad/fixtures.h"

#include <QQueue>
#include <gtest/gtest.h>
#include "support/automationerrors.h"

namespace {

using testsupport::ErrorOf;

using acad::fixtures::Box;

// Gives each test a new drawing seen from two sides: app, doc and model as automation objects, and
// document as the C++ object behind them for state to set up or inspect directly. running must
// stay the first member, because the initialisers after it look up the active application and its
// drawing.
struct Drawing : ::testing::Test {
    acad::RunningApplication running;
    ax::Object app = ax::GetActiveObject("AutoCAD.Application");
    ax::Object doc = app.GetObject("ActiveDocument");
    ax::Object model = doc.GetObject("ModelSpace");
    acad::Document &document = *running->ActiveDocument();

    ax::Object AddPanel() { return document.ModelSpace().AddSolid(Box(600, 400, 16))->Ref(); }
    // Adding a name that is already there hands back the existing layer, so tests also use this to
    // fetch a layer and change it.
    ax::Object Layer(const QString &name) { return doc.GetObject("Layers").CallObject("Add", {name}); }
};

TEST_F(Drawing, ExtendedDataArraysAsTheDrawingProgramShapesThem)
{
    ax::Object solid = AddPanel();
    QVariant types, values;
    // An entity without data for the application gives two empty values and no error, so a caller
    // has to test for empty before it reads the arrays.
    solid.Call("GetXData", {"Qarix", ax::Out(types), ax::Out(values)});
    EXPECT_TRUE(ax::IsEmpty(types));
    EXPECT_TRUE(ax::IsEmpty(values));

    // The data mixes forms on purpose: one point as a double array, another as a plain list, and
    // the integer 7 under 1040. Reading back must give the type that belongs to the code and not
    // the type that was written.
    const QVariantList codes{1001, 1000, 1071, 1010, 1013, 1040, 1070};
    const QVariantList data{"Qarix", "1;12;1;1;1;Side;Kitchen;", -1, ax::FromPoint(1, 0, 0), QVariantList{0, 1, 0}, 7,
                            -1};
    solid.Call("SetXData", {QVariant::fromValue(ax::ToInt16Array(codes)), data});
    // The codes may also come as a plain list, and this second write for another application must
    // not disturb the first.
    solid.Call("SetXData", {QVariantList{1001, 1000}, QVariantList{"Qarix_group", "Doors"}});

    // The application name is matched without regard to case, while the first value returned keeps
    // the spelling it was written with.
    solid.Call("GetXData", {"QARIX", ax::Out(types), ax::Out(values)});
    ASSERT_EQ(types.metaType(), QMetaType::fromType<ax::Int16Array>());
    EXPECT_EQ(types.value<ax::Int16Array>(), (ax::Int16Array{1001, 1000, 1071, 1010, 1013, 1040, 1070}));
    const QVariantList v = values.toList();
    ASSERT_EQ(v.size(), 7);
    EXPECT_EQ(v[0].toString(), "Qarix");
    EXPECT_EQ(v[2].metaType().id(), QMetaType::Int);
    EXPECT_EQ(v[3].value<ax::DoubleArray>(), (ax::DoubleArray{1, 0, 0}));
    EXPECT_EQ(v[4].value<ax::DoubleArray>(), (ax::DoubleArray{0, 1, 0}));
    EXPECT_EQ(v[5].metaType().id(), QMetaType::Double); // an integer written under the real code
    EXPECT_EQ(v[6].metaType().id(), QMetaType::Short);

    // Writing one application's list leaves the others; a second 1001 starts another application.
    solid.Call("SetXData", {QVariantList{1001, 1071, 1001, 1000}, QVariantList{"Qarix", 5, "Qarix2", "1;2;"}});
    solid.Call("GetXData", {"Qarix", ax::Out(types), ax::Out(values)});
    EXPECT_EQ(types.value<ax::Int16Array>(), (ax::Int16Array{1001, 1071}));
    solid.Call("GetXData", {"Qarix_group", ax::Out(types), ax::Out(values)});
    EXPECT_EQ(values.toList().value(1).toString(), "Doors");
    solid.Call("GetXData", {"Qarix2", ax::Out(types), ax::Out(values)});
    EXPECT_EQ(values.toList().value(1).toString(), "1;2;");

    // Three inputs are refused: data that does not begin with an application name under 1001, a
    // plain number under a point code, and arrays of different length.
    EXPECT_EQ(ErrorOf([&] { solid.Call("SetXData", {QVariantList{1000}, QVariantList{"no application"}}); }),
              "Invalid input");
    EXPECT_EQ(ErrorOf([&] { solid.Call("SetXData", {QVariantList{1001, 1010}, QVariantList{"Qarix", 3}}); }),
              "Invalid input");
    EXPECT_EQ(ErrorOf([&] { solid.Call("SetXData", {QVariantList{1001, 1070}, QVariantList{"Qarix"}}); }),
              "Invalid input");
}

TEST_F(Drawing, LockedLayerRefusesEveryChangeButNotReadingOrCreating)
{
    Layer("Locked");
    ax::Object solid = AddPanel();
    // Layer and data are set while the layer is still unlocked; after the lock these same calls
    // are refused.
    solid.Put("Layer", "Locked");
    solid.Call("SetXData", {QVariantList{1001, 1071}, QVariantList{"Qarix", 1}});
    Layer("Locked").Put("Lock", true);

    const QString locked = acad::err::kOnLockedLayer;
    // Even an identity transformation and a move to another layer count as changes. Delete comes
    // last because an erased solid would make every later case fail for a different reason.
    const std::pair<const char *, std::function<void()>> changes[] = {
        {"SetXData", [&] { solid.Call("SetXData", {QVariantList{1001, 1071}, QVariantList{"Qarix", 2}}); }},
        {"Color", [&] { solid.Put("Color", 1); }},
        {"LineType", [&] { solid.Put("LineType", "Continuous"); }},
        {"Layer", [&] { solid.Put("Layer", "0"); }},
        {"Move", [&] { solid.Call("Move", {ax::FromPoint(0, 0, 0), ax::FromPoint(10, 0, 0)}); }},
        {"TransformBy", [&] { solid.Call("TransformBy", {ax::FromMatrix(ax::Matrix::Identity())}); }},
        {"Delete", [&] { solid.Call("Delete"); }},
    };
    for (const auto &[name, change] : changes) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ErrorOf(change), locked);
    }

    // Reading still works and shows that no refusal left a partial change: the box has not moved
    // by 10, and the data is still 1, not the 2 of the refused write.
    QVariant lo, hi, types, values;
    solid.Call("GetBoundingBox", {ax::Out(lo), ax::Out(hi)});
    EXPECT_EQ(hi.value<ax::DoubleArray>(), (ax::DoubleArray{600, 400, 16}));
    solid.Call("GetXData", {"Qarix", ax::Out(types), ax::Out(values)});
    EXPECT_EQ(values.toList().value(1).toInt(), 1);
    solid.Call("Update");

    // New entities go on the current layer, locked or not.
    doc.Put("ActiveLayer", ax::FromObject(Layer("Locked")));
    ax::Object line = model.CallObject("AddLine", {ax::FromPoint(0, 0, 0), ax::FromPoint(1, 0, 0)});
    EXPECT_EQ(line.Get("Layer").toString(), "Locked");
    // The copy of an entity on a locked layer is a new entity too, so it is allowed and stays on
    // that layer.
    EXPECT_EQ(solid.CallObject("Copy").Get("Layer").toString(), "Locked");
}

TEST_F(Drawing, LayerRules)
{
    ax::Object layers = doc.GetObject("Layers");
    // A new drawing starts with layer "0" alone. Indices count from zero in order of creation, so
    // "Walls" gets index 1 and index 2 is out of range.
    EXPECT_EQ(layers.Get("Count").toInt(), 1);
    EXPECT_EQ(layers.CallObject("Item", {0}).Get("Name").toString(), "0");
    Layer("Walls");
    EXPECT_EQ(layers.CallObject("Item", {1}).Get("Name").toString(), "Walls");
    // A lookup by name ignores case and must give the same layer as the lookup by index, which the
    // comparison of the two objects checks.
    EXPECT_TRUE(layers.CallObject("Item", {"walls"}) == layers.CallObject("Item", {1}));
    EXPECT_EQ(ErrorOf([&] { layers.CallObject("Item", {2}); }), "Invalid index");

    // The current layer cannot be frozen; another one can, and a frozen one cannot become current.
    ax::Object current = doc.GetObject("ActiveLayer");
    EXPECT_EQ(ErrorOf([&] { current.Put("Freeze", true); }), acad::err::kCannotFreezeCurrent);
    EXPECT_FALSE(current.Get("Freeze").toBool());
    Layer("Walls").Put("Freeze", true);
    EXPECT_EQ(ErrorOf([&] { doc.Put("ActiveLayer", ax::FromObject(Layer("Walls"))); }), acad::err::kFrozenLayerCurrent);
    // Order matters here: the layer has to be thawed before it can become current.
    Layer("Walls").Put("Freeze", false);
    doc.Put("ActiveLayer", ax::FromObject(Layer("Walls")));
    EXPECT_EQ(doc.GetObject("ActiveLayer").Get("Name").toString(), "Walls");
    // Layer "0" is no longer current at this point; turning a layer off is a separate state from
    // freezing it.
    Layer("0").Put("LayerOn", false);
    EXPECT_FALSE(layers.CallObject("Item", {0}).Get("LayerOn").toBool());

    // "Continuous" is always there; standard line types load once, by their file's spelling.
    ax::Object linetypes = doc.GetObject("Linetypes");
    QStringList names;
    for (int i = 0; i < linetypes.Get("Count").toInt(); ++i)
        names << linetypes.CallObject("Item", {i}).Get("Name").toString();
    EXPECT_TRUE(names.contains("Continuous"));
    linetypes.Call("Load", {"dashed", "acadiso.lin"});
    // A newly loaded line type goes to the end of the collection, so the last index finds it,
    // under "DASHED" although "dashed" was asked for.
    EXPECT_EQ(linetypes.CallObject("Item", {linetypes.Get("Count").toInt() - 1}).Get("Name").toString(), "DASHED");
    EXPECT_EQ(ErrorOf([&] { linetypes.Call("Load", {"DASHED", "acadiso.lin"}); }), acad::err::kDuplicateName);
    EXPECT_EQ(ErrorOf([&] { linetypes.Call("Load", {"штриховая", "acadiso.lin"}); }), acad::err::kLinetypeNotFound);
    ax::Object line = model.CallObject("AddLine", {ax::FromPoint(0, 0, 0), ax::FromPoint(1, 0, 0)});
    // An entity accepts only a line type that is already loaded; it does not load one by itself.
    // The name is matched without regard to case and read back in the loaded spelling.
    EXPECT_EQ(ErrorOf([&] { line.Put("LineType", "ZIGZAG"); }), acad::err::kKeyNotFound);
    line.Put("LineType", "Dashed");
    EXPECT_EQ(line.Get("Linetype").toString(), "DASHED");
}

TEST_F(Drawing, DictionariesAndTheArticleRecord)
{
    ax::Object dictionaries = doc.GetObject("Dictionaries");
    // Item raises for a missing dictionary instead of creating it, so a caller has to be ready to
    // fall back to Add.
    EXPECT_EQ(ErrorOf([&] { dictionaries.Call("Item", {"Qx_dict"}); }), acad::err::kKeyNotFound);
    ax::Object dict = dictionaries.CallObject("Add", {"Qx_dict"});
    ax::Object record = dict.CallObject("AddXRecord", {"uid"});
    // Unlike extended data on an entity, a record needs no leading 1001 entry with an application
    // name.
    record.Call("SetXRecordData", {QVariant::fromValue(ax::Int16Array{1071}), QVariantList{123456}});

    // Fetched again from the document, to show that the record lives in the drawing and not just
    // in the object that Add returned.
    ax::Object again = doc.GetObject("Dictionaries").CallObject("Item", {"Qx_dict"});
    EXPECT_EQ(again.Get("Count").toInt(), 1);
    EXPECT_EQ(again.CallObject("Item", {0}).Get("Name").toString(), "uid");
    QVariant types, values;
    again.CallObject("Item", {0}).Call("GetXRecordData", {ax::Out(types), ax::Out(values)});
    EXPECT_EQ(types.value<ax::Int16Array>(), ax::Int16Array{1071});
    EXPECT_EQ(values.toList().value(0).toInt(), 123456);
    // Adding the record again keeps one record.
    dict.CallObject("AddXRecord", {"uid"});
    // Read through the second reference: both objects stand for the same dictionary, so a change
    // made by one would show in the other.
    EXPECT_EQ(again.Get("Count").toInt(), 1);
}

// A person answering prompts from a queue; an empty queue means Escape.
struct ScriptedUser : acad::UserInteraction {
    QQueue<QVariant> answers;
    QStringList prompts;
    QVariant Next(const QString &prompt)
    {
        // The prompt is noted before the queue is checked, so a prompt that ends in a cancel is
        // listed too.
        prompts << prompt;
        if (answers.isEmpty())
            throw ax::AutomationError(acad::err::kCancelled);
        return answers.dequeue();
    }
    ax::Point3 GetPoint(const QString &prompt) override { return ax::ToPoint(Next(prompt)); }
    QString GetString(bool, const QString &prompt) override { return Next(prompt).toString(); }
    QStringList SelectEntities(const QString &prompt) override { return Next(prompt).toStringList(); }
    acad::FacePick PickFace(const QString &prompt) override { return {Next(prompt).toString(), 0}; }
};

TEST_F(Drawing, PromptsGoToTheUserInOrder)
{
    ax::Object utility = doc.GetObject("Utility");
    // Without a user attached the call raises at once. This prompt is also missing from the list
    // at the end, as nobody was there to receive it.
    EXPECT_EQ(ErrorOf([&] { utility.Call("GetString", {5, "Press Enter"}); }), acad::err::kNoUser);

    auto user = std::make_shared<ScriptedUser>();
    // Two answers for three prompts: the point, then an empty string as when Enter alone is
    // pressed. The third prompt finds the queue empty and is cancelled.
    user->answers << ax::FromPoint(10, 20, 0) << QString();
    running->SetUserInteraction(user);
    EXPECT_EQ(utility.Call("GetPoint", {QVariant(), "Select insertion point:"}).value<ax::DoubleArray>(),
              (ax::DoubleArray{10, 20, 0}));
    EXPECT_EQ(utility.Call("GetString", {5, "Press Enter"}).toString(), "");
    EXPECT_EQ(ErrorOf([&] { utility.Call("GetPoint", {QVariant(), "Select insertion point:"}); }),
              acad::err::kCancelled);
    EXPECT_EQ(user->prompts, (QStringList{"Select insertion point:", "Press Enter", "Select insertion point:"}));
}

TEST_F(Drawing, InjectedFailureOnTheNthCall)
{
    // Reads and writes of a member share one count: the Get is the first call and passes, the Put
    // is the second and fails.
    running->InjectFailure("Layer.Lock", 2, "Injected refusal");
    ax::Object layer = doc.GetObject("ActiveLayer");
    layer.Get("Lock");
    EXPECT_EQ(ErrorOf([&] { layer.Put("Lock", true); }), "Injected refusal");
    EXPECT_FALSE(layer.Get("Lock").toBool()); // the failed put changed nothing; later calls pass

    // A member name without a class works as well. The failure is used up by one call, so the next
    // panel's volume can be read.
    running->InjectFailure("Volume", 1, "Volume not available");
    EXPECT_EQ(ErrorOf([&] { AddPanel().Get("Volume"); }), "Volume not available");
    EXPECT_DOUBLE_EQ(AddPanel().Get("Volume").toDouble(), 600 * 400 * 16);

    // The log is cleared after it is switched on, so that it holds just the one call made below.
    running->SetCallLogging(true);
    running->ClearCallLog();
    layer.Get("Name");
    EXPECT_EQ(running->CallLog(), QStringList{"Layer.Name"});
}

// A command line that stays busy for a number of polls after each text.
struct SlowCommands : acad::CommandProcessor {
    QStringList fed;
    int busyPolls = 0;
    void Feed(acad::Document &, const QString &text) override
    {
        fed << text;
        // Each text sets the counter afresh instead of adding to it. It is set before the error is
        // thrown, so a failing text leaves the command line busy as well.
        busyPolls = 2;
        if (text == "(fail) ")
            throw ax::AutomationError("Lisp error");
    }
    // The decrement happens after the comparison: with 2 the answers are true, true, false. Asking
    // therefore changes the state, and each extra poll counts.
    bool IsBusy() override { return busyPolls-- > 0; }
};

TEST_F(Drawing, CommandLineAndIdleState)
{
    // Without a command processor the text is only recorded. It still takes the first place in
    // SentCommands, which is why four entries are expected below while the processor was fed
    // three.
    doc.Call("SendCommand", {"_ucs _w "});
    EXPECT_TRUE(app.CallObject("GetAcadState").Get("IsQuiescent").toBool()); // no command line: idle

    auto commands = std::make_shared<SlowCommands>();
    running->SetCommandProcessor(commands);
    doc.Call("SendCommand", {"(setq tt \"\") "});
    doc.Call("SendCommand", {"(load \"vstpos9.fas\") "});
    int polls = 0;
    // Two texts were fed, but the second reset the counter to 2, so the loop sees two busy answers
    // and not four.
    while (!app.CallObject("GetAcadState").Get("IsQuiescent").toBool())
        ++polls;
    EXPECT_EQ(polls, 2);
    // The processor's error does not come out of SendCommand. It is collected in CommandErrors,
    // where the caller has to look for it.
    doc.Call("SendCommand", {"(fail) "});

    EXPECT_EQ(commands->fed, (QStringList{"(setq tt \"\") ", "(load \"vstpos9.fas\") ", "(fail) "}));
    const auto &sent = document.SentCommands();
    ASSERT_EQ(sent.size(), 4);
    EXPECT_EQ(sent[0].text, "_ucs _w ");
    // sent[1] was followed directly by another text, sent[2] by the polling loop above.
    EXPECT_FALSE(sent[1].waited);
    EXPECT_TRUE(sent[2].waited);
    EXPECT_EQ(document.CommandErrors(), QStringList{"Lisp error"});

    // A test guard: a command line that never ends makes the poll raise instead of hanging.
    running->SetBusyPollLimit(3);
    commands->busyPolls = 1000;
    QString error;
    // The loop is bounded at 10, so the test ends even if the limit of 3 does not work. It stops
    // at the first error, long before the 1000 busy polls run out.
    for (int i = 0; i < 10 && error.isEmpty(); ++i)
        error = ErrorOf([&] { app.CallObject("GetAcadState").Get("IsQuiescent"); });
    EXPECT_EQ(error, acad::err::kStillBusy);
}

TEST_F(Drawing, ApplicationDocumentsAndBusyState)
{
    EXPECT_EQ(app.Get("Version").toString(), "19.1s (LMS Tech)");
    running->SetVersion("20.0s (LMS Tech)");
    // Member names are matched without regard to case, and so are the names of system variables
    // further down.
    EXPECT_EQ(app.Get("version").toString(), "20.0s (LMS Tech)");
    EXPECT_TRUE(app.Get("Caption").toString().contains("Drawing1.dwg"));

    ax::Object files = app.GetObject("Preferences").GetObject("Files");
    files.Put("SupportPath", "/opt/a;/opt/b");
    // The path set through the automation object must reach the application itself, so it is read
    // back on the C++ side.
    EXPECT_EQ(running->SupportPath(), "/opt/a;/opt/b");
    doc.Call("SetVariable", {"TRUSTEDPATHS", "/opt/a"});
    EXPECT_EQ(doc.Call("getVariable", {"trustedpaths"}).toString(), "/opt/a");
    EXPECT_EQ(ErrorOf([&] { doc.Call("GetVariable", {"NOSUCHVAR"}); }), acad::err::kVariableUnknown);

    // A user's command running: the drawing list, the active drawing and the layers refuse.
    running->SetUserCommandActive(true);
    // doc was fetched by the fixture before the command began. A reference already held does not
    // get round the refusal: its layers are rejected too.
    EXPECT_EQ(ErrorOf([&] { app.Get("ActiveDocument"); }), acad::err::kCallRejected);
    EXPECT_EQ(ErrorOf([&] { app.GetObject("Documents").Call("Add", {"New Document"}); }), acad::err::kCallRejected);
    EXPECT_EQ(ErrorOf([&] { doc.Get("Layers"); }), acad::err::kCallRejected);
    running->SetUserCommandActive(false);

    // No drawing open: ActiveDocument raises, Documents.Add makes a new active one.
    running->CloseDocument(running->ActiveDocument());
    // Two different errors: the application reports that there is no drawing, while a reference to
    // the closed drawing reports that it is disconnected.
    EXPECT_EQ(ErrorOf([&] { app.Get("ActiveDocument"); }), acad::err::kNoDocument);
    EXPECT_EQ(ErrorOf([&] { doc.Get("Name"); }), acad::err::kDisconnected);
    ax::Object added = app.GetObject("Documents").CallObject("Add", {"New Document"});
    EXPECT_TRUE(app.GetObject("ActiveDocument") == added);
    EXPECT_EQ(added.GetObject("ModelSpace").Get("Count").toInt(), 0);
}

TEST_F(Drawing, HandlesAreUniqueAndNeverReused)
{
    ax::Object a = AddPanel();
    ax::Object b = a.CallObject("Copy");
    const QString ha = a.Get("Handle").toString(), hb = b.Get("Handle").toString();
    EXPECT_NE(ha, hb);
    b.Call("Delete");
    // b still refers to the erased entity, so its members raise a clear error, while a lookup by
    // handle finds nothing and gives a null pointer.
    EXPECT_EQ(ErrorOf([&] { b.Get("Handle"); }), acad::err::kWasErased);
    EXPECT_EQ(document.EntityByHandle(hb), nullptr);
    // Created after the deletion, when a scheme that hands out free numbers again would give back
    // the handle of b.
    const QString hc = AddPanel().Get("Handle").toString();
    EXPECT_NE(hc, hb);
    EXPECT_NE(hc, ha);
    bool ok = false;
    // A handle has to be a valid hexadecimal number. The lookup below uses its lower-case form to
    // show that case does not matter there.
    hc.toULongLong(&ok, 16);
    EXPECT_TRUE(ok);
    // The first panel and the newest one are left. The erased copy no longer counts, so the newest
    // has index 1.
    EXPECT_EQ(model.Get("Count").toInt(), 2);
    EXPECT_TRUE(model.CallObject("Item", {1}) == document.EntityByHandle(hc.toLower())->Ref());
}

TEST_F(Drawing, ErasedEntitiesNoOneHoldsAreForgotten)
{
    // A long import makes and deletes thousands of temporary entities; only those still
    // referenced may stay listed for the end of the drawing.
    ax::Object held = AddPanel().CallObject("Copy");
    held.Call("Delete");
    // Each line lives in a temporary object that is gone at the end of the statement, so nothing
    // refers to it once it is erased.
    for (int i = 0; i < 1000; ++i)
        model.CallObject("AddLine", {ax::FromPoint(0, 0, 0), ax::FromPoint(i + 1, 0, 0)}).Call("Delete");
    EXPECT_GE(document.ErasedKept(), 1);
    // By now 1001 entities have been erased. The lower bound stands for the held one; the upper
    // bound leaves room for entities erased since the last sweep, but fails if they simply pile
    // up.
    EXPECT_LE(document.ErasedKept(), 130);
    EXPECT_EQ(ErrorOf([&] { held.Get("Handle"); }), acad::err::kWasErased);
    // The one still held was kept through the sweeps: it learns that its drawing went.
    running->CloseDocument(running->ActiveDocument());
    EXPECT_EQ(ErrorOf([&] { held.Get("Handle"); }), acad::err::kDisconnected);
}

TEST_F(Drawing, PickfirstSelectionHoldsTheEntitiesStillThere)
{
    ax::Object solid = AddPanel();
    ax::Object line = model.CallObject("AddLine", {ax::FromPoint(0, 0, 0), ax::FromPoint(1, 0, 0)});
    ax::Object gone = AddPanel();
    // The selection order differs from the order of creation. The set must keep it, line before
    // solid, and drop the entity that is deleted afterwards.
    document.SetPickfirst({line.Get("Handle").toString(), gone.Get("Handle").toString(), solid.Get("Handle").toString()});
    gone.Call("Delete");
    ax::Object set = doc.GetObject("PickfirstSelectionSet");
    ASSERT_EQ(set.Get("Count").toInt(), 2);
    EXPECT_EQ(set.CallObject("Item", {0}).Get("EntityType").toInt(), 19);
    EXPECT_EQ(set.CallObject("Item", {1}).Get("EntityType").toInt(), 3);
    document.SetPickfirst({});
    // The set is fetched anew, since this is about what the drawing hands out after the selection
    // was emptied.
    EXPECT_EQ(doc.GetObject("PickfirstSelectionSet").Get("Count").toInt(), 0);
}

TEST_F(Drawing, ViewTranslationAndUndoMarks)
{
    // A view looking along -Y: display x = world x, display y = world z, display z = -world y.
    ax::Matrix view;
    // Each row gives one display coordinate, with the shift in the fourth column. (1, 2, 3)
    // becomes (1 + 5, 3, -2) = (6, 3, -2), and the second call must undo exactly this.
    view.m[0] = {1, 0, 0, 5};
    view.m[1] = {0, 0, 1, 0};
    view.m[2] = {0, -1, 0, 0};
    view.m[3] = {0, 0, 0, 1};
    document.SetView(view);
    ax::Object utility = doc.GetObject("Utility");
    EXPECT_EQ(utility.Call("TranslateCoordinates", {ax::FromPoint(1, 2, 3), 0, 3, 0}).value<ax::DoubleArray>(),
              (ax::DoubleArray{6, 3, -2}));
    EXPECT_EQ(utility.Call("TranslateCoordinates", {ax::FromPoint(6, 3, -2), 3, 0, 0}).value<ax::DoubleArray>(),
              (ax::DoubleArray{1, 2, 3}));
    // The last argument of 1 treats the input as a displacement: it is turned but not shifted, so
    // x stays 1 instead of becoming 6.
    EXPECT_EQ(utility.Call("TranslateCoordinates", {ax::FromPoint(1, 2, 3), 0, 3, 1}).value<ax::DoubleArray>(),
              (ax::DoubleArray{1, 3, -2}));

    doc.Call("StartUndoMark");
    doc.Call("EndUndoMark");
    doc.Call("StartUndoMark");
    // The first pair is closed and the second mark is open, so the depth is 1. One of the two ends
    // that follow closes it; the other has no partner, and is counted separately without taking
    // the depth below zero.
    EXPECT_EQ(document.UndoDepth(), 1);
    doc.Call("EndUndoMark");
    doc.Call("EndUndoMark");
    EXPECT_EQ(document.UndoDepth(), 0);
    EXPECT_EQ(document.UndoGroups(), 2);
    EXPECT_EQ(document.UnmatchedUndoEnds(), 1);
}

TEST_F(Drawing, TableMembers)
{
    // Five rows of height 80 and two columns of width 300, with the insertion point at the top
    // left corner.
    ax::Object table = model.CallObject("AddTable", {ax::FromPoint(0, 0, 0), 5, 2, 80, 300});
    table.Put("TitleSuppressed", true);
    // Removes one row starting at index 0. It comes before the calls that address cells, because
    // their indices refer to the four rows that remain.
    table.Call("DeleteRows", {0, 1});
    table.Call("SetText", {0, 1, "Length"});
    table.Call("SetColumnWidth", {1, 120});
    table.Call("SetRowHeight", {0, 100});
    table.Call("SetCellAlignment", {3, 1, 4});
    EXPECT_EQ(table.Get("Rows").toInt(), 4);
    EXPECT_EQ(table.Get("Columns").toInt(), 2);
    EXPECT_TRUE(table.Get("TitleSuppressed").toBool());
    EXPECT_EQ(table.Call("GetText", {0, 1}).toString(), "Length");
    EXPECT_EQ(table.Call("GetCellAlignment", {3, 1}).toInt(), 4);
    // Rows now run from 0 to 3, so index 4 is refused. A bad cell index and a bad alignment value
    // give different errors.
    EXPECT_EQ(ErrorOf([&] { table.Call("SetText", {4, 0, "x"}); }), "Invalid index");
    EXPECT_EQ(ErrorOf([&] { table.Call("SetCellAlignment", {0, 0, 10}); }), "Invalid input");

    ax::Matrix placement = ax::Matrix::Identity();
    placement.m[0][3] = 1000;
    table.Call("TransformBy", {ax::FromMatrix(placement)});
    QVariant lo, hi;
    table.Call("GetBoundingBox", {ax::Out(lo), ax::Out(hi)});
    // Width 300 + 120 = 420 and height 100 + 3 * 80 = 340. The table grows downwards from its
    // insertion point, so y runs from -340 to 0, and the transformation shifts x by 1000.
    EXPECT_EQ(lo.value<ax::DoubleArray>(), (ax::DoubleArray{1000, -340, 0}));
    EXPECT_EQ(hi.value<ax::DoubleArray>(), (ax::DoubleArray{1420, 0, 0}));
}

} // namespace
