#pragma once
// The kinds of entities the stand-in draws: 3D solids with a colour per face, regions, lines,
// arcs and other curves, texts, multiline texts, multileaders, 3D faces and tables.
#include "platform/acad/entity.h"

#include <QStringList>
#include <QVector>
#include <optional>

namespace acad {

// Positions of the face colour list: the sides of a solid lying along the world axes.
enum FacePosition { kLowX = 0, kHighY = 1, kHighX = 2, kLowY = 3, kLowZ = 4, kHighZ = 5, kOtherFaces = 6 };

// The shape kept in an entity's "brep" field; raises, naming the field, on text that is damaged
// or cut short and on geometry that cannot be measured (Shape::Unmeasurable).
Shape ShapeFromJson(const QJsonObject &json);

class Solid3D : public Entity {
public:
    Solid3D(Document *document, const Shape &shape);
    QString ClassName() const override { return QStringLiteral("3DSolid"); }
    int EntityType() const override { return kSolid3D; }
    QString ObjectName() const override { return QStringLiteral("AcDb3dSolid"); }

    const Shape &Geometry() const { return shape_; }
    int FaceCount() const { return int(faces_.size()); }
    const Shape &Face(int index) const { return faces_.at(index); }
    FaceInfo DescribeFace(int index) const { return faces_.at(index).DescribeFace(); }
    // The face's own colour, -1 when it has none (it then shows the entity's colour).
    int FaceOwnColor(int index) const { return faceColors_.at(index); }
    int FaceColor(int index) const;
    // Raises "On locked layer" like every change.
    void SetFaceColor(int index, int color);

    // The position of every face in the colour list: the side of an axis-parallel planar face
    // (by its outward normal), kOtherFaces for curved and slanted faces.
    QList<int> FacePositions() const;
    // The colour list: one colour per position 0..5 ("-1" where no face lies), then position 6
    // when the solid has such faces, each followed by ";". Per position the largest face with
    // its own colour decides, else the entity's colour.
    QString ColorList() const;

    double Volume() const { return shape_.Volume(); }
    // The section through three world points, added to the solid's space as a new region.
    std::shared_ptr<Region> SectionSolid(const ax::Point3 &p1, const ax::Point3 &p2, const ax::Point3 &p3);

    Box3 Bounds() const override { return shape_.Bounds(); }
    void SaveGeometry(QJsonObject &json) const override;
    void LoadGeometry(const QJsonObject &json) override;

protected:
    bool InvokeOwn(ax::CallKind kind, const QString &member, QVariantList &args, QVariant &result) override;
    void ApplyTransform(const ax::Matrix &matrix) override;
    std::shared_ptr<Entity> CloneGeometry() const override;
    std::function<void()> KeepState() override { return KeepStateOf(*this); }

private:
    void SetShape(const Shape &shape);
    Shape shape_;
    QList<Shape> faces_;
    QVector<int> faceColors_;
};

class Region : public Entity {
public:
    Region(Document *document, const Shape &faces, const ax::Point3 &normal)
        : Entity(document), shape_(faces), normal_(normal) {}
    QString ClassName() const override { return QStringLiteral("Region"); }
    int EntityType() const override { return kRegion; }
    QString ObjectName() const override { return QStringLiteral("AcDbRegion"); }

    const Shape &Geometry() const { return shape_; }
    ax::Point3 Normal() const { return normal_; }
    double Perimeter() const { return shape_.Length(); }
    double Area() const { return shape_.Area(); }
    // Pieces added to the region's space: one region per face when it has several, else the
    // curves around its one face. The region itself stays.
    QList<std::shared_ptr<Entity>> Explode();

    Box3 Bounds() const override { return shape_.Bounds(); }
    void SaveGeometry(QJsonObject &json) const override;
    void LoadGeometry(const QJsonObject &json) override;

protected:
    bool InvokeOwn(ax::CallKind kind, const QString &member, QVariantList &args, QVariant &result) override;
    void ApplyTransform(const ax::Matrix &matrix) override;
    std::shared_ptr<Entity> CloneGeometry() const override;
    std::function<void()> KeepState() override { return KeepStateOf(*this); }

private:
    Shape shape_;
    ax::Point3 normal_;
};

// A straight line. It has no Normal member (the program must not rely on one).
class Line : public Entity {
public:
    Line(Document *document, const ax::Point3 &start, const ax::Point3 &end) : Entity(document), start_(start), end_(end) {}
    QString ClassName() const override { return QStringLiteral("Line"); }
    int EntityType() const override { return kLine; }
    QString ObjectName() const override { return QStringLiteral("AcDbLine"); }

    ax::Point3 StartPoint() const { return start_; }
    ax::Point3 EndPoint() const { return end_; }
    double Length() const;

    Box3 Bounds() const override;
    void SaveGeometry(QJsonObject &json) const override;
    void LoadGeometry(const QJsonObject &json) override;

protected:
    bool InvokeOwn(ax::CallKind kind, const QString &member, QVariantList &args, QVariant &result) override;
    void ApplyTransform(const ax::Matrix &matrix) override;
    std::shared_ptr<Entity> CloneGeometry() const override;
    std::function<void()> KeepState() override { return KeepStateOf(*this); }

private:
    ax::Point3 start_, end_;
};

// An arc, circle, ellipse or spline: the exact edge.
class Curve : public Entity {
public:
    Curve(Document *document, const Shape &edge);
    QString ClassName() const override;
    int EntityType() const override;
    QString ObjectName() const override;

    CurveKind Kind() const { return kind_; }
    const Shape &Geometry() const { return edge_; }
    double Length() const { return edge_.Length(); }

    Box3 Bounds() const override { return edge_.Bounds(); }
    void SaveGeometry(QJsonObject &json) const override;
    void LoadGeometry(const QJsonObject &json) override;

protected:
    bool InvokeOwn(ax::CallKind kind, const QString &member, QVariantList &args, QVariant &result) override;
    void ApplyTransform(const ax::Matrix &matrix) override;
    std::shared_ptr<Entity> CloneGeometry() const override;
    std::function<void()> KeepState() override { return KeepStateOf(*this); }

private:
    Shape edge_;
    CurveKind kind_;
};

// What texts and multiline texts share: the string placed in a plane (insertion point, normal,
// rotation about the normal, height), its members and its file form.
class TextEntity : public Entity {
public:
    QString TextString() const { return text_; }
    ax::Point3 InsertionPoint() const { return insertion_; }
    ax::Point3 Normal() const { return normal_; }
    double Rotation() const { return rotation_; }
    double Height() const { return height_; }
    void SetHeight(double height) { height_ = height; }

    void SaveGeometry(QJsonObject &json) const override;
    void LoadGeometry(const QJsonObject &json) override;

protected:
    TextEntity(Document *document, const QString &text, const ax::Point3 &insertion, double height);
    // The box of a rectangle in the text's plane: u along the baseline, v upwards, both from the
    // insertion point.
    Box3 PlacedBox(double u0, double u1, double v0, double v1) const;
    void CopyTextTo(TextEntity &copy) const;
    bool InvokeOwn(ax::CallKind kind, const QString &member, QVariantList &args, QVariant &result) override;
    void ApplyTransform(const ax::Matrix &matrix) override;
    qsizetype StateBytes() const override { return Entity::StateBytes() + 2 * text_.size(); }

private:
    QString text_;
    ax::Point3 insertion_;
    double height_;
    ax::Point3 normal_{0, 0, 1};
    double rotation_ = 0;
};

class Text : public TextEntity {
public:
    Text(Document *document, const QString &text, const ax::Point3 &insertion, double height)
        : TextEntity(document, text, insertion, height) {}
    QString ClassName() const override { return QStringLiteral("Text"); }
    int EntityType() const override { return kText; }
    QString ObjectName() const override { return QStringLiteral("AcDbText"); }

    Box3 Bounds() const override;

protected:
    std::shared_ptr<Entity> CloneGeometry() const override;
    std::function<void()> KeepState() override { return KeepStateOf(*this); }
};

class MText : public TextEntity {
public:
    MText(Document *document, const ax::Point3 &insertion, double width, const QString &text)
        : TextEntity(document, text, insertion, 2.5), width_(width) {}
    QString ClassName() const override { return QStringLiteral("MText"); }
    int EntityType() const override { return kMText; }
    QString ObjectName() const override { return QStringLiteral("AcDbMText"); }

    double Width() const { return width_; }

    Box3 Bounds() const override;
    void SaveGeometry(QJsonObject &json) const override;
    void LoadGeometry(const QJsonObject &json) override;

protected:
    bool InvokeOwn(ax::CallKind kind, const QString &member, QVariantList &args, QVariant &result) override;
    void ApplyTransform(const ax::Matrix &matrix) override;
    std::shared_ptr<Entity> CloneGeometry() const override;
    std::function<void()> KeepState() override { return KeepStateOf(*this); }

private:
    double width_;
};

class MLeader : public Entity {
public:
    MLeader(Document *document, const QList<ax::Point3> &vertices) : Entity(document), vertices_(vertices) {}
    QString ClassName() const override { return QStringLiteral("MLeader"); }
    int EntityType() const override { return kMLeader; }
    QString ObjectName() const override { return QStringLiteral("AcDbMLeader"); }

    const QList<ax::Point3> &Vertices() const { return vertices_; }
    QString TextString() const { return text_; }
    ax::Point3 DoglegDirection() const { return dogleg_; }
    // The plane the leader and its text lie in, as its normal.
    ax::Point3 Normal() const { return normal_; }
    // Its own text height, else the height of the drawing's multileader style.
    double TextHeight() const;

    Box3 Bounds() const override;
    void SaveGeometry(QJsonObject &json) const override;
    void LoadGeometry(const QJsonObject &json) override;

protected:
    bool InvokeOwn(ax::CallKind kind, const QString &member, QVariantList &args, QVariant &result) override;
    void ApplyTransform(const ax::Matrix &matrix) override;
    std::shared_ptr<Entity> CloneGeometry() const override;
    std::function<void()> KeepState() override { return KeepStateOf(*this); }
    qsizetype StateBytes() const override
    {
        return Entity::StateBytes() + 2 * text_.size() + qsizetype(sizeof(ax::Point3)) * vertices_.size();
    }

private:
    QList<ax::Point3> vertices_;
    QString text_;
    ax::Point3 dogleg_{1, 0, 0};
    ax::Point3 normal_{0, 0, 1};
    std::optional<double> textHeight_;
};

class Face3D : public Entity {
public:
    Face3D(Document *document, const std::array<ax::Point3, 4> &corners) : Entity(document), corners_(corners) {}
    QString ClassName() const override { return QStringLiteral("3DFace"); }
    int EntityType() const override { return kFace3D; }
    QString ObjectName() const override { return QStringLiteral("AcDbFace"); }

    const std::array<ax::Point3, 4> &Corners() const { return corners_; }

    Box3 Bounds() const override;
    void SaveGeometry(QJsonObject &json) const override;
    void LoadGeometry(const QJsonObject &json) override;

protected:
    bool InvokeOwn(ax::CallKind kind, const QString &member, QVariantList &args, QVariant &result) override;
    void ApplyTransform(const ax::Matrix &matrix) override;
    std::shared_ptr<Entity> CloneGeometry() const override;
    std::function<void()> KeepState() override { return KeepStateOf(*this); }

private:
    std::array<ax::Point3, 4> corners_;
};

// A table drawn in its own plane: the placement matrix maps the table's flat layout (origin at
// the top left corner, rows growing downwards) into the world.
class Table : public Entity {
public:
    Table(Document *document, const ax::Point3 &origin, int rows, int columns, double rowHeight, double columnWidth);
    QString ClassName() const override { return QStringLiteral("Table"); }
    int EntityType() const override { return kTable; }
    QString ObjectName() const override { return QStringLiteral("AcDbTable"); }

    int Rows() const { return int(rowHeights_.size()); }
    int Columns() const { return int(columnWidths_.size()); }
    QString CellText(int row, int column) const;
    int CellAlignment(int row, int column) const;
    double RowHeight(int row) const { return rowHeights_.at(row); }
    double ColumnWidth(int column) const { return columnWidths_.at(column); }
    bool TitleSuppressed() const { return titleSuppressed_; }
    bool HeaderSuppressed() const { return headerSuppressed_; }
    const ax::Matrix &Placement() const { return placement_; }

    Box3 Bounds() const override;
    void SaveGeometry(QJsonObject &json) const override;
    void LoadGeometry(const QJsonObject &json) override;

protected:
    bool InvokeOwn(ax::CallKind kind, const QString &member, QVariantList &args, QVariant &result) override;
    void ApplyTransform(const ax::Matrix &matrix) override;
    std::shared_ptr<Entity> CloneGeometry() const override;
    std::function<void()> KeepState() override { return KeepStateOf(*this); }
    qsizetype StateBytes() const override;

private:
    struct Cell {
        QString text;
        int alignment = 1;
    };
    void CheckCell(int row, int column) const;
    QVector<double> rowHeights_, columnWidths_;
    QVector<QVector<Cell>> cells_;
    bool titleSuppressed_ = false, headerSuppressed_ = false;
    ax::Matrix placement_ = ax::Matrix::Identity();
};

} // namespace acad
