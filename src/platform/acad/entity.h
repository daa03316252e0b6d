#pragma once
// Entities of a drawing and the spaces (blocks) that hold them.
#include "platform/acad/layers.h"
#include "platform/acad/shape.h"
#include "platform/acad/xdata.h"

#include <QJsonObject>
#include <QList>
#include <functional>
#include <memory>

namespace acad {

class Block;

// Entity type numbers as the drawing program reports them.
enum EntityKind {
    kFace3D = 1,
    kSolid3D = 3,
    kArc = 4,
    kCircle = 8,
    kEllipse = 16,
    kLine = 19,
    kMText = 21,
    kRegion = 28,
    kSpline = 31,
    kText = 32,
    kTable = 43,
    kMLeader = 47,
};

inline constexpr int kColorByBlock = 0;
inline constexpr int kColorByLayer = 256;

// A colour kept in a drawing file: `fallback` when absent, else a whole number from `low` to
// `high`; anything else raises std::runtime_error naming the field and what it holds.
int ColorFromJson(const QJsonValue &value, const QString &field, int low, int high, int fallback);

class Entity : public DocumentObject {
public:
    explicit Entity(Document *document) : DocumentObject(document) {}

    virtual int EntityType() const = 0;
    // The drawing database's class name ("AcDb3dSolid", ...).
    virtual QString ObjectName() const = 0;

    QString Handle() const { return handle_; }
    Block *Owner() const { return owner_; }
    bool IsErased() const { return erased_; }

    QString LayerName() const { return layer_; }
    int Color() const { return color_; }
    QString Linetype() const { return linetype_; }
    // Changes: each raises "On locked layer" when the entity's layer is locked.
    void SetLayer(const QString &name);
    void SetColor(int color);
    void SetLinetype(const QString &name);

    // Extended data of one application ((1001, name) first); empty when it has none.
    XDataList XData(const QString &appName) const;
    // All applications' data, in the order they were written.
    XDataList AllXData() const;
    // Writes the lists of the applications named by the 1001 entries, replacing their old data.
    void SetXData(const XDataList &data);

    virtual Box3 Bounds() const = 0;
    void Move(const ax::Point3 &from, const ax::Point3 &to);
    void TransformBy(const ax::Matrix &matrix);
    // A copy in the same space, with a new handle; layer, colour, line type, extended data and
    // the kind's own properties (face colours) kept.
    std::shared_ptr<Entity> Copy();
    void Delete();

    // Raises "On locked layer" when the layer is locked, "Object was erased" when erased.
    void CheckWritable() const;
    // Before a change: CheckWritable, then the entity's state is kept for undo.
    void Changing();
    // Adds an entity made from this one (a piece of an explode) to this entity's space, with
    // this entity's layer, colour and line type and a new handle.
    void AddPiece(const std::shared_ptr<Entity> &piece) const;

    // Drawing files: the kind's own properties.
    virtual void SaveGeometry(QJsonObject &json) const = 0;
    virtual void LoadGeometry(const QJsonObject &json) = 0;
    void SaveCommon(QJsonObject &json) const;
    void LoadCommon(const QJsonObject &json);

    // Used by Block when adding or loading the entity.
    void Attach(Block *owner, const QString &handle);
    void InitProperties(const QString &layer);

protected:
    bool InvokeMember(ax::CallKind kind, const QString &member, QVariantList &args, QVariant &result) override;
    void CheckUsable() const override;
    // The kind's own members, tried before the common ones.
    virtual bool InvokeOwn(ax::CallKind kind, const QString &member, QVariantList &args, QVariant &result) = 0;
    // Applies a (checked) transformation to the geometry.
    virtual void ApplyTransform(const ax::Matrix &matrix) = 0;
    // A new entity of the same kind with the same geometry, not yet in a block.
    virtual std::shared_ptr<Entity> CloneGeometry() const = 0;
    // Undo: puts the whole entity back as it is now (KeepStateOf).
    virtual std::function<void()> KeepState() = 0;
    // What that kept state holds of texts and data (shapes are shared and not counted).
    virtual qsizetype StateBytes() const;

private:
    friend class Block; // takes back an entity it added
    // Out of its space and no longer found by its handle; undo puts it back at its place.
    void Erase();
    void PutBack(qsizetype index);

    QString handle_;
    Block *owner_ = nullptr;
    bool erased_ = false;
    QString layer_ = QStringLiteral("0");
    int color_ = kColorByLayer;
    QString linetype_ = QStringLiteral("ByLayer");
    QList<XDataList> xdata_; // one list per application, each starting with (1001, name)
};

class Solid3D;
class Region;
class Line;
class Text;
class MText;

// Model space or paper space: entities in index order; new ones are appended.
class Block : public DocumentObject {
public:
    Block(Document *document, bool modelSpace) : DocumentObject(document), modelSpace_(modelSpace) {}
    QString ClassName() const override { return modelSpace_ ? QStringLiteral("ModelSpace") : QStringLiteral("PaperSpace"); }
    QString Name() const { return modelSpace_ ? QStringLiteral("*Model_Space") : QStringLiteral("*Paper_Space"); }

    const QList<std::shared_ptr<Entity>> &Entities() const { return entities_; }
    int Count() const { return int(entities_.size()); }

    // Appends a new entity: new handle, on the current layer with colour and line type by layer.
    void Add(const std::shared_ptr<Entity> &entity);
    // Appends an entity whose properties are set (copies, entities read from a file).
    void Append(const std::shared_ptr<Entity> &entity, const QString &handle);
    // The place the entity had, -1 when it was not there.
    qsizetype Remove(Entity *entity);
    void Insert(qsizetype index, const std::shared_ptr<Entity> &entity);

    std::shared_ptr<Solid3D> AddSolid(const Shape &solid);
    // A region of planar faces lying in one plane with the given normal.
    std::shared_ptr<Region> AddRegion(const Shape &faces, const ax::Point3 &normal);
    std::shared_ptr<Line> AddLine(const ax::Point3 &start, const ax::Point3 &end);
    // A line, arc, circle, ellipse or spline entity for an edge.
    std::shared_ptr<Entity> AddCurve(const Shape &edge);
    std::shared_ptr<Text> AddText(const QString &text, const ax::Point3 &insertion, double height);
    std::shared_ptr<MText> AddMText(const ax::Point3 &insertion, double width, const QString &text);

protected:
    bool InvokeMember(ax::CallKind kind, const QString &member, QVariantList &args, QVariant &result) override;

private:
    bool modelSpace_;
    QList<std::shared_ptr<Entity>> entities_;
};

// A fixed list of entities (the pick-first selection); the caller may keep it longer than the
// drawing lives. Clear empties it, and the drawing's pick-first set with it.
class SelectionSet : public AcadObject {
public:
    SelectionSet(const std::shared_ptr<Document> &document, QList<std::shared_ptr<Entity>> items)
        : document_(document), items_(std::move(items)) {}
    QString ClassName() const override { return QStringLiteral("SelectionSet"); }
    Application *App() const override;
    const QList<std::shared_ptr<Entity>> &Items() const { return items_; }

protected:
    bool InvokeMember(ax::CallKind kind, const QString &member, QVariantList &args, QVariant &result) override;

private:
    std::weak_ptr<Document> document_;
    QList<std::shared_ptr<Entity>> items_;
};

} // namespace acad
