/*
 * Implements the drawing entities: solids, regions, lines, curves, texts, leaders, faces and
 * tables. Each class holds its geometry and offers it in the same ways: transform it by a matrix,
 * clone it, write it to JSON and read it back, and answer automation calls by member name through
 * InvokeOwn. Reading replaces the state of an entity that was built with placeholder values, so a
 * loader must also reset what the JSON leaves out. Problems in stored data are raised as
 * exceptions, to which the drawing loader adds the entity's handle. Automation calls with bad
 * values raise AutomationError with a code.
 */
#include "platform/acad/entities.h"

#include "platform/acad/document.h"
#include "platform/acad/errors.h"
#include "platform/acad/vector3.h"

#include <QJsonArray>
#include <cmath>

namespace acad {

using ax::CallKind;

namespace {

QJsonArray PointToJson(const ax::Point3 &p)
{
    return QJsonArray{p[0], p[1], p[2]};
}

// Lenient by design of the JSON classes: an element that is absent or no number reads as 0. [1, 2]
// gives (1, 2, 0), and a value that is no array gives the origin.
ax::Point3 PointFromJson(const QJsonValue &v)
{
    const QJsonArray a = v.toArray();
    return {a.at(0).toDouble(), a.at(1).toDouble(), a.at(2).toDouble()};
}

QVariant PointResult(const ax::Point3 &p)
{
    return ax::FromPoint(p);
}

} // namespace

// Shared by solids, regions and curves, which all store their shape under the same key. It either
// returns a shape that can be measured or raises.
Shape ShapeFromJson(const QJsonObject &json)
{
    Shape shape;
    try {
        shape = Shape::FromBrep(json.value(QStringLiteral("brep")).toString());
    } catch (const std::runtime_error &) {
        // Replaces the reader's own message with one that makes sense next to an entity handle.
        throw std::runtime_error("brep is damaged or cut short");
    }
    // What cannot be measured would be left out of every list without a word.
    const QString unmeasurable = shape.Unmeasurable();
    if (!unmeasurable.isEmpty())
        throw std::runtime_error(QStringLiteral("brep: %1, which cannot be measured").arg(unmeasurable).toStdString());
    return shape;
}

// --- Solid3D --------------------------------------------------------------------------------

Solid3D::Solid3D(Document *document, const Shape &shape) : Entity(document)
{
    SetShape(shape);
    // -1 marks a face without a colour of its own, which then shows the colour of the entity.
    faceColors_.fill(-1, faces_.size());
}

// Keeps the three fields in step: faces_ is derived from shape_, and faceColors_ has one entry per
// face at the same index. Colours survive when the number of faces stays the same, as in a
// transform. A change from 6 to 7 faces resets all seven to -1, because the old indexes no longer
// tell which face is meant.
void Solid3D::SetShape(const Shape &shape)
{
    shape_ = shape;
    faces_ = shape.Faces();
    if (faceColors_.size() != faces_.size())
        faceColors_.fill(-1, faces_.size());
}

// The index must be valid, as it is not checked here. 0 counts as a colour of the face's own; only
// negative entries fall back to the entity.
int Solid3D::FaceColor(int index) const
{
    const int own = faceColors_.at(index);
    return own >= 0 ? own : Color();
}

// The checks stand before Changing(), so a refused index or colour is not announced as a change.
void Solid3D::SetFaceColor(int index, int color)
{
    CheckWritable();
    if (index < 0 || index >= faces_.size())
        throw ax::AutomationError(err::kInvalidIndex);
    if (!IsColorIndex(color))
        throw ax::AutomationError(err::kInvalidInput);
    Changing();
    faceColors_[index] = color;
}

// Returns one entry per face, in the order of faces_, so that ColorList can use the same index for
// position, colour and area. Several faces may share a position, for example the steps of a
// staircase that all face up.
QList<int> Solid3D::FacePositions() const
{
    QList<int> positions;
    for (const Shape &face : faces_) {
        const FaceInfo info = face.DescribeFace();
        int position = kOtherFaces;
        if (info.planar) {
            const auto &n = info.normal;
            // With a unit normal, a component above 1 - 1e-9 in size allows a tilt of about
            // 0.00004 radians from the axis. Its sign tells the low side from the high side. Faces
            // tilted further, and curved faces, keep kOtherFaces.
            if (std::abs(n[0]) > 1 - 1e-9)
                position = n[0] < 0 ? kLowX : kHighX;
            else if (std::abs(n[1]) > 1 - 1e-9)
                position = n[1] < 0 ? kLowY : kHighY;
            else if (std::abs(n[2]) > 1 - 1e-9)
                position = n[2] < 0 ? kLowZ : kHighZ;
        }
        positions.append(position);
    }
    return positions;
}

// Builds a text with one colour per position, each followed by a semicolon. A position without
// faces gives -1. Otherwise the largest face with its own colour decides, and if no face there has
// one, the entity's colour is used. The loop counts upwards, so the position constants must run
// without gaps from kLowX to kOtherFaces.
QString Solid3D::ColorList() const
{
    const QList<int> positions = FacePositions();
    QString list;
    for (int position = kLowX; position <= kOtherFaces; ++position) {
        bool any = false;
        int best = -1;
        double bestArea = -1;
        for (int i = 0; i < positions.size(); ++i) {
            if (positions[i] != position)
                continue;
            any = true;
            // Unpainted faces do not compete. With one face of area 40 unpainted and one of area
            // 10 in colour 3 on the same side, the entry is 3.
            if (faceColors_[i] < 0)
                continue;
            const double area = faces_[i].Area();
            // Starting from -1 lets even a face of area 0 take part. Of two equally large faces
            // the earlier one wins.
            if (area > bestArea) {
                bestArea = area;
                best = faceColors_[i];
            }
        }
        // The entry for other faces is dropped when there are none, so a box along the axes gives
        // no entry for them, while an empty side still gets its -1.
        if (!any && position == kOtherFaces)
            break;
        const int color = !any ? -1 : (best >= 0 ? best : Color());
        list += QString::number(color) + QLatin1Char(';');
    }
    return list;
}

// The cut becomes a new region in the owner of this solid, while the solid keeps its shape.
// SectionByPlane fills in the normal of the plane, which the region needs along with its faces.
std::shared_ptr<Region> Solid3D::SectionSolid(const ax::Point3 &p1, const ax::Point3 &p2, const ax::Point3 &p3)
{
    CheckUsable();
    ax::Point3 normal;
    const Shape faces = SectionByPlane(shape_, p1, p2, p3, normal);
    return Owner()->AddRegion(faces, normal);
}

void Solid3D::ApplyTransform(const ax::Matrix &matrix)
{
    // Goes through SetShape so that faces_ is rebuilt too; otherwise areas and normals would still
    // be those of the old faces.
    SetShape(shape_.Transformed(matrix));
}

std::shared_ptr<Entity> Solid3D::CloneGeometry() const
{
    auto copy = std::make_shared<Solid3D>(Doc(), shape_);
    // The constructor sets all entries to -1, so the colours are copied afterwards. The counts
    // agree, as both solids hold the same shape.
    copy->faceColors_ = faceColors_;
    return copy;
}

void Solid3D::SaveGeometry(QJsonObject &json) const
{
    json.insert(QStringLiteral("brep"), shape_.ToBrep());
    QJsonArray colors;
    for (int c : faceColors_)
        colors.append(c);
    json.insert(QStringLiteral("faceColors"), colors);
}

void Solid3D::LoadGeometry(const QJsonObject &json)
{
    SetShape(ShapeFromJson(json));
    // One colour per face, as saved: another count means the colours would go to other faces.
    const QJsonArray colors = json.value(QStringLiteral("faceColors")).toArray();
    // A file without the key is accepted and leaves all faces unpainted; an empty list for a solid
    // with faces is refused.
    if (json.contains(QStringLiteral("faceColors")) && colors.size() != faces_.size())
        throw std::runtime_error(QStringLiteral("faceColors has %1 entries for %2 faces")
                                     .arg(colors.size())
                                     .arg(faces_.size())
                                     .toStdString());
    // SetShape keeps old colours when the number of faces happens to match. This clears them, so
    // that a solid loaded without faceColors does not retain any.
    faceColors_.fill(-1, faces_.size());
    for (int i = 0; i < colors.size(); ++i)
        faceColors_[i] = ColorFromJson(colors[i], QStringLiteral("faceColors[%1]").arg(i), -1, 256, -1);
}

bool Solid3D::InvokeOwn(CallKind kind, const QString &member, QVariantList &args, QVariant &result)
{
    // The member table is built on the first call and shared by all solids; the lambdas capture
    // nothing and receive the object as self.
    static const auto table = ax::Members<Solid3D>()
        .Get("Volume", [](Solid3D &self) { return QVariant(self.Volume()); })
        .Method("SectionSolid", [](Solid3D &self, QVariantList &a) {
            // The two numbers are the least and the greatest count of arguments, so exactly three
            // points are required.
            ax::RequireArgs(a, 3, 3);
            return ax::FromObject(self.SectionSolid(ax::ToPoint(a[0]), ax::ToPoint(a[1]), ax::ToPoint(a[2]))->Ref());
        });
    return table.Invoke(*this, kind, member, args, result);
}

// --- Region ---------------------------------------------------------------------------------

QList<std::shared_ptr<Entity>> Region::Explode()
{
    // Breaks the region up by one level only. Several faces become one region each; a single face
    // becomes the lines and curves of its boundary. A region of two faces therefore has to be
    // exploded twice to reach its edges. One without faces gives an empty list.
    CheckUsable();
    QList<std::shared_ptr<Entity>> pieces;
    const QList<Shape> faces = RegionFaces(shape_);
    if (faces.size() > 1) {
        for (const Shape &face : faces)
            pieces.append(std::make_shared<Region>(Doc(), face, normal_));
    } else if (faces.size() == 1) {
        for (const Shape &edge : BoundaryEdges(faces.first())) {
            // Straight edges become Line entities, because Curve has no kind for them and would
            // present them as splines.
            if (edge.Curve() == CurveKind::Line)
                pieces.append(std::make_shared<Line>(Doc(), edge.StartPoint(), edge.EndPoint()));
            else
                pieces.append(std::make_shared<Curve>(Doc(), edge));
        }
    }
    // Pieces are added only after the whole list is built, so an edge that cannot be converted
    // leaves none of them behind.
    for (const auto &piece : pieces)
        AddPiece(piece);
    return pieces;
}

void Region::ApplyTransform(const ax::Matrix &matrix)
{
    shape_ = shape_.Transformed(matrix);
    // A normal is a direction and has to keep length 1. A matrix that scales by 2 would stretch it
    // to 2, which Normalized takes back.
    normal_ = Normalized(TransformVector(matrix, normal_));
}

std::shared_ptr<Entity> Region::CloneGeometry() const
{
    return std::make_shared<Region>(Doc(), shape_, normal_);
}

void Region::SaveGeometry(QJsonObject &json) const
{
    json.insert(QStringLiteral("brep"), shape_.ToBrep());
    json.insert(QStringLiteral("normal"), PointToJson(normal_));
}

void Region::LoadGeometry(const QJsonObject &json)
{
    shape_ = ShapeFromJson(json);
    normal_ = PointFromJson(json.value(QStringLiteral("normal")));
}

bool Region::InvokeOwn(CallKind kind, const QString &member, QVariantList &args, QVariant &result)
{
    static const auto table = ax::Members<Region>()
        .Get("Perimeter", [](Region &self) { return QVariant(self.Perimeter()); })
        .Get("Area", [](Region &self) { return QVariant(self.Area()); })
        .Get("Normal", [](Region &self) { return PointResult(self.normal_); })
        .Method("Explode", [](Region &self, QVariantList &a) {
            ax::RequireArgs(a, 0, 0);
            QVariantList pieces;
            for (const auto &piece : self.Explode())
                pieces.append(ax::FromObject(piece->Ref()));
            return QVariant(pieces);
        });
    return table.Invoke(*this, kind, member, args, result);
}

// --- Line -----------------------------------------------------------------------------------

double Line::Length() const
{
    // The qualifier is needed: inside the class, a plain Length would find this method, which
    // takes no argument, and hide the function of the namespace.
    return acad::Length(Minus(end_, start_));
}

Box3 Line::Bounds() const
{
    return BoxOf({start_, end_});
}

void Line::ApplyTransform(const ax::Matrix &matrix)
{
    start_ = TransformPoint(matrix, start_);
    end_ = TransformPoint(matrix, end_);
}

std::shared_ptr<Entity> Line::CloneGeometry() const
{
    return std::make_shared<Line>(Doc(), start_, end_);
}

void Line::SaveGeometry(QJsonObject &json) const
{
    json.insert(QStringLiteral("start"), PointToJson(start_));
    json.insert(QStringLiteral("end"), PointToJson(end_));
}

void Line::LoadGeometry(const QJsonObject &json)
{
    start_ = PointFromJson(json.value(QStringLiteral("start")));
    end_ = PointFromJson(json.value(QStringLiteral("end")));
}

bool Line::InvokeOwn(CallKind kind, const QString &member, QVariantList &args, QVariant &result)
{
    static const auto table = ax::Members<Line>()
        .Get("StartPoint", [](Line &self) { return PointResult(self.start_); })
        .Put("StartPoint", [](Line &self, const QVariant &v) {
            // Called while start_ still holds the old point, so that the change is announced
            // before the value is gone. EndPoint follows the same order.
            self.Changing();
            self.start_ = ax::ToPoint(v);
        })
        .Get("EndPoint", [](Line &self) { return PointResult(self.end_); })
        .Put("EndPoint", [](Line &self, const QVariant &v) {
            self.Changing();
            self.end_ = ax::ToPoint(v);
        })
        .Get("Length", [](Line &self) { return QVariant(self.Length()); });
    return table.Invoke(*this, kind, member, args, result);
}

// --- Curve ----------------------------------------------------------------------------------

Curve::Curve(Document *document, const Shape &edge) : Entity(document), edge_(edge), kind_(edge.Curve())
{
    if (kind_ == CurveKind::Line)
        kind_ = CurveKind::Spline; // straight edges are Line entities; this only guards
}

// These names are also the "kind" in a drawing file, and MakeEntity lists the same four. A name
// changed or added here must be changed there as well.
QString Curve::ClassName() const
{
    switch (kind_) {
    case CurveKind::Arc:
        return QStringLiteral("Arc");
    case CurveKind::Circle:
        return QStringLiteral("Circle");
    case CurveKind::Ellipse:
        return QStringLiteral("Ellipse");
    default:
        return QStringLiteral("Spline");
    }
}

// Has to pair the kinds in the same way as ClassName, so that number and name describe the same
// entity.
int Curve::EntityType() const
{
    switch (kind_) {
    case CurveKind::Arc:
        return kArc;
    case CurveKind::Circle:
        return kCircle;
    case CurveKind::Ellipse:
        return kEllipse;
    default:
        return kSpline;
    }
}

QString Curve::ObjectName() const
{
    // Joined with the class name, an arc reports "AcDbArc".
    return QStringLiteral("AcDb") + ClassName();
}

void Curve::ApplyTransform(const ax::Matrix &matrix)
{
    edge_ = edge_.Transformed(matrix);
}

std::shared_ptr<Entity> Curve::CloneGeometry() const
{
    return std::make_shared<Curve>(Doc(), edge_);
}

void Curve::SaveGeometry(QJsonObject &json) const
{
    json.insert(QStringLiteral("brep"), edge_.ToBrep());
}

void Curve::LoadGeometry(const QJsonObject &json)
{
    edge_ = ShapeFromJson(json);
    // The kind is derived from the edge and must be read again whenever a file replaces the edge,
    // or name and members would be those of the placeholder.
    kind_ = edge_.Curve();
}

// Written out by hand and not as a table, because the members depend on the kind of the curve.
// Arcs and circles offer centre, radius and normal; arcs add ArcLength and circles Circumference;
// all but circles have a start and an end point. Returning false means that the member is not
// handled here.
bool Curve::InvokeOwn(CallKind kind, const QString &member, QVariantList &args, QVariant &result)
{
    // The members below can only be read, so assignments are left unhandled.
    if (kind == CallKind::Put)
        return false;
    // Lower case on both sides makes the names match in whatever case the caller writes them.
    const QString m = member.toLower();
    const bool circular = kind_ == CurveKind::Arc || kind_ == CurveKind::Circle;
    if (circular && (m == QLatin1String("center") || m == QLatin1String("radius") || m == QLatin1String("normal"))) {
        ax::RequireArgs(args, 0, 0);
        ax::Point3 center, normal;
        double radius = 0;
        // Works out all three values at once, of which the requested one is returned.
        CircleOf(edge_, center, radius, normal);
        result = m == QLatin1String("center") ? PointResult(center)
                 : m == QLatin1String("radius") ? QVariant(radius)
                                                 : PointResult(normal);
        return true;
    }
    // ArcLength and Circumference both return Length(). They are kept apart by kind, so an arc
    // does not answer to Circumference.
    if (kind_ == CurveKind::Arc && m == QLatin1String("arclength")) {
        ax::RequireArgs(args, 0, 0);
        result = Length();
        return true;
    }
    if (kind_ == CurveKind::Circle && m == QLatin1String("circumference")) {
        ax::RequireArgs(args, 0, 0);
        result = Length();
        return true;
    }
    // A full circle is closed and has no ends to report, so these names stay unhandled for it.
    if (kind_ != CurveKind::Circle && (m == QLatin1String("startpoint") || m == QLatin1String("endpoint"))) {
        ax::RequireArgs(args, 0, 0);
        result = PointResult(m == QLatin1String("startpoint") ? edge_.StartPoint() : edge_.EndPoint());
        return true;
    }
    return false;
}

// --- Texts ----------------------------------------------------------------------------------

TextEntity::TextEntity(Document *document, const QString &text, const ax::Point3 &insertion, double height)
    : Entity(document), text_(text), insertion_(insertion), height_(height)
{
}

// Takes a rectangle in the text's own plane, u along the baseline and v upwards from the insertion
// point, and returns the box around its four corners in the world. With baseline (1, 0, 0), up (0,
// 1, 0) and insertion (10, 0, 0), u from 0 to 4 and v from 0 to 1 give a box from (10, 0, 0) to
// (14, 1, 0). For slanted text the box is larger than the text.
Box3 TextEntity::PlacedBox(double u0, double u1, double v0, double v1) const
{
    ax::Point3 baseline, up;
    TextAxes(normal_, rotation_, baseline, up);
    QList<ax::Point3> corners;
    for (double u : {u0, u1})
        for (double v : {v0, v1})
            corners.append(Plus(insertion_, Plus(Times(baseline, u), Times(up, v))));
    return BoxOf(corners);
}

void TextEntity::ApplyTransform(const ax::Matrix &matrix)
{
    insertion_ = TransformPoint(matrix, insertion_);
    normal_ = Normalized(TransformVector(matrix, normal_));
    // The height is a plain number and has no direction, so it takes the matrix's single scale
    // factor: with a factor of 2, a height of 2.5 becomes 5.
    height_ *= UniformScale(matrix);
}

// Lets the subclasses clone by building a copy with placeholders and then overwriting the shared
// fields. Fields of a subclass, such as the width of MText, are not covered.
void TextEntity::CopyTextTo(TextEntity &copy) const
{
    copy.text_ = text_;
    copy.insertion_ = insertion_;
    copy.height_ = height_;
    copy.normal_ = normal_;
    copy.rotation_ = rotation_;
}

void TextEntity::SaveGeometry(QJsonObject &json) const
{
    json.insert(QStringLiteral("text"), text_);
    json.insert(QStringLiteral("insertion"), PointToJson(insertion_));
    json.insert(QStringLiteral("height"), height_);
    json.insert(QStringLiteral("normal"), PointToJson(normal_));
    json.insert(QStringLiteral("rotation"), rotation_);
}

void TextEntity::LoadGeometry(const QJsonObject &json)
{
    text_ = json.value(QStringLiteral("text")).toString();
    insertion_ = PointFromJson(json.value(QStringLiteral("insertion")));
    // A file without a height keeps the one given at construction, which is 1 for a Text made by
    // MakeEntity.
    height_ = json.value(QStringLiteral("height")).toDouble(height_);
    normal_ = PointFromJson(json.value(QStringLiteral("normal")));
    rotation_ = json.value(QStringLiteral("rotation")).toDouble();
}

bool TextEntity::InvokeOwn(CallKind kind, const QString &member, QVariantList &args, QVariant &result)
{
    static const auto table = ax::Members<TextEntity>()
        .Get("TextString", [](TextEntity &self) { return QVariant(self.text_); })
        .Put("TextString", [](TextEntity &self, const QVariant &v) {
            self.Changing();
            self.text_ = ax::ToString(v);
        })
        .Get("InsertionPoint", [](TextEntity &self) { return PointResult(self.insertion_); })
        .Put("InsertionPoint", [](TextEntity &self, const QVariant &v) {
            self.Changing();
            self.insertion_ = ax::ToPoint(v);
        })
        .Get("Normal", [](TextEntity &self) { return PointResult(self.normal_); })
        .Put("Normal", [](TextEntity &self, const QVariant &v) {
            self.Changing();
            // Stored with length 1, so (0, 0, 5) becomes (0, 0, 1). A zero vector gives no plane
            // for the text and is refused.
            const ax::Point3 n = Normalized(ax::ToPoint(v));
            if (n == ax::Point3{0, 0, 0})
                throw ax::AutomationError(err::kInvalidInput);
            self.normal_ = n;
        })
        .Get("Rotation", [](TextEntity &self) { return QVariant(self.rotation_); })
        .Put("Rotation", [](TextEntity &self, const QVariant &v) {
            self.Changing();
            self.rotation_ = ax::ToDouble(v);
        })
        .Get("Height", [](TextEntity &self) { return QVariant(self.height_); })
        .Put("Height", [](TextEntity &self, const QVariant &v) {
            self.Changing();
            const double h = ax::ToDouble(v);
            // Bounds multiplies by the height, and a height of 0 would shrink the text to a point.
            if (h <= 0)
                throw ax::AutomationError(err::kInvalidInput);
            self.height_ = h;
        });
    return table.Invoke(*this, kind, member, args, result);
}

// "ABCD" at height 2.5 is taken as 0.8 * 2.5 * 4 = 8 wide and 2.5 high, starting at the insertion
// point.
Box3 Text::Bounds() const
{
    // Glyph shapes are not modelled: a text takes 0.8 of its height per character.
    return PlacedBox(0, 0.8 * Height() * TextString().size(), 0, Height());
}

std::shared_ptr<Entity> Text::CloneGeometry() const
{
    auto copy = std::make_shared<Text>(Doc(), QString(), ax::Point3{}, 1);
    CopyTextTo(*copy);
    return copy;
}

// For "AB\PCDEF" at height 2 without a width, the longest paragraph has 4 characters, so the box
// is 0.8 * 2 * 4 = 6.4 wide. Two lines reach 1.5 * 2 * 2 = 6 below the insertion point. An empty
// text still counts as one line. A given width does not wrap the lines here, so long paragraphs do
// not add to the height.
Box3 MText::Bounds() const
{
    // One line per paragraph ("\P"), 1.5 heights apart, from the insertion point down; the width
    // as given, else 0.8 of the height per character of the longest paragraph.
    const QStringList lines = TextString().split(QStringLiteral("\\P"));
    qsizetype longest = 0;
    for (const QString &l : lines)
        longest = std::max(longest, l.size());
    const double width = width_ > 0 ? width_ : 0.8 * Height() * longest;
    return PlacedBox(0, width, -1.5 * Height() * lines.size(), 0);
}

void MText::ApplyTransform(const ax::Matrix &matrix)
{
    TextEntity::ApplyTransform(matrix);
    // A width of 0 stays 0 under scaling, and so keeps its meaning of "take it from the text".
    width_ *= UniformScale(matrix);
}

std::shared_ptr<Entity> MText::CloneGeometry() const
{
    auto copy = std::make_shared<MText>(Doc(), ax::Point3{}, width_, QString());
    CopyTextTo(*copy);
    return copy;
}

void MText::SaveGeometry(QJsonObject &json) const
{
    TextEntity::SaveGeometry(json);
    json.insert(QStringLiteral("width"), width_);
}

void MText::LoadGeometry(const QJsonObject &json)
{
    TextEntity::LoadGeometry(json);
    // An absent width reads as 0, which makes Bounds measure the longest paragraph.
    width_ = json.value(QStringLiteral("width")).toDouble();
}

bool MText::InvokeOwn(CallKind kind, const QString &member, QVariantList &args, QVariant &result)
{
    static const auto table = ax::Members<MText>()
        .Get("Width", [](MText &self) { return QVariant(self.width_); })
        .Put("Width", [](MText &self, const QVariant &v) {
            self.Changing();
            self.width_ = ax::ToDouble(v);
        });
    // The own table is asked first, and the shared text members only when it does not know the
    // name.
    return table.Invoke(*this, kind, member, args, result) || TextEntity::InvokeOwn(kind, member, args, result);
}

// --- MLeader --------------------------------------------------------------------------------

Box3 MLeader::Bounds() const
{
    return BoxOf(vertices_);
}

// A leader without its own height follows the document, so a later change of the document's value
// shows in it at once. The constant serves leaders that belong to no document.
double MLeader::TextHeight() const
{
    if (textHeight_)
        return *textHeight_;
    return Doc() ? Doc()->MLeaderTextHeight() : Document::kDefaultMLeaderTextHeight;
}

void MLeader::ApplyTransform(const ax::Matrix &matrix)
{
    for (ax::Point3 &p : vertices_)
        p = TransformPoint(matrix, p);
    dogleg_ = Normalized(TransformVector(matrix, dogleg_));
    normal_ = Normalized(TransformVector(matrix, normal_));
    // Only a height of the leader's own is scaled. An inherited one belongs to the document and is
    // shared with other leaders.
    if (textHeight_)
        *textHeight_ *= UniformScale(matrix);
}

std::shared_ptr<Entity> MLeader::CloneGeometry() const
{
    auto copy = std::make_shared<MLeader>(Doc(), vertices_);
    copy->text_ = text_;
    copy->dogleg_ = dogleg_;
    copy->normal_ = normal_;
    // Copied as it is, set or not. Taking TextHeight() instead would tie the clone to today's
    // value of the document.
    copy->textHeight_ = textHeight_;
    return copy;
}

void MLeader::SaveGeometry(QJsonObject &json) const
{
    QJsonArray vertices;
    for (const ax::Point3 &p : vertices_)
        vertices.append(PointToJson(p));
    json.insert(QStringLiteral("vertices"), vertices);
    json.insert(QStringLiteral("text"), text_);
    json.insert(QStringLiteral("dogleg"), PointToJson(dogleg_));
    json.insert(QStringLiteral("normal"), PointToJson(normal_));
    // Leaving the key out is how a file says that the leader follows the document's height.
    if (textHeight_)
        json.insert(QStringLiteral("textHeight"), *textHeight_);
}

// Replaces every field, including those the file leaves out: the vertices are cleared before
// appending and the height is reset before the key is looked at.
void MLeader::LoadGeometry(const QJsonObject &json)
{
    vertices_.clear();
    for (const QJsonValue &v : json.value(QStringLiteral("vertices")).toArray())
        vertices_.append(PointFromJson(v));
    text_ = json.value(QStringLiteral("text")).toString();
    dogleg_ = PointFromJson(json.value(QStringLiteral("dogleg")));
    // Files from before leaders kept their plane lie in the world's XY plane.
    const QJsonValue normal = json.value(QStringLiteral("normal"));
    normal_ = normal.isUndefined() ? ax::Point3{0, 0, 1} : Normalized(PointFromJson(normal));
    // Refuses a normal that is stored but has no direction; one that is absent has already been
    // replaced by the Z axis.
    if (normal_ == ax::Point3{0, 0, 0})
        throw ax::AutomationError(err::kInvalidInput);
    const QJsonValue height = json.value(QStringLiteral("textHeight"));
    textHeight_.reset();
    if (!height.isUndefined()) {
        // A value that is no number is tested as -1, not as 0.
        if (!IsTextHeight(height.toDouble(-1)))
            throw ax::AutomationError(err::kInvalidInput);
        textHeight_ = height.toDouble();
    }
}

bool MLeader::InvokeOwn(CallKind kind, const QString &member, QVariantList &args, QVariant &result)
{
    static const auto table = ax::Members<MLeader>()
        .Get("TextString", [](MLeader &self) { return QVariant(self.text_); })
        .Put("TextString", [](MLeader &self, const QVariant &v) {
            self.Changing();
            self.text_ = ax::ToString(v);
        })
        // (leader index, direction)
        .Method("SetDoglegDirection", [](MLeader &self, QVariantList &a) {
            ax::RequireArgs(a, 2, 2);
            self.Changing();
            // A leader here has a single line, so 0 is the only valid index. The two getters below
            // check it in the same way.
            if (ax::ToInt(a[0]) != 0)
                throw ax::AutomationError(err::kInvalidIndex);
            const ax::Point3 d = Normalized(ax::ToPoint(a[1]));
            if (d == ax::Point3{0, 0, 0})
                throw ax::AutomationError(err::kInvalidInput);
            self.dogleg_ = d;
            return QVariant();
        })
        // (leader index): the leader's vertices, three coordinates each
        .Method("GetLeaderLineVertices", [](MLeader &self, QVariantList &a) {
            ax::RequireArgs(a, 1, 1);
            if (ax::ToInt(a[0]) != 0)
                throw ax::AutomationError(err::kInvalidIndex);
            // One flat list, in the order of the vertices: (0, 0, 0) and (5, 5, 0) give 0, 0, 0,
            // 5, 5, 0.
            ax::DoubleArray coordinates;
            for (const ax::Point3 &p : self.vertices_)
                coordinates << p[0] << p[1] << p[2];
            return QVariant::fromValue(coordinates);
        })
        .Get("TextHeight", [](MLeader &self) { return QVariant(self.TextHeight()); })
        .Put("TextHeight", [](MLeader &self, const QVariant &v) {
            self.CheckWritable();
            const double height = ax::ToDouble(v);
            if (!IsTextHeight(height))
                throw ax::AutomationError(err::kInvalidInput);
            self.textHeight_ = height;
        })
        .Method("GetDoglegDirection", [](MLeader &self, QVariantList &a) {
            ax::RequireArgs(a, 1, 1);
            if (ax::ToInt(a[0]) != 0)
                throw ax::AutomationError(err::kInvalidIndex);
            return PointResult(self.dogleg_);
        });
    return table.Invoke(*this, kind, member, args, result);
}

// --- Face3D ---------------------------------------------------------------------------------

Box3 Face3D::Bounds() const
{
    // All four corners count, as they need not lie in one plane.
    return BoxOf({corners_[0], corners_[1], corners_[2], corners_[3]});
}

void Face3D::ApplyTransform(const ax::Matrix &matrix)
{
    for (ax::Point3 &p : corners_)
        p = TransformPoint(matrix, p);
}

std::shared_ptr<Entity> Face3D::CloneGeometry() const
{
    return std::make_shared<Face3D>(Doc(), corners_);
}

void Face3D::SaveGeometry(QJsonObject &json) const
{
    QJsonArray corners;
    for (const ax::Point3 &p : corners_)
        corners.append(PointToJson(p));
    json.insert(QStringLiteral("corners"), corners);
}

void Face3D::LoadGeometry(const QJsonObject &json)
{
    const QJsonArray corners = json.value(QStringLiteral("corners")).toArray();
    // Always sets all four corners. One that the file lacks reads as the origin, because at()
    // beyond the end gives an undefined value.
    for (int i = 0; i < 4; ++i)
        corners_[i] = PointFromJson(corners.at(i));
}

bool Face3D::InvokeOwn(CallKind kind, const QString &member, QVariantList &args, QVariant &result)
{
    static const auto table = ax::Members<Face3D>()
        .Get("Coordinates", [](Face3D &self) {
            // Twelve numbers, x, y and z for each corner in turn.
            ax::DoubleArray c;
            for (const ax::Point3 &p : self.corners_)
                c << p[0] << p[1] << p[2];
            return QVariant::fromValue(c);
        });
    return table.Invoke(*this, kind, member, args, result);
}

// --- Table ----------------------------------------------------------------------------------

Table::Table(Document *document, const ax::Point3 &origin, int rows, int columns, double rowHeight, double columnWidth)
    : Entity(document),
      rowHeights_(rows, rowHeight),
      columnWidths_(columns, columnWidth),
      cells_(rows, QVector<Cell>(columns))
{
    // The fourth column of the matrix holds the translation, so this puts the table's top left
    // corner at the origin passed in.
    for (int i = 0; i < 3; ++i)
        placement_.m[i][3] = origin[i];
}

// Guards each access by indexes from outside. Setters that have only a row or only a column pass 0
// for the other.
void Table::CheckCell(int row, int column) const
{
    if (row < 0 || row >= Rows() || column < 0 || column >= Columns())
        throw ax::AutomationError(err::kInvalidIndex);
}

// An estimate of the memory held: 8 bytes for each height and width, and for each cell its own
// size plus 2 bytes per character. The text "AB" adds 4.
qsizetype Table::StateBytes() const
{
    qsizetype bytes = Entity::StateBytes() + 8 * (rowHeights_.size() + columnWidths_.size());
    for (const auto &row : cells_)
        for (const Cell &cell : row)
            bytes += qsizetype(sizeof(Cell)) + 2 * cell.text.size();
    return bytes;
}

QString Table::CellText(int row, int column) const
{
    CheckCell(row, column);
    return cells_[row][column].text;
}

int Table::CellAlignment(int row, int column) const
{
    CheckCell(row, column);
    return cells_[row][column].alignment;
}

// In its own plane the table starts at (0, 0) and grows to the right and downwards, hence the
// minus sign. Two rows of 10 and three columns of 20 span 0 to 60 and 0 to -20, before the
// placement moves those corners into the world.
Box3 Table::Bounds() const
{
    double width = 0, height = 0;
    for (double w : columnWidths_)
        width += w;
    for (double h : rowHeights_)
        height += h;
    QList<ax::Point3> corners;
    for (double u : {0.0, width})
        for (double v : {0.0, -height})
            corners.append(TransformPoint(placement_, {u, v, 0}));
    return BoxOf(corners);
}

void Table::ApplyTransform(const ax::Matrix &matrix)
{
    // The new matrix stands on the left, so it acts after the placement so far; the other order
    // would apply it in the table's own coordinates. Row heights and column widths stay unchanged,
    // and any scaling lives in the placement.
    placement_ = Multiply(matrix, placement_);
}

// Starts from a table of one cell and replaces its contents. Heights, widths and cells have to be
// copied together, since the cell grid must match the other two in size.
std::shared_ptr<Entity> Table::CloneGeometry() const
{
    auto copy = std::make_shared<Table>(Doc(), ax::Point3{0, 0, 0}, 1, 1, 1, 1);
    copy->rowHeights_ = rowHeights_;
    copy->columnWidths_ = columnWidths_;
    copy->cells_ = cells_;
    copy->titleSuppressed_ = titleSuppressed_;
    copy->headerSuppressed_ = headerSuppressed_;
    copy->placement_ = placement_;
    return copy;
}

void Table::SaveGeometry(QJsonObject &json) const
{
    QJsonArray heights, widths, rows, placement;
    for (double h : rowHeights_)
        heights.append(h);
    for (double w : columnWidths_)
        widths.append(w);
    for (const auto &row : cells_) {
        QJsonArray cells;
        // Each cell is a pair of text and alignment, which LoadGeometry reads by position.
        for (const Cell &c : row)
            cells.append(QJsonArray{c.text, c.alignment});
        rows.append(cells);
    }
    for (const auto &row : placement_.m)
        for (double v : row)
            placement.append(v);
    json.insert(QStringLiteral("rowHeights"), heights);
    json.insert(QStringLiteral("columnWidths"), widths);
    json.insert(QStringLiteral("cells"), rows);
    json.insert(QStringLiteral("titleSuppressed"), titleSuppressed_);
    json.insert(QStringLiteral("headerSuppressed"), headerSuppressed_);
    json.insert(QStringLiteral("placement"), placement);
}

// The lists of heights and widths decide the size of the grid, and the stored cells are fitted to
// it. They must therefore be read before the cells.
void Table::LoadGeometry(const QJsonObject &json)
{
    rowHeights_.clear();
    columnWidths_.clear();
    cells_.clear();
    for (const QJsonValue &h : json.value(QStringLiteral("rowHeights")).toArray())
        rowHeights_.append(h.toDouble());
    for (const QJsonValue &w : json.value(QStringLiteral("columnWidths")).toArray())
        columnWidths_.append(w.toDouble());
    for (const QJsonValue &r : json.value(QStringLiteral("cells")).toArray()) {
        QVector<Cell> row;
        for (const QJsonValue &c : r.toArray())
            row.append(Cell{c.toArray().at(0).toString(), c.toArray().at(1).toInt(1)});
        // With three widths, a stored row of two cells gains a blank third one, and a row of four
        // loses its last.
        row.resize(columnWidths_.size());
        cells_.append(row);
    }
    // Does the same for whole rows, so that every index accepted by CheckCell exists in cells_.
    cells_.resize(rowHeights_.size(), QVector<Cell>(columnWidths_.size()));
    titleSuppressed_ = json.value(QStringLiteral("titleSuppressed")).toBool();
    headerSuppressed_ = json.value(QStringLiteral("headerSuppressed")).toBool();
    const QJsonArray placement = json.value(QStringLiteral("placement")).toArray();
    // Same row by row order as in SaveGeometry. Index 7 is row 1, column 3, the offset in y.
    for (int i = 0; i < 16 && i < placement.size(); ++i)
        placement_.m[i / 4][i % 4] = placement[i].toDouble();
}

bool Table::InvokeOwn(CallKind kind, const QString &member, QVariantList &args, QVariant &result)
{
    static const auto table = ax::Members<Table>()
        .Get("Rows", [](Table &self) { return QVariant(self.Rows()); })
        .Get("Columns", [](Table &self) { return QVariant(self.Columns()); })
        .Get("TitleSuppressed", [](Table &self) { return QVariant(self.titleSuppressed_); })
        .Put("TitleSuppressed", [](Table &self, const QVariant &v) {
            self.Changing();
            self.titleSuppressed_ = ax::ToBool(v);
        })
        .Get("HeaderSuppressed", [](Table &self) { return QVariant(self.headerSuppressed_); })
        .Put("HeaderSuppressed", [](Table &self, const QVariant &v) {
            self.Changing();
            self.headerSuppressed_ = ax::ToBool(v);
        })
        // (first row, number of rows); a table keeps at least one row.
        .Method("DeleteRows", [](Table &self, QVariantList &a) {
            ax::RequireArgs(a, 2, 2);
            self.Changing();
            const int row = ax::ToInt(a[0]), count = ax::ToInt(a[1]);
            // In a table of 4 rows, row 3 with a count of 1 removes the last row, while a count of
            // 2 would end at 5 and is refused.
            if (row < 0 || count < 1 || row + count > self.Rows())
                throw ax::AutomationError(err::kInvalidIndex);
            // After the check above, this count is possible only from row 0 and would empty the
            // table.
            if (count == self.Rows())
                throw ax::AutomationError(err::kInvalidInput);
            // Heights and cells lose the same range, so that the rows after it keep their own
            // height and text.
            self.rowHeights_.remove(row, count);
            self.cells_.remove(row, count);
            return QVariant();
        })
        .Method("SetText", [](Table &self, QVariantList &a) {
            ax::RequireArgs(a, 3, 3);
            self.Changing();
            const int row = ax::ToInt(a[0]), column = ax::ToInt(a[1]);
            self.CheckCell(row, column);
            self.cells_[row][column].text = ax::ToString(a[2]);
            return QVariant();
        })
        .Method("GetText", [](Table &self, QVariantList &a) {
            ax::RequireArgs(a, 2, 2);
            return QVariant(self.CellText(ax::ToInt(a[0]), ax::ToInt(a[1])));
        })
        .Method("SetColumnWidth", [](Table &self, QVariantList &a) {
            ax::RequireArgs(a, 2, 2);
            self.Changing();
            const int column = ax::ToInt(a[0]);
            const double width = ax::ToDouble(a[1]);
            // Row 0 stands in for any row, as only the column matters here.
            self.CheckCell(0, column);
            if (width <= 0)
                throw ax::AutomationError(err::kInvalidInput);
            self.columnWidths_[column] = width;
            return QVariant();
        })
        .Method("SetRowHeight", [](Table &self, QVariantList &a) {
            ax::RequireArgs(a, 2, 2);
            self.Changing();
            const int row = ax::ToInt(a[0]);
            const double height = ax::ToDouble(a[1]);
            self.CheckCell(row, 0);
            if (height <= 0)
                throw ax::AutomationError(err::kInvalidInput);
            self.rowHeights_[row] = height;
            return QVariant();
        })
        // Alignment 1 (top left) .. 9 (bottom right).
        .Method("SetCellAlignment", [](Table &self, QVariantList &a) {
            ax::RequireArgs(a, 3, 3);
            self.Changing();
            const int row = ax::ToInt(a[0]), column = ax::ToInt(a[1]), alignment = ax::ToInt(a[2]);
            self.CheckCell(row, column);
            if (alignment < 1 || alignment > 9)
                throw ax::AutomationError(err::kInvalidInput);
            self.cells_[row][column].alignment = alignment;
            return QVariant();
        })
        .Method("GetCellAlignment", [](Table &self, QVariantList &a) {
            ax::RequireArgs(a, 2, 2);
            return QVariant(self.CellAlignment(ax::ToInt(a[0]), ax::ToInt(a[1])));
        });
    return table.Invoke(*this, kind, member, args, result);
}

} // namespace acad
