/*
 * Turns a drawing into one JSON document and back, and ties both directions to files on disk and
 * to the application's documents. Saving builds the whole JSON in memory and then hands it to a
 * file writer. Opening parses the file first, then has AddDocumentFromFile create a document and
 * call back into DrawingFromJson to fill it. Loading follows dependencies: line types, layers, the
 * current layer and the settings come before the entities, because each entity is checked against
 * the layers and line types already in the document. Errors in the data leave as DrawingFileError,
 * with the layer or entity named where one is known.
 */
#include "platform/acad/drawingfile.h"

#include "platform/acad/application.h"
#include "platform/acad/document.h"
#include "platform/acad/entities.h"
#include "platform/win/sysutils.h"
#include "platform/win/wholefile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace acad {

namespace {

const QString kFormat = QStringLiteral("kortelo-drawing");
// Files with a higher number are refused on load; a lower or absent one is accepted, as an absent
// number reads as 0.
constexpr int kVersion = 1;

// Kind and handle are written here because SpaceFromJson needs them before an entity exists; the
// rest comes from the entity's own SaveCommon and SaveGeometry. The array keeps the order of the
// block, and loading appends in the same order.
QJsonArray SpaceToJson(const Block &block)
{
    QJsonArray entities;
    for (const auto &e : block.Entities()) {
        QJsonObject json;
        json.insert(QStringLiteral("kind"), e->ClassName());
        json.insert(QStringLiteral("handle"), e->Handle());
        e->SaveCommon(json);
        e->SaveGeometry(json);
        entities.append(json);
    }
    return entities;
}

// Picks the class only. The arguments are placeholders, such as a text height of 1 or a table of
// one cell, which LoadGeometry overwrites straight afterwards. A new entity class needs a branch
// here for the name its ClassName returns, or its drawings can be saved but not opened.
std::shared_ptr<Entity> MakeEntity(Document &doc, const QJsonObject &json)
{
    const QString kind = json.value(QStringLiteral("kind")).toString();
    const ax::Point3 origin{0, 0, 0};
    if (kind == QLatin1String("3DSolid"))
        return std::make_shared<Solid3D>(&doc, Shape());
    if (kind == QLatin1String("Region"))
        return std::make_shared<Region>(&doc, Shape(), origin);
    if (kind == QLatin1String("Line"))
        return std::make_shared<Line>(&doc, origin, origin);
    // Four names share one class, which takes its kind from the edge and not from this string.
    // That is why the real shape is read here already instead of a placeholder.
    if (kind == QLatin1String("Arc") || kind == QLatin1String("Circle") || kind == QLatin1String("Ellipse")
        || kind == QLatin1String("Spline"))
        return std::make_shared<Curve>(&doc, ShapeFromJson(json));
    if (kind == QLatin1String("Text"))
        return std::make_shared<Text>(&doc, QString(), origin, 1);
    if (kind == QLatin1String("MText"))
        return std::make_shared<MText>(&doc, origin, 0, QString());
    if (kind == QLatin1String("MLeader"))
        return std::make_shared<MLeader>(&doc, QList<ax::Point3>{});
    if (kind == QLatin1String("3DFace"))
        return std::make_shared<Face3D>(&doc, std::array<ax::Point3, 4>{});
    if (kind == QLatin1String("Table"))
        return std::make_shared<Table>(&doc, origin, 1, 1, 1, 1);
    throw DrawingFileError(QStringLiteral("Unknown entity kind \"%1\"").arg(kind));
}

// Each entity is fully loaded and checked before it joins the block, so a refused one is never
// appended. Those before it stay in the document; undoing them is left to the caller, which closes
// the document.
void SpaceFromJson(Document &doc, Block &block, const QJsonArray &entities)
{
    for (const QJsonValue &value : entities) {
        const QJsonObject json = value.toObject();
        const QString handle = json.value(QStringLiteral("handle")).toString().toUpper();
        bool ok = false;
        handle.toULongLong(&ok, 16);
        // A handle must be a hexadecimal number, so an empty one fails too. It is upper-cased
        // first, so "1f" and "1F" count as the same handle. The lookup asks the document and not
        // the block, as one handle may not serve two entities.
        if (!ok || doc.EntityByHandle(handle))
            throw DrawingFileError(QStringLiteral("Bad or repeated entity handle \"%1\"").arg(handle));
        std::shared_ptr<Entity> entity;
        try {
            entity = MakeEntity(doc, json);
            entity->LoadCommon(json);
            entity->LoadGeometry(json);
        } catch (const ax::AutomationError &e) {
            throw DrawingFileError(QStringLiteral("Bad drawing data: entity %1: %2").arg(handle, e.Text()));
        } catch (const DrawingFileError &e) {
            // The unknown kind raised by MakeEntity lands here and gains the handle of its entity.
            // The clause must stand before the one for std::exception, which is a base of
            // DrawingFileError and would catch it first.
            throw DrawingFileError(QStringLiteral("Bad drawing data: entity %1: %2").arg(handle, e.Text()));
        } catch (const std::exception &e) {
            throw DrawingFileError(QStringLiteral("Bad drawing data: entity %1: %2").arg(handle, QString::fromUtf8(e.what())));
        }
        // Layer and line type are known only after LoadCommon, and both tables were filled before
        // the first entity is read.
        if (!doc.LayerTable().Find(entity->LayerName()))
            throw DrawingFileError(QStringLiteral("Entity %1 lies on the unknown layer \"%2\"").arg(handle, entity->LayerName()));
        if (!doc.LinetypeTable().Find(entity->Linetype()))
            throw DrawingFileError(QStringLiteral("Entity %1 has the unknown line type \"%2\"").arg(handle, entity->Linetype()));
        block.Append(entity, handle);
    }
}

// One layer of the file; a refusal names the layer and the field.
std::shared_ptr<Layer> LayerFromJson(Document &doc, const QJsonObject &json)
{
    // Read before the lambda, which puts the name into each message, even when adding the layer
    // itself is what fails.
    const QString name = json.value(QStringLiteral("name")).toString();
    const auto read = [&name](const char *field, const std::function<void()> &step) {
        try {
            step();
        } catch (const ax::AutomationError &e) {
            throw DrawingFileError(QStringLiteral("Bad drawing data: layer \"%1\": %2: %3").arg(name, QLatin1String(field), e.Text()));
        } catch (const std::exception &e) {
            throw DrawingFileError(QStringLiteral("Bad drawing data: layer \"%1\": %2").arg(name, QString::fromUtf8(e.what())));
        }
    };
    std::shared_ptr<Layer> layer;
    // Creates the layer that the steps below write to, so it has to run first. The freeze flag is
    // not read here; DrawingFromJson applies it later.
    read("name", [&] { layer = doc.LayerTable().Add(name); });
    read("color", [&] { layer->SetColor(ColorFromJson(json.value(QStringLiteral("color")), QStringLiteral("color"), 1, 255, 7)); });
    read("linetype", [&] { layer->SetLinetype(json.value(QStringLiteral("linetype")).toString(QStringLiteral("Continuous"))); });
    layer->SetLock(json.value(QStringLiteral("lock")).toBool());
    layer->SetLayerOn(json.value(QStringLiteral("on")).toBool(true));
    return layer;
}

// Only two forms are written: a string stays a string, and a value of another type goes out as an
// integer.
QJsonValue VariantToJson(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QString)
        return v.toString();
    return v.toInt();
}

} // namespace

QJsonObject DrawingToJson(const Document &doc)
{
    QJsonObject json;
    json.insert(QStringLiteral("format"), kFormat);
    json.insert(QStringLiteral("version"), kVersion);
    // Written in base 16, as the handles are read: a seed of 255 becomes "FF".
    json.insert(QStringLiteral("handseed"), QString::number(doc.HandleSeed(), 16).toUpper());

    QJsonArray layers;
    for (const auto &l : doc.LayerTable().Items())
        layers.append(QJsonObject{{"name", l->Name()},
                                  {"lock", l->Lock()},
                                  {"freeze", l->Freeze()},
                                  {"on", l->LayerOn()},
                                  {"color", l->Color()},
                                  {"linetype", l->Linetype()}});
    json.insert(QStringLiteral("layers"), layers);
    json.insert(QStringLiteral("activeLayer"), doc.ActiveLayer()->Name());

    QJsonArray linetypes;
    for (const auto &l : doc.LinetypeTable().Items())
        linetypes.append(QJsonObject{{"name", l->Name()}, {"description", l->Description()}});
    json.insert(QStringLiteral("linetypes"), linetypes);

    const TextStyle &style = doc.ActiveTextStyle();
    json.insert(QStringLiteral("textStyle"),
                QJsonObject{{"name", style.Name()}, {"height", style.Height()}, {"fontFile", style.FontFile()}});
    json.insert(QStringLiteral("activeSpace"), doc.ActiveSpace());
    json.insert(QStringLiteral("mleaderStyle"),
                QJsonObject{{"name", QStringLiteral("Standard")}, {"textHeight", doc.MLeaderTextHeight()}});

    QJsonArray dictionaries;
    for (const auto &d : doc.DictionaryTable().Items()) {
        QJsonArray records;
        for (const auto &r : d->Items())
            records.append(QJsonObject{{"name", r->Name()}, {"data", DataToJson(r->Data())}});
        dictionaries.append(QJsonObject{{"name", d->Name()}, {"records", records}});
    }
    json.insert(QStringLiteral("dictionaries"), dictionaries);

    QJsonObject variables;
    for (auto it = doc.Variables().constBegin(); it != doc.Variables().constEnd(); ++it)
        variables.insert(it.key(), VariantToJson(it.value()));
    json.insert(QStringLiteral("variables"), variables);

    // The matrix is flattened row by row, so row r and column c land at index 4 * r + c.
    // DrawingFromJson relies on this order.
    QJsonArray view;
    for (const auto &row : doc.View().m)
        for (double v : row)
            view.append(v);
    json.insert(QStringLiteral("view"), view);

    json.insert(QStringLiteral("modelSpace"), SpaceToJson(doc.ModelSpace()));
    json.insert(QStringLiteral("paperSpace"), SpaceToJson(doc.PaperSpace()));
    return json;
}

// Fills the document step by step and does not roll back on failure; AddDocumentFromFile discards
// the half-filled document. The order of the blocks matters, as later ones look up what earlier
// ones added.
void DrawingFromJson(Document &doc, const QJsonObject &json)
{
    if (json.value(QStringLiteral("format")).toString() != kFormat)
        throw DrawingFileError(QStringLiteral("Not a drawing file"));
    if (json.value(QStringLiteral("version")).toInt() > kVersion)
        throw DrawingFileError(QStringLiteral("The drawing file is of a newer version"));
    try {
        for (const QJsonValue &v : json.value(QStringLiteral("linetypes")).toArray()) {
            const QJsonObject l = v.toObject();
            doc.LinetypeTable().AddLoaded(l.value(QStringLiteral("name")).toString(),
                                          l.value(QStringLiteral("description")).toString());
        }
        // Freeze flags are set aside until the file's current layer is active. Applied at once,
        // they would meet whichever layer the new document started with as the current one.
        QList<std::pair<std::shared_ptr<Layer>, bool>> frozen;
        for (const QJsonValue &v : json.value(QStringLiteral("layers")).toArray()) {
            const QJsonObject l = v.toObject();
            auto layer = LayerFromJson(doc, l);
            frozen.append({layer, l.value(QStringLiteral("freeze")).toBool()});
        }
        // A file that names no current layer falls back to layer "0", which must then exist in the
        // table.
        auto active = doc.LayerTable().Find(json.value(QStringLiteral("activeLayer")).toString(QStringLiteral("0")));
        if (!active)
            throw DrawingFileError(QStringLiteral("The current layer is not among the layers"));
        doc.SetActiveLayer(active);
        for (const auto &[layer, freeze] : frozen)
            layer->SetFreeze(freeze);

        const QJsonObject style = json.value(QStringLiteral("textStyle")).toObject();
        doc.ActiveTextStyle().SetHeight(style.value(QStringLiteral("height")).toDouble());
        doc.ActiveTextStyle().SetFontFile(style.value(QStringLiteral("fontFile")).toString(QStringLiteral("txt.shx")));
        doc.SetActiveSpace(json.value(QStringLiteral("activeSpace")).toInt(1));
        const QJsonValue mleaderHeight =
            json.value(QStringLiteral("mleaderStyle")).toObject().value(QStringLiteral("textHeight"));
        // Without a stored height the document keeps its own. A value that is not a number is
        // tested as -1 instead of being read as 0.
        if (!mleaderHeight.isUndefined()) {
            if (!IsTextHeight(mleaderHeight.toDouble(-1)))
                throw DrawingFileError(QStringLiteral("Bad drawing data: mleaderStyle: textHeight is no text height"));
            doc.SetMLeaderTextHeight(mleaderHeight.toDouble());
        }

        for (const QJsonValue &v : json.value(QStringLiteral("dictionaries")).toArray()) {
            const QJsonObject d = v.toObject();
            auto dictionary = doc.DictionaryTable().Add(d.value(QStringLiteral("name")).toString());
            for (const QJsonValue &r : d.value(QStringLiteral("records")).toArray()) {
                const QJsonObject record = r.toObject();
                dictionary->AddXRecord(record.value(QStringLiteral("name")).toString())
                    ->SetData(DataFromJson(record.value(QStringLiteral("data")).toArray(), RecordDataKind));
            }
        }

        const QJsonObject variables = json.value(QStringLiteral("variables")).toObject();
        for (auto it = variables.constBegin(); it != variables.constEnd(); ++it)
            doc.SetVariable(it.key(), it.value().toVariant());

        const QJsonArray view = json.value(QStringLiteral("view")).toArray();
        // The view is replaced only by a complete matrix of 16 numbers; with another count the
        // document keeps the view it has. Index 6, for example, goes to row 1, column 2.
        if (view.size() == 16) {
            ax::Matrix m;
            for (int i = 0; i < 16; ++i)
                m.m[i / 4][i % 4] = view[i].toDouble();
            doc.SetView(m);
        }

        // Comes after layers and line types because SpaceFromJson refuses entities whose layer or
        // line type it cannot find. Model space goes first, so a handle used in both spaces is
        // reported for the paper space entity.
        GeometryBoundary([&] {
            SpaceFromJson(doc, doc.ModelSpace(), json.value(QStringLiteral("modelSpace")).toArray());
            SpaceFromJson(doc, doc.PaperSpace(), json.value(QStringLiteral("paperSpace")).toArray());
        });
        bool ok = false;
        const quint64 seed = json.value(QStringLiteral("handseed")).toString().toULongLong(&ok, 16);
        // The seed is only raised, never lowered. "2A" is 42 and leaves a document already at 50
        // alone, since going back could give out a handle twice. A seed that does not parse is
        // ignored.
        if (ok && seed > doc.HandleSeed())
            doc.SetHandleSeed(seed);
    } catch (const ax::AutomationError &e) {
        throw DrawingFileError(QStringLiteral("Bad drawing data: %1").arg(e.Text()));
    } catch (const DrawingFileError &) {
        // Passed on unchanged, as its text is already complete. Caught by the clause below, it
        // would get the "Bad drawing data" prefix a second time.
        throw;
    } catch (const std::exception &e) {
        throw DrawingFileError(QStringLiteral("Bad drawing data: %1").arg(QString::fromUtf8(e.what())));
    }
}

void SaveDrawing(const Document &doc, const QString &path)
{
    // Written whole or not at all: a full disk keeps the drawing saved before.
    try {
        // The JSON is complete before the writer is called, so a failure while collecting the data
        // does not touch the file.
        win::WriteWholeFile(path, QJsonDocument(DrawingToJson(doc)).toJson(QJsonDocument::Indented));
    } catch (const win::FileError &e) {
        throw DrawingFileError(QStringLiteral("Cannot write %1: %2").arg(path, e.Reason()));
    }
}

// Reading and parsing come before a document is created, so an unreadable or malformed file leaves
// the application's documents as they were.
std::shared_ptr<Document> OpenDrawing(Application &app, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DrawingFileError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(file.readAll(), &error);
    if (json.isNull() || !json.isObject())
        throw DrawingFileError(QStringLiteral("%1 is not a drawing file: %2").arg(path, error.errorString()));
    // Capturing json by reference holds because AddDocumentFromFile calls the function before it
    // returns and does not keep it.
    return AddDocumentFromFile(app, path, [&json](Document &doc) { DrawingFromJson(doc, json.object()); });
}

std::shared_ptr<Document> AddDocumentFromFile(Application &app, const QString &path,
                                              const std::function<void(Document &)> &fill)
{
    // Remembered before AddDocument, which makes the new document the active one.
    auto previous = app.ActiveDocument();
    auto doc = app.AddDocument();
    try {
        fill(*doc);
    } catch (...) {
        // The new document is closed first and the former one made active afterwards, so closing
        // cannot change the final choice. The bare throw passes on the original exception with its
        // type.
        app.CloseDocument(doc);
        app.SetActiveDocument(previous);
        throw;
    }
    doc->SetName(QFileInfo(path).fileName());
    // Done last, so that filling and naming the drawing do not remain as recorded changes.
    doc->Changes().Reset();
    return doc;
}

} // namespace acad
