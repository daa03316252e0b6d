/*
 * Saves drawings to JSON files and opens them in a second application, checking that what was
 * written comes back and that damaged files are refused. FillDrawing builds the sample that most
 * tests share, and its order of entities matters because they are later picked by position or
 * kind. Drawings are compared as JSON with the geometry text removed by WithoutBrep; geometry is
 * compared by measured values within a tolerance. The refusal test starts from one good JSON
 * object and changes a single value per case.
 */
#include "platform/acad/application.h"
#include "platform/acad/document.h"
#include "platform/acad/drawingfile.h"
#include "platform/acad/entities.h"
#include "platform/acad/fixtures.h"
#include "support/filesizelimit.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace acad::fixtures;

// A drawing holding one of everything a drawing file keeps.
void FillDrawing(acad::Document &doc)
{
    auto locked = doc.LayerTable().Add("Locked");
    doc.LayerTable().Add("Frozen")->SetFreeze(true);
    auto off = doc.LayerTable().Add("Off");
    off->SetLayerOn(false);
    off->SetColor(3);
    // The line type has to be loaded before the layer can name it; an unknown one is refused with
    // "Key not found".
    doc.LinetypeTable().Load("DASHED", "acadiso.lin");
    off->SetLinetype("DASHED");
    doc.ActiveTextStyle().SetHeight(2.5);
    doc.ActiveTextStyle().SetFontFile("C:\\Fonts\\txtwin.shx");
    doc.DictionaryTable().Add("Qx_dict")->AddXRecord("uid")->SetData({{1071, 4711}});
    doc.SetVariable("TRUSTEDPATHS", "/opt/kortelo;/usr/share/kortelo");
    ax::Matrix view = ax::Matrix::Identity();
    // One odd element makes the view differ from a plain identity matrix, so a view replaced by
    // the default on loading would show in the comparison.
    view.m[0][3] = 12.5;
    doc.SetView(view);

    acad::Block &model = doc.ModelSpace();
    // The panel must stay the first entity and its section the second: the round trip test casts
    // them by index, and the refusal test takes the first entity as the panel.
    auto panel = model.AddSolid(MovedTo(RoundedPanel(600, 400, 16, 20, kLowXLowY), {100, 0, 0}));
    PaintSide(*panel, acad::kLowY, 1);
    PaintSide(*panel, acad::kOtherFaces, 5);
    // The 1001 entry names the owner of the data and counts as item 0, which puts the 1070 value
    // at index 6. The mix of text, whole numbers, points and reals lets the round trip show
    // whether each type is restored.
    panel->SetXData({{1001, "Qarix"},
                     {1000, "1;12;1;1;1;Side;Kitchen;"},
                     {1071, 3},
                     {1010, QVariant::fromValue(ax::DoubleArray{1, 0, 0})},
                     {1013, QVariant::fromValue(ax::DoubleArray{0, 0.6, 0.8})},
                     {1040, 7},
                     {1070, -1}});
    // A second owner on the same entity must not replace the first one's data. The quotes in the
    // value have to be escaped in the file.
    panel->SetXData({{1001, "Qarix_group"}, {1000, "Doors \"A\""}});
    // The three points share Z = 8, so the cut runs through the middle of the 16 thick panel. Its
    // outline is a rectangle with one rounded corner, which explodes into the four lines and the
    // arc.
    auto section = panel->SectionSolid({100, 0, 8}, {700, 0, 8}, {100, 400, 8});
    section->Explode(); // four lines and an arc
    model.AddText("A1.7", {1, 2, 3}, 50);
    model.AddMText({0, -100, 0}, 300, "{\\ftxt|c204;1 Side\\P2 Top}");
    // A multileader turned into the isometric view's plane, one with a text height of its own.
    doc.SetMLeaderTextHeight(40);
    // The empty value leaves the first leader with the drawing's height of 40; the second gets
    // 12.5 of its own.
    for (const QVariant &height : {QVariant(), QVariant(12.5)}) {
        const ax::Object leader = model.Ref().CallObject(
            "AddMLeader", {QVariant::fromValue(ax::DoubleArray{0, 0, 0, -300, 100, 0})});
        leader.Put("TextString", "A1.7");
        if (height.isValid())
            leader.Put("TextHeight", height);
        ax::Matrix turn = acad::SouthEastIsometricView();
        leader.Call("TransformBy", {ax::FromMatrix(turn)});
    }
    // Puts something into paper space as well, so that both spaces have to be written and read.
    doc.PaperSpace().Add(std::make_shared<acad::Table>(&doc, ax::Point3{0, 0, 0}, 3, 2, 80, 300));
    // The panel moves to its layer before the layer is locked, and after its colours and data are
    // set, because a locked layer refuses changes to its entities.
    panel->SetLayer("Locked");
    locked->SetLock(true);
    doc.SetActiveLayer(off);
}

// Works on its own copy of the object, so the caller's JSON keeps its geometry text.
QJsonObject WithoutBrep(QJsonObject json)
{
    for (const char *space : {"modelSpace", "paperSpace"}) {
        // This array is a copy, as is each entity taken from it, so every changed level has to be
        // put back into the one above; otherwise the removal would be lost.
        QJsonArray entities = json.value(space).toArray();
        for (auto it = entities.begin(); it != entities.end(); ++it) {
            QJsonObject e = it->toObject();
            e.remove("brep");
            *it = e;
        }
        json.insert(space, entities);
    }
    return json;
}

TEST(DrawingFile, RoundTripKeepsEveryEntityColourAndDatum)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("kitchen.json");
    auto app = acad::Application::Create();
    acad::Document &original = *app->ActiveDocument();
    FillDrawing(original);
    acad::SaveDrawing(original, path);

    // A second application starts without the sample's layers, styles and dictionaries, so
    // whatever matches afterwards must have come from the file.
    auto other = acad::Application::Create();
    auto loaded = acad::OpenDrawing(*other, path);
    EXPECT_EQ(other->ActiveDocument(), loaded);
    EXPECT_EQ(loaded->Name(), "kitchen.json");

    // Everything but the geometry's text compares as written; the geometry compares by its facts.
    EXPECT_EQ(WithoutBrep(acad::DrawingToJson(*loaded)), WithoutBrep(acad::DrawingToJson(original)));
    const auto &before = original.ModelSpace().Entities();
    const auto &after = loaded->ModelSpace().Entities();
    // Ends the test on a different count, because the loop and the casts below index both lists
    // alike.
    ASSERT_EQ(after.size(), before.size());
    for (int i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(before[i]->ClassName().toStdString());
        EXPECT_EQ(after[i]->Handle(), before[i]->Handle());
        // BREP text keeps 15 significant digits.
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(after[i]->Bounds().min[k], before[i]->Bounds().min[k], 1e-9);
            EXPECT_NEAR(after[i]->Bounds().max[k], before[i]->Bounds().max[k], 1e-9);
        }
    }
    // The casts do not check the kind. They rely on the order in FillDrawing and on the JSON
    // comparison above, which covers the order and kinds of the entities.
    auto panel = std::static_pointer_cast<acad::Solid3D>(after[0]);
    auto panelBefore = std::static_pointer_cast<acad::Solid3D>(before[0]);
    EXPECT_EQ(panel->ColorList(), panelBefore->ColorList());
    EXPECT_EQ(panel->FacePositions(), panelBefore->FacePositions());
    EXPECT_NEAR(panel->Volume(), panelBefore->Volume(), 1e-6);
    EXPECT_EQ(panel->XData("Qarix"), panelBefore->XData("Qarix"));
    // JSON has a single number type, so the 16-bit type of the 1070 entry has to be restored from
    // its code on loading.
    EXPECT_EQ(panel->XData("Qarix").value(6).value.metaType().id(), QMetaType::Short);
    auto region = std::static_pointer_cast<acad::Region>(after[1]);
    EXPECT_NEAR(region->Perimeter(), std::static_pointer_cast<acad::Region>(before[1])->Perimeter(), 1e-9);

    // Handles go on after the highest one read; the locked layer still refuses changes.
    EXPECT_GT(loaded->NewHandle().toULongLong(nullptr, 16), after.last()->Handle().toULongLong(nullptr, 16));
    EXPECT_THROW(panel->SetColor(1), ax::AutomationError);
}

TEST(DrawingFile, AFullDiskKeepsTheDrawingSavedBefore)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("kitchen.json");
    auto app = acad::Application::Create();
    acad::Document &doc = *app->ActiveDocument();
    FillDrawing(doc);
    acad::SaveDrawing(doc, path);
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray before = saved.readAll();
    saved.close();

    // Changes the drawing so that the second save has new content; a file that still equals the
    // old bytes was then really left alone.
    doc.ModelSpace().AddLine({0, 0, 0}, {100, 0, 0});
    {
        // Half the size of the first save is too little for the slightly larger drawing, so the
        // write must break off partway. The limit lives in this block and is gone before the file
        // is read again.
        const testsupport::FileSizeLimit full(before.size() / 2);
        EXPECT_THROW(acad::SaveDrawing(doc, path), acad::DrawingFileError);
    }
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), before);
    // Hidden files are listed too, so a temporary file left behind by the failed save would be
    // found even if its name starts with a dot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kitchen.json"});
}

// Whatever a user may call a layer, group or article, and whatever texts and extended data hold,
// the drawing the host saved opens again as it was.
TEST(DrawingFile, WhateverTheNamesAndTextsHoldTheSavedDrawingOpensAgain)
{
    // The long name has 255 characters but takes 510 bytes in UTF-8, so a length limit counted in
    // bytes would refuse it. Other names hold blanks at the ends, a tab or letters outside Latin.
    const QStringList names = {
        "0-Carcass", "Фасады и двери", "Doors (left) & shelves", "$temp~1", "a'b", "#1 [x]{y}", "100% oak!",
        "Tab\there", " leading and trailing ", QString(255, QChar(0x00E9)), "日本語の層", "x.y+z^w@v", "Ω",
    };
    // The text with a zero character is put together from parts, because a QString made from a C
    // literal would end at the zero. The emoji need two UTF-16 units each.
    const QStringList texts = {
        "Line one\nline two\r\nline three", R"(Quote " backslash \ slash / colon : semicolon ;)", "{\\fArial|b1;Bold}\\P",
        QString("nul ") + QChar(0) + " inside", "emoji 🪚 and 😀", "", "<>?*|=`,", QString(2000, 'W'),
    };
    QTemporaryDir dir;
    auto app = acad::Application::Create();
    acad::Document &original = *app->ActiveDocument();
    acad::Block &model = original.ModelSpace();
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        original.LayerTable().Add(names[i]);
        // Panels 600 wide at steps of 700 stand 100 apart, so none of them touch.
        auto panel = model.AddSolid(MovedTo(Box(600, 400, 16), {i * 700.0, 0, 0}));
        panel->SetLayer(names[i]);
        // There are 13 names and 8 texts, so the index wraps: name 8 gets text 0 again, and each
        // text is used at least once.
        const QString text = texts[i % texts.size()];
        // Extended data strings are limited to 255 characters, so the text of 2000 is cut here;
        // the text entities and the dictionary record below take it whole.
        panel->SetXData({{1001, "Qarix"}, {1000, text.left(255)}, {1071, i}});
        panel->SetXData({{1001, "Qarix_group"}, {1000, names[i]}});
        model.AddText(text, {0, i * 10.0, 0}, 5)->SetLayer(names[i]);
        model.AddMText({0, -i * 10.0, 0}, 300, text);
        original.DictionaryTable().Add(names[i])->AddXRecord(names[i])->SetData({{1, text}, {1071, i}});
    }
    // This value contains semicolons, quotes and backslashes, and has to come back as one
    // unchanged string.
    original.SetVariable("TRUSTEDPATHS", texts[1]);
    const QString path = dir.filePath("names.json");
    acad::SaveDrawing(original, path);

    auto other = acad::Application::Create();
    const auto loaded = acad::OpenDrawing(*other, path);
    EXPECT_EQ(WithoutBrep(acad::DrawingToJson(*loaded)), WithoutBrep(acad::DrawingToJson(original)));
    EXPECT_EQ(loaded->ModelSpace().Entities().size(), model.Entities().size());
}

TEST(DrawingFile, BadFilesAreRefusedAndLeaveNoDrawingBehind)
{
    QTemporaryDir dir;
    auto app = acad::Application::Create();
    FillDrawing(*app->ActiveDocument());
    // The cases below are copies of this object with one change each, so a refusal can be traced
    // to that change. It also supplies the handles and the face count for the expected messages.
    const QJsonObject good = acad::DrawingToJson(*app->ActiveDocument());

    // The file with one value of the first entity of a kind (the panel by default) changed.
    auto withEntity = [&](const char *key, const QJsonValue &value, const char *kind = "3DSolid") {
        QJsonObject json = good;
        QJsonArray model = json.value("modelSpace").toArray();
        for (auto it = model.begin(); it != model.end(); ++it) {
            QJsonObject entity = it->toObject();
            if (entity.value("kind").toString() != kind)
                continue;
            entity.insert(key, value);
            *it = entity;
            // Only the first entity of the kind is changed. If there is none, the file stays good,
            // opens, and the case fails as "opened".
            break;
        }
        json.insert("modelSpace", model);
        return QJsonDocument(json).toJson();
    };
    // The file with one value of the layer "Off" changed.
    auto withLayer = [&](const char *key, const QJsonValue &value) {
        QJsonObject json = good;
        QJsonArray layers = json.value("layers").toArray();
        for (auto it = layers.begin(); it != layers.end(); ++it) {
            QJsonObject layer = it->toObject();
            // The name is compared before the new value goes in, so the same helper can also
            // rename the layer.
            if (layer.value("name").toString() == "Off") {
                layer.insert(key, value);
                *it = layer;
            }
        }
        json.insert("layers", layers);
        return QJsonDocument(json).toJson();
    };
    const QJsonObject panel = good.value("modelSpace").toArray().first().toObject();
    const QString brep = panel.value("brep").toString();
    const QString handle = panel.value("handle").toString();
    // The BREP text with the first number of its surfaces section replaced.
    QString damagedBrep = brep;
    const qsizetype surfaces = damagedBrep.indexOf("Surfaces ");
    // Both texts are 12 characters long: the word with its blank takes 9, and the next 3, starting
    // with the count, become "x y". The length stays the same while the count can no longer be
    // read as a number.
    damagedBrep.replace(surfaces, 12, "Surfaces x y");
    // The panel's colours with the third one replaced.
    auto faceColors = [&panel](const QJsonValue &third) {
        QJsonArray colors = panel.value("faceColors").toArray();
        // Index 2 is the one the expected messages name as faceColors[2].
        colors[2] = third;
        return colors;
    };
    // The BREP text with one number of the panel's placement, of its first point, of its first
    // surface (a plane) or of its first cylinder (the rounded corner) replaced.
    auto withNumber = [&brep](const char *what, const QString &number) {
        // Works on the text line by line: "line" finds the row and "word" the number in it,
        // counted from 0. The rest of the geometry keeps its numbers, so one bad value is tested
        // at a time.
        QStringList lines = brep.split('\n');
        qsizetype line = 0;
        int word = 1; // after the kind of surface
        if (QLatin1String(what) == "placement") {
            // The pattern has to match the whole line, hence the ".*" for the count. The row found
            // holds three factors and then the shift, which is word 3.
            line = lines.indexOf(QRegularExpression("Locations .*")) + 2; // after the kind of the first
            word = 3; // its shift along X
        } else if (QLatin1String(what) == "point") {
            line = lines.indexOf("Ve") + 2; // after the vertex's tolerance
            word = 0;
        } else if (QLatin1String(what) == "surface") {
            line = lines.indexOf(QRegularExpression("Surfaces .*")) + 1;
        } else {
            // The search starts at the surfaces section, because rows in earlier sections can
            // begin with a 2 as well.
            line = lines.indexOf(QRegularExpression("2 .*"), lines.indexOf(QRegularExpression("Surfaces .*")));
        }
        QStringList words = lines[line].split(' ', Qt::SkipEmptyParts);
        words[word] = number;
        lines[line] = words.join(' ');
        return lines.join('\n');
    };
    // The section's outline has five sides, and with top and bottom the panel has 7 faces. One
    // added entry makes 8, so the message reads "8 entries for 7 faces"; the face count is the
    // list's size less one.
    QJsonArray oneColourTooMany = panel.value("faceColors").toArray();
    oneColourTooMany.append(-1);
    const QString colourCount = QStringLiteral("faceColors has %1 entries for %2 faces")
                                    .arg(oneColourTooMany.size())
                                    .arg(oneColourTooMany.size() - 1);
    // This is readable geometry, but of a solid. Given to the arc, it shows that the kind of shape
    // is checked as well as whether the text can be read.
    const QJsonValue panelGeometry = panel.value("brep");
    // Finds the same entity that withEntity changes, the first of its kind, so the handle in the
    // expected message belongs to the damaged one.
    const auto firstOfKind = [&](const char *kind) {
        for (const QJsonValue &e : good.value("modelSpace").toArray())
            if (e.toObject().value("kind").toString() == QLatin1String(kind))
                return e.toObject().value("handle").toString();
        return QString();
    };
    // The name is a bare pointer, so its text must outlive the case. Where a message is given it
    // must match exactly, including the entity or layer it names.
    struct Case {
        const char *name;
        QByteArray content;
        QString message; // empty: any refusal
    };
    const Case cases[] = {
        {"not JSON", "{ nope"},
        {"another format", R"({"format": "something-else"})"},
        {"unknown layer", withEntity("layer", "Nowhere")},
        {"unreadable geometry", withEntity("brep", "garbage"), "Bad drawing data: entity " + handle + ": brep is damaged or cut short"},
        {"geometry cut short at its start", withEntity("brep", brep.left(60)), "Bad drawing data: entity " + handle + ": brep is damaged or cut short"},
        {"geometry cut short in the middle", withEntity("brep", brep.left(brep.size() / 2)), "Bad drawing data: entity " + handle + ": brep is damaged or cut short"},
        {"geometry cut short before its end", withEntity("brep", brep.left(brep.size() - 8)), "Bad drawing data: entity " + handle + ": brep is damaged or cut short"},
        {"damaged geometry", withEntity("brep", damagedBrep), "Bad drawing data: entity " + handle + ": brep is damaged or cut short"},
        {"a colour too many", withEntity("faceColors", oneColourTooMany), "Bad drawing data: entity " + handle + ": " + colourCount},
        {"a face colour past the last index", withEntity("faceColors", faceColors(300)),
         "Bad drawing data: entity " + handle + ": faceColors[2] is not a colour index: 300"},
        {"a negative face colour", withEntity("faceColors", faceColors(-7)),
         "Bad drawing data: entity " + handle + ": faceColors[2] is not a colour index: -7"},
        {"a face colour that is text", withEntity("faceColors", faceColors("x")),
         "Bad drawing data: entity " + handle + ": faceColors[2] is not a colour index: \"x\""},
        {"a face colour that is a fraction", withEntity("faceColors", faceColors(2.5)),
         "Bad drawing data: entity " + handle + ": faceColors[2] is not a colour index: 2.5"},
        {"an entity colour that is text", withEntity("color", "red"),
         "Bad drawing data: entity " + handle + ": color is not a colour index: \"red\""},
        {"a layer colour past the last index", withLayer("color", 256),
         "Bad drawing data: layer \"Off\": color is not a colour index: 256"},
        {"a layer colour that is text", withLayer("color", "x"), "Bad drawing data: layer \"Off\": color is not a colour index: \"x\""},
        {"a layer name the drawing refuses", withLayer("name", "a<b"), "Bad drawing data: layer \"a<b\": name: Invalid input"},
        {"a layer without a name", withLayer("name", ""), "Bad drawing data: layer \"\": name: Invalid input"},
        {"a layer's unknown line type", withLayer("linetype", "WAVY"), "Bad drawing data: layer \"Off\": linetype: Key not found"},
        {"an arc whose geometry is a solid", withEntity("brep", panelGeometry, "Arc")},
        {"repeated handle", withEntity("handle", good.value("modelSpace").toArray().last().toObject().value("handle"))},
        {"a multileader text height that is none", withEntity("textHeight", 0, "MLeader"),
         "Bad drawing data: entity " + firstOfKind("MLeader") + ": Invalid input"},
        {"a multileader style text height that is none",
         [&] {
             QJsonObject json = good;
             json.insert("mleaderStyle", QJsonObject{{"name", "Standard"}, {"textHeight", "x"}});
             return QJsonDocument(json).toJson();
         }(),
         "Bad drawing data: mleaderStyle: textHeight is no text height"},
        {"bad extended data", withEntity("xdata", QJsonArray{QJsonArray{1001, "Qarix"}, QJsonArray{1010, "x"}}),
         "Bad drawing data: entity " + handle + ": xdata: Invalid input"},
    };
    QList<Case> unmeasurable;
    // Owns the names put together at run time, to which the cases hold pointers; it must live
    // until the last case has run.
    QList<QByteArray> unmeasurableNames;
    // Four places times five numbers make the 20 entries, so the list does not grow while the
    // cases point into it.
    unmeasurableNames.reserve(20);
    // The message shows the number as parsed and printed again, so 1e300 appears as 1e+300. The
    // cylinder is reported as a surface, since it lies in that section.
    for (const char *what : {"placement", "point", "surface", "cylinder"})
        for (const char *number : {"nan", "inf", "-inf", "1e300", "1e100"})
            unmeasurable.append({unmeasurableNames.emplace_back(QByteArray(what) + " holding " + number).constData(),
                                 withEntity("brep", withNumber(what, number)),
                                 QStringLiteral("Bad drawing data: entity %1: brep: a %2 holds %3, which cannot be measured")
                                     .arg(handle, QLatin1String(what) == "cylinder" ? "surface" : what,
                                          QString::number(QByteArray(number).toDouble()))});
    QList<Case> allCases(std::begin(cases), std::end(cases));
    allCases.append(unmeasurable);
    for (const Case &c : allCases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath("bad.json");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        // Closing writes the buffered content out; OpenDrawing reads the file by its path and
        // would otherwise find it incomplete.
        file.close();
        const auto active = app->ActiveDocument();
        // A plain try block is used because the text of the error is compared as well. An
        // exception of another type is not caught here and fails the test.
        try {
            acad::OpenDrawing(*app, path);
            ADD_FAILURE() << "opened";
        } catch (const acad::DrawingFileError &e) {
            if (!c.message.isEmpty())
                EXPECT_EQ(e.Text(), c.message);
        }
        // The filled drawing must still be the one document and the active one, so a document
        // begun for the bad file has to be gone again after the refusal.
        EXPECT_EQ(app->Documents().size(), 1);
        EXPECT_EQ(app->ActiveDocument(), active);
    }
    // A missing file is reported with the same exception type as a damaged one, so callers need to
    // handle one kind of error.
    EXPECT_THROW(acad::OpenDrawing(*app, dir.filePath("missing.json")), acad::DrawingFileError);

    // Up to the bound a number is measured.
    const QString far = dir.filePath("far.json");
    QFile file(far);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The size of -9.9e99 lies just under the 1e100 refused above, and the minus sign shows that
    // the bound applies to the absolute value.
    file.write(withEntity("brep", withNumber("placement", "-9.9e99")));
    file.close();
    EXPECT_NO_THROW(acad::OpenDrawing(*app, far));
}

} // namespace
