/*
 * Implements what all drawing entities have in common (layer, colour, linetype, extended data,
 * transforming, copying, erasing, loading and saving), the blocks that hold them in order, and
 * selection sets. Automation calls arrive by member name at the InvokeMember tables, which check
 * and convert the arguments and then call the C++ methods. A setter validates first, then calls
 * Changing, which hands the old state to the document's change log, and only then writes the
 * field. New entities enter through Block::Add, or through Append when their properties are
 * already set; Append gives them owner and handle, registers them and logs the creation. Erasing
 * reverses this and, where needed, logs a step that puts the entity back at its old index.
 */
#include "platform/acad/entity.h"

#include "platform/acad/document.h"
#include "platform/acad/entities.h"
#include "platform/acad/errors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <stdexcept>
#include <algorithm>

namespace acad {

using ax::CallKind;

// A missing field gives the fallback, but a field that is present must hold a whole number from
// low to high, both included. With the range 0 to 256, 7 is accepted, while 2.5, 257, "7" and null
// all raise an error naming the field.
int ColorFromJson(const QJsonValue &value, const QString &field, int low, int high, int fallback)
{
    if (value.isUndefined())
        return fallback;
    // NaN stands in for anything that is not a number. It compares unequal even to itself, so the
    // test below fails and the error is raised.
    const double number = value.toDouble(std::nan(""));
    if (number == std::floor(number) && number >= low && number <= high)
        return int(number);
    // QJsonDocument takes only an array or an object at its top level, so the value is wrapped in
    // an array and the brackets are cut off again: [2.5] becomes 2.5 in the message.
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    throw std::runtime_error(QStringLiteral("%1 is not a colour index: %2")
                                 .arg(field, QString::fromUtf8(text.mid(1, text.size() - 2)))
                                 .toStdString());
}

// --- Entity ---------------------------------------------------------------------------------

void Entity::Attach(Block *owner, const QString &handle)
{
    owner_ = owner;
    handle_ = handle;
}

// Used for entities that are new to the drawing. Copies and pieces take these three values from
// their source instead.
void Entity::InitProperties(const QString &layer)
{
    layer_ = layer;
    color_ = kColorByLayer;
    linetype_ = QStringLiteral("ByLayer");
}

void Entity::CheckUsable() const
{
    if (erased_)
        throw ax::AutomationError(err::kWasErased);
}

// The lock that counts is that of the layer the entity is on now. A layer name the table does not
// know does not block the change.
void Entity::CheckWritable() const
{
    CheckUsable();
    auto layer = RequireDoc().LayerTable().Find(layer_);
    if (layer && layer->Lock())
        throw ax::AutomationError(err::kOnLockedLayer);
}

// Must be called before the first field is written, because KeepState captures the entity as it
// stands. It repeats the writable check, so a method that only calls this is still guarded.
void Entity::Changing()
{
    CheckWritable();
    RequireDoc().Changes().Record(this, [this] { return KeepState(); }, [this] { return StateBytes(); });
}

// Strings count two bytes per UTF-16 unit. Classes with larger data of their own add it to this
// sum.
qsizetype Entity::StateBytes() const
{
    qsizetype bytes = 2 * (handle_.size() + layer_.size() + linetype_.size());
    for (const XDataList &list : xdata_)
        bytes += BytesOf(list);
    return bytes;
}

// The early check settles which error wins: an erased entity or a locked layer is reported before
// an unknown name. The lock of the target layer is not looked at, only that of the present one.
void Entity::SetLayer(const QString &name)
{
    CheckWritable();
    auto layer = RequireDoc().LayerTable().Find(name);
    if (!layer)
        throw ax::AutomationError(err::kKeyNotFound);
    // Recorded only after the lookup has succeeded, so a refused name leaves no entry in the
    // change log.
    Changing();
    // Takes the name as the layer table holds it, not as the caller spelled it.
    layer_ = layer->Name();
}

void Entity::SetColor(int color)
{
    CheckWritable();
    if (!IsColorIndex(color))
        throw ax::AutomationError(err::kInvalidInput);
    Changing();
    color_ = color;
}

void Entity::SetLinetype(const QString &name)
{
    CheckWritable();
    auto linetype = RequireDoc().LinetypeTable().Find(name);
    if (!linetype)
        throw ax::AutomationError(err::kKeyNotFound);
    Changing();
    linetype_ = linetype->Name();
}

// An empty name returns the data of all applications in one list. Otherwise the result is one
// section including its leading (1001, name) entry, or an empty list when the application has no
// data here.
XDataList Entity::XData(const QString &appName) const
{
    if (appName.isEmpty())
        return AllXData();
    // Calling first() without a test relies on a rule that SetXData and LoadCommon keep: a section
    // in xdata_ is never empty and begins with its 1001 entry.
    for (const XDataList &section : xdata_)
        if (section.first().value.toString().compare(appName, Qt::CaseInsensitive) == 0)
            return section;
    return {};
}

XDataList Entity::AllXData() const
{
    XDataList all;
    for (const XDataList &section : xdata_)
        all += section;
    return all;
}

// Replaces data per application and leaves applications that are not named untouched. For example
// (1001, A), (1000, x), (1001, B) sets A's data to x and removes B's, if there was any. Names
// match regardless of case, and if one occurs twice in a call, the later section wins.
void Entity::SetXData(const XDataList &data)
{
    CheckWritable();
    // The leading 1001 entry is required because the loop below appends other entries to
    // sections.last(), which must exist by then.
    if (data.isEmpty() || data.first().code != 1001)
        throw ax::AutomationError(err::kInvalidInput);
    // Each (1001, name) entry starts the data of another application.
    QList<XDataList> sections;
    // The whole input is converted and grouped before anything is recorded or changed, so a bad
    // entry far down the list leaves the old data intact.
    for (const XDatum &d : data) {
        const XDatum checked{d.code, CoerceDatum(ExtendedDataKind(d.code), d.value)};
        if (checked.code == 1001) {
            if (checked.value.toString().isEmpty())
                throw ax::AutomationError(err::kInvalidInput);
            sections.append(XDataList{checked});
        } else {
            sections.last().append(checked);
        }
    }
    Changing();
    for (const XDataList &section : sections) {
        const QString app = section.first().value.toString();
        qsizetype at = -1;
        for (qsizetype i = 0; i < xdata_.size(); ++i)
            if (xdata_[i].first().value.toString().compare(app, Qt::CaseInsensitive) == 0)
                at = i;
        // The name alone erases the application's data.
        if (section.size() == 1) {
            if (at >= 0)
                xdata_.removeAt(at);
        } else if (at >= 0) {
            xdata_[at] = section;
        } else {
            xdata_.append(section);
        }
    }
}

// Builds a pure translation: the fourth column receives the offset. From (1, 2, 0) to (4, 2, 0) it
// holds 3, 0, 0. The checks and the change log entry come from TransformBy.
void Entity::Move(const ax::Point3 &from, const ax::Point3 &to)
{
    ax::Matrix m = ax::Matrix::Identity();
    for (int i = 0; i < 3; ++i)
        m.m[i][3] = to[i] - from[i];
    TransformBy(m);
}

void Entity::TransformBy(const ax::Matrix &matrix)
{
    Changing();
    ApplyTransform(matrix);
}

// Needs only an entity that is not erased, so one on a locked layer can be copied too. The copy
// gets a handle of its own and goes to the end of the same block.
std::shared_ptr<Entity> Entity::Copy()
{
    CheckUsable();
    auto copy = CloneGeometry();
    copy->layer_ = layer_;
    copy->color_ = color_;
    copy->linetype_ = linetype_;
    copy->xdata_ = xdata_;
    // Append rather than Add, since Add would overwrite the copied layer, colour and linetype with
    // the defaults for new entities.
    owner_->Append(copy, RequireDoc().NewHandle());
    return copy;
}

// For entities derived from this one: they take its layer, colour and linetype but, unlike a copy,
// not its extended data.
void Entity::AddPiece(const std::shared_ptr<Entity> &piece) const
{
    piece->layer_ = layer_;
    piece->color_ = color_;
    piece->linetype_ = linetype_;
    owner_->Append(piece, RequireDoc().NewHandle());
}

// The checked way to erase. Erase itself tests neither the lock nor the erased flag, which lets
// the undo step of a creation use it directly.
void Entity::Delete()
{
    CheckWritable();
    Erase();
}

void Entity::Erase()
{
    // The index is kept so that undoing restores the entity's place in the block's order, not just
    // its presence.
    const qsizetype index = owner_->Remove(this);
    erased_ = true;
    Document &doc = RequireDoc();
    doc.UnregisterEntity(handle_);
    // When ForgetNew answers true, no restoring step is recorded. Otherwise the step holds a
    // shared pointer, which keeps the entity alive although its block has let go of it.
    if (!doc.Changes().ForgetNew(this))
        doc.Changes().Record(nullptr, [this, index] {
            return [self = SharedAs<Entity>(this), index] { self->PutBack(index); };
        });
}

// Erasing leaves owner_ and handle_ as they were, so the entity returns to the same block under
// the same handle; Insert registers it again.
void Entity::PutBack(qsizetype index)
{
    owner_->Insert(index, SharedAs<Entity>(this));
    erased_ = false;
}

void Entity::SaveCommon(QJsonObject &json) const
{
    json.insert(QStringLiteral("layer"), layer_);
    json.insert(QStringLiteral("color"), color_);
    json.insert(QStringLiteral("linetype"), linetype_);
    // The sections are written as one flat list. Their 1001 entries are enough for LoadCommon to
    // separate them again.
    if (!xdata_.isEmpty())
        json.insert(QStringLiteral("xdata"), DataToJson(AllXData()));
}

// Fills the fields directly, without a writable check or a change log entry. Missing fields fall
// back to layer 0 and to ByLayer for colour and linetype.
void Entity::LoadCommon(const QJsonObject &json)
{
    layer_ = json.value(QStringLiteral("layer")).toString(QStringLiteral("0"));
    color_ = ColorFromJson(json.value(QStringLiteral("color")), QStringLiteral("color"), 0, 256, kColorByLayer);
    linetype_ = json.value(QStringLiteral("linetype")).toString(QStringLiteral("ByLayer"));
    xdata_.clear();
    XDataList all;
    try {
        all = DataFromJson(json.value(QStringLiteral("xdata")).toArray(), ExtendedDataKind);
    } catch (const ax::AutomationError &e) {
        // The prefix tells the reader of the error which field of the entity was damaged.
        throw ax::AutomationError(QStringLiteral("xdata: ") + e.Text());
    }
    // Entries ahead of the first 1001 belong to no application and are dropped, which keeps the
    // rule that a section starts with its name.
    for (const XDatum &d : all) {
        if (d.code == 1001)
            xdata_.append(XDataList{d});
        else if (!xdata_.isEmpty())
            xdata_.last().append(d);
    }
}

bool Entity::InvokeMember(CallKind kind, const QString &member, QVariantList &args, QVariant &result)
{
    // The concrete class is asked first, so it can add members or answer one of the common names
    // below in its own way.
    if (InvokeOwn(kind, member, args, result))
        return true;
    static const auto table = ax::Members<Entity>()
        .Get("Handle", [](Entity &self) { return QVariant(self.handle_); })
        .Get("EntityType", [](Entity &self) { return QVariant(self.EntityType()); })
        .Get("EntityName", [](Entity &self) { return QVariant(self.ObjectName()); })
        .Get("ObjectName", [](Entity &self) { return QVariant(self.ObjectName()); })
        .Get("Layer", [](Entity &self) { return QVariant(self.layer_); })
        .Put("Layer", [](Entity &self, const QVariant &v) { self.SetLayer(ax::ToString(v)); })
        .Get("Color", [](Entity &self) { return QVariant(self.color_); })
        .Put("Color", [](Entity &self, const QVariant &v) { self.SetColor(ax::ToInt(v)); })
        .Get("Linetype", [](Entity &self) { return QVariant(self.linetype_); })
        .Put("Linetype", [](Entity &self, const QVariant &v) { self.SetLinetype(ax::ToString(v)); })
        .Method("Update", [](Entity &, QVariantList &a) {
            ax::RequireArgs(a, 0, 0);
            return QVariant();
        })
        .Method("Delete", [](Entity &self, QVariantList &a) {
            ax::RequireArgs(a, 0, 0);
            self.Delete();
            return QVariant();
        })
        .Method("Copy", [](Entity &self, QVariantList &a) {
            ax::RequireArgs(a, 0, 0);
            return ax::FromObject(self.Copy()->Ref());
        })
        .Method("Move", [](Entity &self, QVariantList &a) {
            ax::RequireArgs(a, 2, 2);
            self.Move(ax::ToPoint(a[0]), ax::ToPoint(a[1]));
            return QVariant();
        })
        .Method("TransformBy", [](Entity &self, QVariantList &a) {
            ax::RequireArgs(a, 1, 1);
            self.TransformBy(ax::ToMatrix(a[0]));
            return QVariant();
        })
        .Method("GetBoundingBox", [](Entity &self, QVariantList &a) {
            ax::RequireArgs(a, 2, 2);
            // The two corners are returned by overwriting the caller's arguments; the method
            // itself returns an empty value.
            const Box3 box = self.Bounds();
            a[0] = ax::FromPoint(box.min);
            a[1] = ax::FromPoint(box.max);
            return QVariant();
        })
        .Method("GetXData", [](Entity &self, QVariantList &a) {
            ax::RequireArgs(a, 3, 3);
            ToArrays(self.XData(ax::ToString(a[0])), a[1], a[2]);
            return QVariant();
        })
        .Method("SetXData", [](Entity &self, QVariantList &a) {
            ax::RequireArgs(a, 2, 2);
            // Checked before the arrays are converted, so that an erased entity or a locked layer
            // is reported ahead of malformed data.
            self.CheckWritable();
            self.SetXData(FromArrays(a[0], a[1], ExtendedDataKind));
            return QVariant();
        });
    return table.Invoke(*this, kind, member, args, result);
}

// --- Block ----------------------------------------------------------------------------------

void Block::Add(const std::shared_ptr<Entity> &entity)
{
    Document &doc = RequireDoc();
    entity->InitProperties(doc.ActiveLayer()->Name());
    Append(entity, doc.NewHandle());
}

// Expects the entity's layer, colour and linetype to be set already. Handles are stored in upper
// case, so 1a becomes 1A. Owner and handle are assigned before the entity is registered and
// logged. The undo step holds its own shared pointer, while the lambda around it only borrows the
// caller's.
void Block::Append(const std::shared_ptr<Entity> &entity, const QString &handle)
{
    entity->Attach(this, handle.toUpper());
    entities_.append(entity);
    Document &doc = RequireDoc();
    doc.RegisterEntity(entity);
    // A new entity needs no state kept: taking it back erases it.
    doc.Changes().RecordNew(entity.get(), [&entity] { return [entity] { entity->Erase(); }; });
}

// Compares by identity and returns the index the entity had, which Insert later takes to restore
// it, or -1 when it is not in this block.
qsizetype Block::Remove(Entity *entity)
{
    // From the end: what is removed is mostly what was just added (a command's temporary entities).
    for (qsizetype i = entities_.size() - 1; i >= 0; --i)
        if (entities_[i].get() == entity) {
            entities_.removeAt(i);
            return i;
        }
    return -1;
}

// The block may have become shorter since the index was noted, so it is clamped: index 5 in a list
// of 3 appends at the end. The handle is not changed and no change is logged.
void Block::Insert(qsizetype index, const std::shared_ptr<Entity> &entity)
{
    entities_.insert(std::clamp<qsizetype>(index, 0, entities_.size()), entity);
    RequireDoc().RegisterEntity(entity);
}

std::shared_ptr<Solid3D> Block::AddSolid(const Shape &solid)
{
    // The entity is fully built before Add is called. If its constructor throws, the block is
    // unchanged and no handle has been used; the other Add methods follow the same order.
    auto entity = std::make_shared<Solid3D>(&RequireDoc(), solid);
    Add(entity);
    return entity;
}

std::shared_ptr<Region> Block::AddRegion(const Shape &faces, const ax::Point3 &normal)
{
    auto entity = std::make_shared<Region>(&RequireDoc(), faces, normal);
    Add(entity);
    return entity;
}

std::shared_ptr<Line> Block::AddLine(const ax::Point3 &start, const ax::Point3 &end)
{
    auto entity = std::make_shared<Line>(&RequireDoc(), start, end);
    Add(entity);
    return entity;
}

std::shared_ptr<Entity> Block::AddCurve(const Shape &edge)
{
    // A straight edge becomes a Line entity instead of a Curve, which is why the return type is
    // the common base.
    if (edge.Curve() == CurveKind::Line)
        return AddLine(edge.StartPoint(), edge.EndPoint());
    auto entity = std::make_shared<Curve>(&RequireDoc(), edge);
    Add(entity);
    return entity;
}

std::shared_ptr<Text> Block::AddText(const QString &text, const ax::Point3 &insertion, double height)
{
    auto entity = std::make_shared<Text>(&RequireDoc(), text, insertion, height);
    Add(entity);
    return entity;
}

std::shared_ptr<MText> Block::AddMText(const ax::Point3 &insertion, double width, const QString &text)
{
    auto entity = std::make_shared<MText>(&RequireDoc(), insertion, width, text);
    Add(entity);
    return entity;
}

bool Block::InvokeMember(CallKind kind, const QString &member, QVariantList &args, QVariant &result)
{
    static const auto table = ax::Members<Block>()
        .Get("Name", [](Block &self) { return QVariant(self.Name()); })
        .Get("Count", [](Block &self) { return QVariant(self.Count()); })
        .Method("Item", [](Block &self, QVariantList &a) {
            ax::RequireArgs(a, 1, 1);
            const int i = ax::ToInt(a[0]);
            // Indexes start at 0 and follow the block's order, so erasing an entity moves all
            // later ones down by one.
            if (i < 0 || i >= self.entities_.size())
                throw ax::AutomationError(err::kInvalidIndex);
            return ax::FromObject(self.entities_[i]->Ref());
        })
        .Method("AddLine", [](Block &self, QVariantList &a) {
            ax::RequireArgs(a, 2, 2);
            return ax::FromObject(self.AddLine(ax::ToPoint(a[0]), ax::ToPoint(a[1]))->Ref());
        })
        .Method("Add3DFace", [](Block &self, QVariantList &a) {
            ax::RequireArgs(a, 4, 4);
            auto face = std::make_shared<Face3D>(
                &self.RequireDoc(),
                std::array<ax::Point3, 4>{ax::ToPoint(a[0]), ax::ToPoint(a[1]), ax::ToPoint(a[2]), ax::ToPoint(a[3])});
            self.Add(face);
            return ax::FromObject(face->Ref());
        })
        .Method("AddText", [](Block &self, QVariantList &a) {
            ax::RequireArgs(a, 3, 3);
            const double height = ax::ToDouble(a[2]);
            // The height is tested here only; AddText called from C++ takes the value as given.
            if (height <= 0)
                throw ax::AutomationError(err::kInvalidInput);
            return ax::FromObject(self.AddText(ax::ToString(a[0]), ax::ToPoint(a[1]), height)->Ref());
        })
        .Method("AddMText", [](Block &self, QVariantList &a) {
            ax::RequireArgs(a, 3, 3);
            return ax::FromObject(self.AddMText(ax::ToPoint(a[0]), ax::ToDouble(a[1]), ax::ToString(a[2]))->Ref());
        })
        // (vertex coordinates, out: index of the new leader line)
        .Method("AddMLeader", [](Block &self, QVariantList &a) {
            ax::RequireArgs(a, 1, 2);
            const ax::DoubleArray c = ax::ToDoubleArray(a[0]);
            // The coordinates come as one flat list of x, y, z. At least two vertices are needed,
            // hence 6 numbers: 9 give three vertices, while 3 or 7 are refused.
            if (c.size() < 6 || c.size() % 3 != 0)
                throw ax::AutomationError(err::kInvalidInput);
            QList<ax::Point3> vertices;
            for (qsizetype i = 0; i < c.size(); i += 3)
                vertices.append({c[i], c[i + 1], c[i + 2]});
            auto leader = std::make_shared<MLeader>(&self.RequireDoc(), vertices);
            self.Add(leader);
            // The second argument is optional and serves only as output. A new leader has a single
            // line, so its index is 0.
            if (a.size() > 1)
                a[1] = 0;
            return ax::FromObject(leader->Ref());
        })
        .Method("AddTable", [](Block &self, QVariantList &a) {
            ax::RequireArgs(a, 5, 5);
            const int rows = ax::ToInt(a[1]), columns = ax::ToInt(a[2]);
            const double rowHeight = ax::ToDouble(a[3]), columnWidth = ax::ToDouble(a[4]);
            if (rows < 1 || columns < 1 || rowHeight <= 0 || columnWidth <= 0)
                throw ax::AutomationError(err::kInvalidInput);
            auto table = std::make_shared<Table>(&self.RequireDoc(), ax::ToPoint(a[0]), rows, columns, rowHeight,
                                                 columnWidth);
            self.Add(table);
            return ax::FromObject(table->Ref());
        });
    return table.Invoke(*this, kind, member, args, result);
}

// --- SelectionSet ---------------------------------------------------------------------------

Application *SelectionSet::App() const
{
    // The set does not keep its document alive. Once the document is gone, the result is null and
    // callers must expect that.
    auto document = document_.lock();
    return document ? document->App() : nullptr;
}

bool SelectionSet::InvokeMember(CallKind kind, const QString &member, QVariantList &args, QVariant &result)
{
    static const auto table = ax::Members<SelectionSet>()
        .Get("Count", [](SelectionSet &self) { return QVariant(int(self.items_.size())); })
        .Method("Clear", [](SelectionSet &self, QVariantList &a) {
            ax::RequireArgs(a, 0, 0);
            self.items_.clear();
            // The document's pickfirst selection is emptied along with the set's own list. Without
            // a document only the list is cleared.
            if (auto document = self.document_.lock())
                document->SetPickfirst({});
            return QVariant();
        })
        .Method("Item", [](SelectionSet &self, QVariantList &a) {
            ax::RequireArgs(a, 1, 1);
            const int i = ax::ToInt(a[0]);
            if (i < 0 || i >= self.items_.size())
                throw ax::AutomationError(err::kInvalidIndex);
            return ax::FromObject(self.items_[i]->Ref());
        });
    return table.Invoke(*this, kind, member, args, result);
}

} // namespace acad
