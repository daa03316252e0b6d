/*
 * Builds sample solids with OpenCASCADE and hands them back as Shape values. Panels with shaped
 * outlines start as a list of corner points, become a flat face at z = 0 and are swept upwards;
 * the other functions cut, turn, move, strip or paint a finished solid. Corner treatment happens
 * on the flat face, before the sweep, so it runs through the whole thickness. Steps checked for
 * failure here raise std::logic_error.
 */
#include "platform/acad/fixtures.h"

#include "platform/acad/occt.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepFilletAPI_MakeFillet2d.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Geom2d_Curve.hxx>
#include <Geom_Curve.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopoDS.hxx>

#include <stdexcept>

namespace acad::fixtures {

namespace {

TopoDS_Face Outline(const QList<std::pair<double, double>> &points)
{
    BRepBuilderAPI_MakePolygon polygon;
    // Points go in outline order without repeating the first one, because Close adds the last edge
    // back to it.
    for (const auto &p : points)
        polygon.Add(gp_Pnt(p.first, p.second, 0));
    polygon.Close();
    return BRepBuilderAPI_MakeFace(polygon.Wire(), /*onlyPlane=*/true);
}

Shape Extruded(const TopoDS_Face &outline, double thickness)
{
    return Wrap(BRepPrimAPI_MakePrism(outline, gp_Vec(0, 0, thickness)).Shape());
}

// The outline corner at (x, y) as a vertex of the face.
TopoDS_Vertex CornerVertex(const TopoDS_Face &face, double x, double y)
{
    // Returns the face's own vertex, not a new one at the same place: the fillet builder and the
    // edge map in TreatedPanel look vertices up by identity. Coordinates are compared with a small
    // tolerance because they are floating point.
    for (TopExp_Explorer it(face, TopAbs_VERTEX); it.More(); it.Next()) {
        const gp_Pnt p = BRep_Tool::Pnt(TopoDS::Vertex(it.Current()));
        if (std::abs(p.X() - x) < 1e-9 && std::abs(p.Y() - y) < 1e-9)
            return TopoDS::Vertex(it.Current());
    }
    throw std::logic_error("corner not on the outline");
}

QList<std::pair<double, double>> CornerPoints(double length, double width, int corners)
{
    QList<std::pair<double, double>> r;
    // The corners are bit flags, so 5 (1 + 4) gives (0, 0) and (length, width), and 0 gives an
    // empty list.
    if (corners & kLowXLowY)
        r.append({0, 0});
    if (corners & kHighXLowY)
        r.append({length, 0});
    if (corners & kHighXHighY)
        r.append({length, width});
    if (corners & kLowXHighY)
        r.append({0, width});
    return r;
}

Shape TreatedPanel(double length, double width, double thickness, double size, int corners, bool round)
{
    const TopoDS_Face face = Outline({{0, 0}, {length, 0}, {length, width}, {0, width}});
    BRepFilletAPI_MakeFillet2d fillet(face);
    TopTools_IndexedDataMapOfShapeListOfShape edgesAt;
    // Maps each corner vertex to the edges meeting there, since a chamfer is asked for by its two
    // edges and a fillet by its vertex alone.
    TopExp::MapShapesAndAncestors(face, TopAbs_VERTEX, TopAbs_EDGE, edgesAt);
    for (const auto &[x, y] : CornerPoints(length, width, corners)) {
        const TopoDS_Vertex v = CornerVertex(face, x, y);
        if (round) {
            fillet.AddFillet(v, size);
        } else {
            const TopTools_ListOfShape &edges = edgesAt.FindFromKey(v);
            // Both distances are equal, so it does not matter which edge comes first. With size 10
            // at (0, 0) the cut runs from (10, 0) to (0, 10).
            fillet.AddChamfer(TopoDS::Edge(edges.First()), TopoDS::Edge(edges.Last()), size, size);
        }
    }
    fillet.Build();
    if (!fillet.IsDone())
        throw std::logic_error("corner treatment failed");
    return Extruded(TopoDS::Face(fillet.Shape()), thickness);
}

} // namespace

Shape Box(double length, double width, double thickness)
{
    return Wrap(BRepPrimAPI_MakeBox(length, width, thickness).Shape());
}

Shape RoundedPanel(double length, double width, double thickness, double radius, int corners)
{
    return TreatedPanel(length, width, thickness, radius, corners, true);
}

Shape ChamferedPanel(double length, double width, double thickness, double size, int corners)
{
    return TreatedPanel(length, width, thickness, size, corners, false);
}

Shape LPanel(double length, double width, double thickness, double cutLength, double cutWidth)
{
    // For 100 by 60 with a 30 by 20 cut, the notch runs through (100, 40), (70, 40) and (70, 60).
    // The cut must be smaller than the panel both ways, or the outline degenerates.
    return Extruded(Outline({{0, 0},
                             {length, 0},
                             {length, width - cutWidth},
                             {length - cutLength, width - cutWidth},
                             {length - cutLength, width},
                             {0, width}}),
                    thickness);
}

Shape UPanel(double length, double width, double thickness, double gapLength, double gapDepth)
{
    // Centres the gap: length 100 and gapLength 40 give a = 30 and b = 70. The high-Y side is
    // walked from high X to low X, so b comes before a.
    const double a = (length - gapLength) / 2, b = a + gapLength;
    return Extruded(Outline({{0, 0},
                             {length, 0},
                             {length, width},
                             {b, width},
                             {b, width - gapDepth},
                             {a, width - gapDepth},
                             {a, width},
                             {0, width}}),
                    thickness);
}

Shape WithCutout(const Shape &panel, double x, double y, double dx, double dy)
{
    const Box3 box = panel.Bounds();
    // The cutting box sticks out by 1 below and above, so its ends never coincide with the panel's
    // faces. A panel from z = 0 to 18 gets a box from -1 to 19.
    const double height = box.max[2] - box.min[2] + 2;
    const TopoDS_Shape hole = BRepPrimAPI_MakeBox(gp_Pnt(x, y, box.min[2] - 1), dx, dy, height).Shape();
    BRepAlgoAPI_Cut cut(Native(panel), hole);
    if (!cut.IsDone())
        throw std::logic_error("cut-out failed");
    return Wrap(cut.Shape());
}

Shape Upright(const Shape &flat, Axis thicknessAxis)
{
    // Axis::Z keeps the identity, so the panel stays flat and is only moved to the origin.
    ax::Matrix m = ax::Matrix::Identity();
    if (thicknessAxis == Axis::X) {
        // A quarter turn about Y: Z (the thickness) becomes X, X (the length) becomes Z.
        m.m[0] = {0, 0, -1, 0};
        // The minus sign in the first row makes this a rotation; with a plus the solid would be
        // mirrored.
        m.m[2] = {1, 0, 0, 0};
    } else if (thicknessAxis == Axis::Y) {
        // The axes taken round: the width goes to X, the thickness to Y, the length to Z.
        m.m[0] = {0, 1, 0, 0};
        m.m[1] = {0, 0, 1, 0};
        m.m[2] = {1, 0, 0, 0};
    }
    // The turn about Y leaves an 18 thick panel between x = -18 and 0, so the box is brought back
    // to the origin.
    return MovedTo(flat.Transformed(m), {0, 0, 0});
}

Shape TurnedAboutZ(const Shape &shape, double degrees, const ax::Point3 &origin)
{
    // The result stays where the turn leaves it; callers wanting a given low corner call MovedTo
    // afterwards.
    return shape.Rotated(origin, {0, 0, 1}, degrees);
}

Shape MovedTo(const Shape &shape, const ax::Point3 &corner)
{
    const Box3 box = shape.Bounds();
    return shape.Moved(Minus(corner, box.min));
}

Shape WithoutEdgeCurves(const Shape &shape)
{
    // The builder below edits edges in place, and shapes can share them, so the work is done on a
    // deep copy to leave the caller's shape intact.
    const TopoDS_Shape copy = BRepBuilderAPI_Copy(Native(shape)).Shape();
    BRep_Builder builder;
    for (TopExp_Explorer face(copy, TopAbs_FACE); face.More(); face.Next())
        for (TopExp_Explorer edge(face.Current(), TopAbs_EDGE); edge.More(); edge.Next()) {
            const TopoDS_Edge &e = TopoDS::Edge(edge.Current());
            builder.UpdateEdge(e, Handle(Geom_Curve)(), BRep_Tool::Tolerance(e));
            // An edge has a separate 2D curve for each face it borders, which is why edges are
            // reached through their faces. A shared edge is visited from each side and loses both.
            builder.UpdateEdge(e, Handle(Geom2d_Curve)(), TopoDS::Face(face.Current()), BRep_Tool::Tolerance(e));
        }
    return Wrap(copy);
}

void PaintSide(Solid3D &solid, FacePosition side, int color)
{
    // The index in this list is also the face index given to SetFaceColor, so both must use the
    // same face order. If no face has the position, nothing is painted.
    const QList<int> positions = solid.FacePositions();
    for (int i = 0; i < positions.size(); ++i)
        if (positions[i] == side)
            solid.SetFaceColor(i, color);
}

} // namespace acad::fixtures
