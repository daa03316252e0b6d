/*
 * Measures, moves, takes apart and cuts exact shapes with OpenCASCADE, and turns them into BREP
 * text and back. Methods read the shape held in the shared Impl and hand a new shape out through
 * Wrap, so a Shape and its copies keep their geometry; only the cached box is filled in later, on
 * the first Bounds(). Faces(), Edges(), FaceCount() and Length() all number sub-shapes through
 * SubShapes. Some methods turn a failure into an AutomationError themselves, but others let a
 * Standard_Failure out, so callers need GeometryBoundary around them.
 */
#include "platform/acad/occt.h"

#include "platform/acad/errors.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Common.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepGProp.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Builder.hxx>
#include <BRep_CurveRepresentation.hxx>
#include <BRep_GCurve.hxx>
#include <BRep_TEdge.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GProp_GProps.hxx>
#include <Geom2d_Line.hxx>
#include <GeomTools_Curve2dSet.hxx>
#include <GeomTools_CurveSet.hxx>
#include <GeomTools_SurfaceSet.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <Precision.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Pln.hxx>
#include <gp_Trsf.hxx>

#include <cmath>
#include <cstdlib>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace acad {

namespace {

// The map keeps a sub-shape once per geometry and placement, whatever its orientation, and numbers
// it from 1 in the order it is met. A box gives 12 edges, although walking its six faces meets 24.
// A null shape gives an empty map.
TopTools_IndexedMapOfShape SubShapes(const TopoDS_Shape &shape, TopAbs_ShapeEnum kind)
{
    TopTools_IndexedMapOfShape map;
    if (!shape.IsNull())
        TopExp::MapShapes(shape, kind, map);
    return map;
}

[[noreturn]] void NotSimilarity()
{
    throw ax::AutomationError(err::kNotSimilarity);
}

// Looks at the numbers of a shape's parts and keeps the first that cannot be measured.
class MeasureCheck {
public:
    const QString &Found() const { return found_; }

    void Placement(const TopLoc_Location &location)
    {
        const gp_Trsf &t = location.Transformation();
        // Value() already has the scale multiplied in; the factor is looked at by itself as well,
        // before the twelve numbers of the matrix.
        Number("placement", t.ScaleFactor());
        for (int row = 1; row <= 3; ++row)
            for (int column = 1; column <= 4; ++column)
                Number("placement", t.Value(row, column));
    }

    void Point(const gp_Pnt &p) { Numbers("point", {p.XYZ()}); }

    // Curves and surfaces of every kind through the numbers of their BREP text; lines and planes,
    // most of a panel, at once.
    void Curve(const Handle(Geom_Curve) &curve)
    {
        if (const auto line = Handle(Geom_Line)::DownCast(curve)) {
            Numbers("curve", {line->Position().Location().XYZ(), line->Position().Direction().XYZ()});
            return;
        }
        // The compact form writes bare numbers without labels, which is what the scan in Numbers
        // reads back.
        GeomTools_CurveSet::PrintCurve(curve, Text(), /*compact=*/true);
        Numbers("curve");
    }

    void Curve(const Handle(Geom2d_Curve) &curve)
    {
        if (const auto line = Handle(Geom2d_Line)::DownCast(curve)) {
            const gp_Ax2d &position = line->Position();
            // The third coordinate is filled with 0, which passes the check, so a 2D line can
            // share the 3D path.
            Numbers("curve", {gp_XYZ(position.Location().X(), position.Location().Y(), 0),
                              gp_XYZ(position.Direction().X(), position.Direction().Y(), 0)});
            return;
        }
        GeomTools_Curve2dSet::PrintCurve2d(curve, Text(), /*compact=*/true);
        Numbers("curve");
    }

    void Surface(const Handle(Geom_Surface) &surface)
    {
        if (const auto plane = Handle(Geom_Plane)::DownCast(surface)) {
            const gp_Ax3 &position = plane->Position();
            Numbers("surface", {position.Location().XYZ(), position.XDirection().XYZ(), position.YDirection().XYZ(),
                                position.Direction().XYZ()});
            return;
        }
        GeomTools_SurfaceSet::PrintSurface(surface, Text(), /*compact=*/true);
        Numbers("surface");
    }

    void Number(const char *what, double value)
    {
        // Both tests are needed: NaN fails every comparison, so IsInfinite alone would let it
        // through. Once found_ is set later numbers are ignored, so the order of the calls decides
        // which part is reported.
        if (found_.isEmpty() && (!std::isfinite(value) || Precision::IsInfinite(value)))
            found_ = QStringLiteral("a %1 holds %2").arg(QLatin1String(what), QString::number(value));
    }

private:
    void Numbers(const char *what, std::initializer_list<gp_XYZ> triples)
    {
        for (const gp_XYZ &xyz : triples)
            for (int i = 1; i <= 3; ++i)
                Number(what, xyz.Coord(i));
    }

    // Must be called before each print: it empties the buffer, so that Numbers does not read the
    // previous curve again. Locale and precision stay as they were set.
    std::ostringstream &Text()
    {
        text_.str({});
        return text_;
    }

    void Numbers(const char *what)
    {
        const std::string text = text_.str();
        // Where no number starts, strtod leaves `end` at `at` and the scan steps over one
        // character; otherwise it jumps behind the number. "1 0 1e+300" is thus read as three
        // values and stops at the end of the text or at the first bad one.
        for (const char *at = text.c_str(); *at && found_.isEmpty();) {
            char *end = nullptr;
            const double value = std::strtod(at, &end);
            if (end == at) {
                ++at;
                continue;
            }
            Number(what, value);
            at = end;
        }
    }

    // The classic locale keeps group separators and decimal commas out of the text whatever the
    // global locale is; 17 digits are enough to give back every double exactly.
    std::ostringstream text_ = [] {
        std::ostringstream text;
        text.imbue(std::locale::classic());
        text.precision(17);
        return text;
    }();
    QString found_;
};

} // namespace

void GeometryBoundary(const std::function<void()> &work)
{
    try {
        work();
    } catch (const Standard_Failure &failure) {
        const char *text = failure.GetMessageString();
        // A failure without text is reported by its type name, so the error is never blank.
        // Exceptions of other kinds pass through untouched.
        throw ax::AutomationError(QString::fromUtf8(text && *text ? text : failure.DynamicType()->Name()));
    }
}

// Copying a TopoDS_Shape shares its geometry, so this is cheap. The new Impl starts without a box,
// which is worked out again when asked for.
Shape Wrap(const TopoDS_Shape &shape)
{
    auto impl = std::make_shared<Shape::Impl>();
    impl->shape = shape;
    return Shape(impl);
}

Box3 ExactBounds(const TopoDS_Shape &shape)
{
    Bnd_Box box;
    // Measured on the curves and surfaces themselves, not on a display mesh, and without widening
    // by tolerances.
    BRepBndLib::AddOptimal(shape, box, /*useTriangulation=*/false, /*useShapeTolerance=*/false);
    Box3 r;
    // Get raises on a void box, so a shape without extent returns the default Box3 instead.
    if (box.IsVoid())
        return r;
    box.Get(r.min[0], r.min[1], r.min[2], r.max[0], r.max[1], r.max[2]);
    return r;
}

// Even an empty Shape owns an Impl, so the methods can follow impl_ without a check; IsNull asks
// about the shape inside.
Shape::Shape() : impl_(std::make_shared<Impl>()) {}

Shape::Shape(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}

bool Shape::IsNull() const
{
    return impl_->shape.IsNull();
}

Box3 Shape::Bounds() const
{
    // Copies share the Impl and may be read from several threads: one computes, the others wait
    // for its result. If the computation throws, the flag stays unset and the next call tries
    // again.
    std::call_once(impl_->boundsOnce, [this] { impl_->bounds = ExactBounds(impl_->shape); });
    return impl_->bounds;
}

double Shape::Volume() const
{
    GProp_GProps props;
    BRepGProp::VolumeProperties(impl_->shape, props);
    // With the default density of 1 the mass is the volume; in Area below it is the surface area
    // in the same way.
    return props.Mass();
}

double Shape::Area() const
{
    GProp_GProps props;
    BRepGProp::SurfaceProperties(impl_->shape, props);
    return props.Mass();
}

double Shape::Length() const
{
    // Taken from the map, an edge shared by two faces counts once: a cube of side 1 measures 12,
    // not 24.
    const TopTools_IndexedMapOfShape edges = SubShapes(impl_->shape, TopAbs_EDGE);
    double total = 0;
    for (int i = 1; i <= edges.Extent(); ++i) {
        const TopoDS_Edge &e = TopoDS::Edge(edges(i));
        // A degenerated edge, such as the pole of a sphere, has no curve in space to measure.
        if (BRep_Tool::Degenerated(e))
            continue;
        BRepAdaptor_Curve curve(e);
        total += GCPnts_AbscissaPoint::Length(curve);
    }
    return total;
}

Shape Shape::Transformed(const ax::Matrix &matrix) const
{
    const auto &m = matrix.m;
    // Has to come first: NaN makes every comparison below false and would slip past the tolerance
    // tests.
    for (const auto &row : m)
        for (double v : row)
            if (!std::isfinite(v))
                NotSimilarity();
    if (m[3][0] != 0 || m[3][1] != 0 || m[3][2] != 0 || std::abs(m[3][3] - 1) > 1e-12)
        NotSimilarity();
    // The linear part must be a rotation (or mirror) times one scale: its rows orthogonal and
    // of equal length.
    const ax::Point3 rows[3] = {{m[0][0], m[0][1], m[0][2]}, {m[1][0], m[1][1], m[1][2]}, {m[2][0], m[2][1], m[2][2]}};
    // The first row gives the scale the other rows are held to, and the tolerances grow with it.
    // At a scale of 25.4, row lengths may differ by 2.54e-8 and dot products may reach about
    // 6.5e-7.
    const double s = acad::Length(rows[0]);
    if (s < 1e-12)
        NotSimilarity();
    for (int i = 0; i < 3; ++i) {
        if (std::abs(acad::Length(rows[i]) - s) > 1e-9 * s)
            NotSimilarity();
        for (int j = i + 1; j < 3; ++j)
            if (std::abs(Dot(rows[i], rows[j])) > 1e-9 * s * s)
                NotSimilarity();
    }
    gp_Trsf t;
    try {
        // SetValues takes the scale from the determinant, with its sign, and makes the rest an
        // exact rotation. It raises on a matrix it finds singular, which is reported like the
        // other refusals.
        t.SetValues(m[0][0], m[0][1], m[0][2], m[0][3], m[1][0], m[1][1], m[1][2], m[1][3], m[2][0], m[2][1],
                    m[2][2], m[2][3]);
    } catch (const Standard_Failure &) {
        NotSimilarity();
    }
    // A rigid motion only changes the placement and shares the geometry. The factor is set to
    // exactly 1 because a placement should carry no scale, and rounding may have left
    // 1.0000000001. A mirror has factor -1, which is 2 away from 1, so it goes on to the copying
    // path with the real scalings.
    if (std::abs(t.ScaleFactor() - 1) < 1e-9) {
        t.SetScaleFactor(1);
        return Wrap(impl_->shape.Moved(TopLoc_Location(t)));
    }
    BRepBuilderAPI_Transform transform(impl_->shape, t, /*copy=*/true);
    return Wrap(transform.Shape());
}

Shape Shape::Moved(const ax::Point3 &offset) const
{
    gp_Trsf t;
    t.SetTranslation(gp_Vec(offset[0], offset[1], offset[2]));
    // The offset is applied after the placement the shape already has, so it is in world
    // directions even for a rotated shape.
    return Wrap(impl_->shape.Moved(TopLoc_Location(t)));
}

Shape Shape::Rotated(const ax::Point3 &origin, const ax::Point3 &axis, double degrees) const
{
    gp_Trsf t;
    // gp_Dir brings the axis to unit length, so (0, 0, 5) turns like (0, 0, 1); an axis of zero
    // length raises Standard_Failure. 90 degrees become pi/2.
    t.SetRotation(gp_Ax1(ToPnt(origin), gp_Dir(axis[0], axis[1], axis[2])), degrees * M_PI / 180.0);
    return Wrap(impl_->shape.Moved(TopLoc_Location(t)));
}

QList<Shape> Shape::Faces() const
{
    const TopTools_IndexedMapOfShape faces = SubShapes(impl_->shape, TopAbs_FACE);
    QList<Shape> r;
    r.reserve(faces.Extent());
    // The map counts from 1 and the list from 0: faces(1) becomes element 0. Face colours are
    // assigned by this position when a STEP model is opened, so the order must stay that of
    // SubShapes.
    for (int i = 1; i <= faces.Extent(); ++i)
        r.append(Wrap(faces(i)));
    return r;
}

QList<Shape> Shape::Edges() const
{
    const TopTools_IndexedMapOfShape edges = SubShapes(impl_->shape, TopAbs_EDGE);
    QList<Shape> r;
    for (int i = 1; i <= edges.Extent(); ++i)
        r.append(Wrap(edges(i)));
    return r;
}

int Shape::FaceCount() const
{
    return SubShapes(impl_->shape, TopAbs_FACE).Extent();
}

FaceInfo Shape::DescribeFace() const
{
    const TopoDS_Face &face = TopoDS::Face(impl_->shape);
    FaceInfo info;
    BRepAdaptor_Surface surface(face, /*restriction=*/false);
    if (surface.GetType() == GeomAbs_Plane) {
        info.planar = true;
        const gp_Ax3 position = surface.Plane().Position();
        // The surface's own normal is X cross Y, which is opposite to Direction() when the axes
        // are left-handed. A reversed face flips it once more: left-handed axes with Direction +Z
        // give -Z, and on a reversed face +Z again.
        gp_Dir n = position.Direct() ? position.Direction() : position.Direction().Reversed();
        if (face.Orientation() == TopAbs_REVERSED)
            n.Reverse();
        info.normal = FromXYZ(n.XYZ());
    }
    GProp_GProps props;
    BRepGProp::SurfaceProperties(face, props);
    info.area = props.Mass();
    info.box = ExactBounds(face);
    return info;
}

CurveKind Shape::Curve() const
{
    const TopoDS_Edge &edge = TopoDS::Edge(impl_->shape);
    BRepAdaptor_Curve curve(edge);
    TopoDS_Vertex v1, v2;
    TopExp::Vertices(edge, v1, v2);
    // A full circle begins and ends at the same vertex, a half circle at two. An edge without
    // vertices counts as not closed.
    const bool closed = !v1.IsNull() && v1.IsSame(v2);
    switch (curve.GetType()) {
    case GeomAbs_Line:
        return CurveKind::Line;
    case GeomAbs_Circle:
        return closed ? CurveKind::Circle : CurveKind::Arc;
    case GeomAbs_Ellipse:
        return CurveKind::Ellipse;
    default:
        return CurveKind::Spline;
    }
}

ax::Point3 Shape::StartPoint() const
{
    // The True argument takes the edge's orientation into account: an edge built from A to B but
    // used reversed starts at B. EndPoint does the same, so the two swap together.
    return FromXYZ(BRep_Tool::Pnt(TopExp::FirstVertex(TopoDS::Edge(impl_->shape), Standard_True)).XYZ());
}

ax::Point3 Shape::EndPoint() const
{
    return FromXYZ(BRep_Tool::Pnt(TopExp::LastVertex(TopoDS::Edge(impl_->shape), Standard_True)).XYZ());
}

QString Shape::ToBrep() const
{
    std::ostringstream out;
    BRepTools::Write(impl_->shape, out);
    return QString::fromStdString(out.str());
}

QString Shape::Unmeasurable() const
{
    MeasureCheck check;
    if (impl_->shape.IsNull())
        return {};
    // Every part as placed, each once. Placements come first: one far away puts its points there.
    TopTools_IndexedMapOfShape parts;
    // Without a kind the map takes the shape itself and everything below it, so one map serves all
    // the passes.
    TopExp::MapShapes(impl_->shape, parts);
    for (int i = 1; i <= parts.Extent(); ++i)
        check.Placement(parts(i).Location());
    for (int i = 1; i <= parts.Extent(); ++i)
        if (parts(i).ShapeType() == TopAbs_VERTEX)
            check.Point(BRep_Tool::Pnt(TopoDS::Vertex(parts(i))));
    for (int i = 1; i <= parts.Extent(); ++i) {
        if (parts(i).ShapeType() != TopAbs_EDGE)
            continue;
        const auto edge = Handle(BRep_TEdge)::DownCast(parts(i).TShape());
        for (BRep_ListIteratorOfListOfCurveRepresentation it(edge->Curves()); it.More(); it.Next()) {
            const Handle(BRep_CurveRepresentation) &representation = it.Value();
            check.Placement(representation->Location());
            // The parameter range is checked too, as the curve's own numbers can be fine while its
            // ends lie too far out.
            if (const auto curve = Handle(BRep_GCurve)::DownCast(representation)) {
                check.Number("curve", curve->First());
                check.Number("curve", curve->Last());
            }
            // A degenerated edge can have an entry for a 3D curve with no curve in it.
            if (representation->IsCurve3D() && !representation->Curve3D().IsNull())
                check.Curve(representation->Curve3D());
            if (representation->IsCurveOnSurface())
                check.Curve(representation->PCurve());
            // A seam, as on a cylinder, has two parameter curves on the one surface; the first was
            // checked just above.
            if (representation->IsCurveOnClosedSurface())
                check.Curve(representation->PCurve2());
        }
    }
    for (int i = 1; i <= parts.Extent(); ++i) {
        if (parts(i).ShapeType() != TopAbs_FACE)
            continue;
        TopLoc_Location location;
        // Returns the surface unplaced, with its placement apart in `location`, so the two are
        // checked separately.
        const Handle(Geom_Surface) &surface = BRep_Tool::Surface(TopoDS::Face(parts(i)), location);
        check.Placement(location);
        // A face may carry only a triangulation and no surface.
        if (!surface.IsNull())
            check.Surface(surface);
    }
    return check.Found();
}

Shape Shape::FromBrep(const QString &text)
{
    std::istringstream in(text.toStdString());
    // The reader does not look at the stream's state: on text cut short or damaged it would go
    // on reading from a failed stream for ever. The first read that fails ends it here.
    in.exceptions(std::ios::failbit | std::ios::badbit);
    TopoDS_Shape shape;
    BRep_Builder builder;
    try {
        BRepTools::Read(shape, in, builder);
    } catch (const Standard_Failure &) {
        shape.Nullify();
    } catch (const std::exception &) { // std::ios_base::failure, or a count beyond memory
        shape.Nullify();
    }
    // Failures caught above and a read that ended without a shape meet here and give the same
    // error.
    if (shape.IsNull())
        throw std::runtime_error("unreadable BREP text");
    return Wrap(shape);
}

Shape SectionByPlane(const Shape &solid, const ax::Point3 &p1, const ax::Point3 &p2, const ax::Point3 &p3,
                     ax::Point3 &normal)
{
    const gp_Vec a(ToPnt(p1), ToPnt(p2)), b(ToPnt(p1), ToPnt(p3));
    const gp_Vec n = a ^ b;
    // The cross product's length is |a| |b| sin(angle), so the limit is relative to the arms: with
    // both 1000 long it is 1e-6. Points on one line, or two equal points, give zero and are
    // refused.
    if (n.Magnitude() <= 1e-12 * std::max(1.0, a.Magnitude() * b.Magnitude()))
        throw ax::AutomationError(err::kInvalidInput);
    const gp_Dir dir(n);
    normal = FromXYZ(dir.XYZ());

    // A plane face larger than the solid, centred where the solid's box centre meets the plane.
    const Box3 box = solid.Bounds();
    const gp_Pnt centre = ToPnt(box.Center());
    // The box diagonal, used as half the side of the square. A 3 x 4 x 12 box has diagonal 13, so
    // reach is 14, while no point of the solid is more than 6.5 from the centre.
    const double reach = Length(box.Size()) + 1;
    // The signed distance of the centre from the plane. For the plane z = 2 with normal +Z and a
    // centre at z = 5 it is 3, and going back by 3 lands on the plane; with normal -Z both signs
    // turn and the point is the same.
    const double offset = gp_Vec(ToPnt(p1), centre).Dot(gp_Vec(dir));
    const gp_Pnt onPlane = centre.Translated(-offset * gp_Vec(dir));
    const TopoDS_Face cutter = BRepBuilderAPI_MakeFace(gp_Pln(onPlane, dir), -reach, reach, -reach, reach);

    // Non-destructive: the solid is left as it was (no tolerance of its own grows), as a shape
    // never changes in place and the host's workers may be reading it.
    BRepAlgoAPI_Common common;
    TopTools_ListOfShape arguments, tools;
    arguments.Append(Native(solid));
    tools.Append(cutter);
    common.SetArguments(arguments);
    common.SetTools(tools);
    common.SetNonDestructive(true);
    common.Build();
    if (!common.IsDone())
        throw ax::AutomationError(err::kNoIntersection);
    TopoDS_Compound faces;
    BRep_Builder builder;
    builder.MakeCompound(faces);
    int count = 0;
    // Only faces count: a plane that merely touches the solid at an edge or a corner yields none
    // and is reported as no intersection. A section in several pieces becomes one compound.
    for (TopExp_Explorer it(common.Shape(), TopAbs_FACE); it.More(); it.Next()) {
        builder.Add(faces, it.Current());
        ++count;
    }
    if (count == 0)
        throw ax::AutomationError(err::kNoIntersection);
    return Wrap(faces);
}

QList<Shape> RegionFaces(const Shape &region)
{
    QList<Shape> r;
    // An explorer visits occurrences, so unlike Faces() a face held twice would be listed twice.
    for (TopExp_Explorer it(Native(region), TopAbs_FACE); it.More(); it.Next())
        r.append(Wrap(it.Current()));
    return r;
}

QList<Shape> BoundaryEdges(const Shape &faceShape)
{
    const TopoDS_Face &face = TopoDS::Face(Native(faceShape));
    QList<Shape> r;
    const TopoDS_Wire outer = BRepTools::OuterWire(face);
    auto walk = [&](const TopoDS_Wire &wire) {
        // Follows the edges as they join end to end, which the order stored in the wire need not
        // do; the face helps it find the way where the vertices alone leave a choice.
        for (BRepTools_WireExplorer it(wire, face); it.More(); it.Next())
            if (!BRep_Tool::Degenerated(it.Current()))
                r.append(Wrap(it.Current()));
    };
    if (!outer.IsNull())
        walk(outer);
    // The outer wire goes first and is skipped here, so holes follow it: a square with a round
    // hole gives its four sides, then the circle.
    for (TopExp_Explorer it(face, TopAbs_WIRE); it.More(); it.Next())
        if (!it.Current().IsSame(outer))
            walk(TopoDS::Wire(it.Current()));
    return r;
}

void CircleOf(const Shape &edge, ax::Point3 &center, double &radius, ax::Point3 &normal)
{
    // The adaptor applies the edge's placement, so centre and axis are in world coordinates. The
    // normal is the circle's own axis and does not turn with a reversed edge. On any other curve
    // the outputs stay untouched.
    BRepAdaptor_Curve curve(TopoDS::Edge(Native(edge)));
    if (curve.GetType() != GeomAbs_Circle)
        throw ax::AutomationError(err::kInvalidInput);
    const gp_Circ c = curve.Circle();
    center = FromXYZ(c.Location().XYZ());
    radius = c.Radius();
    const gp_Dir n = c.Axis().Direction();
    normal = FromXYZ(n.XYZ());
}

} // namespace acad
