/*
 * Turns exact shapes into points to draw: faces through a triangle mesh, edges by sampling their
 * curves. MeshSolid runs both over a solid and keeps an entry even for an empty result, so indexes
 * still match the solid's faces and edges. OCCT failures end here as empty results.
 */
#include "acadhost/tessellation.h"

#include "platform/acad/occt.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Tool.hxx>
#include <GCPnts_TangentialDeflection.hxx>
#include <Poly_Triangulation.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS.hxx>

namespace acadhost {

namespace {

// Fine enough for panels of a few hundred millimetres with rounded corners.
constexpr double kLinearDeflection = 0.2;
// In radians: a quarter circle needs about 7 segments (1.571 / 0.25 = 6.3).
constexpr double kAngularDeflection = 0.25;

} // namespace

QVector<ax::Point3> Triangulate(const acad::Shape &faceShape)
{
    QVector<ax::Point3> triangles;
    try {
        // The mesher stores its triangulation in the face itself, so it gets a copy.
        BRepBuilderAPI_Copy copier(acad::Native(faceShape));
        const TopoDS_Shape copy = copier.Shape();
        if (copy.IsNull() || copy.ShapeType() != TopAbs_FACE)
            return triangles;
        const TopoDS_Face face = TopoDS::Face(copy);
        // With false the linear deflection is an absolute distance, not relative to edge size.
        BRepMesh_IncrementalMesh(face, kLinearDeflection, false, kAngularDeflection);
        TopLoc_Location location;
        const Handle(Poly_Triangulation) triangulation = BRep_Tool::Triangulation(face, location);
        if (triangulation.IsNull())
            return triangles;
        // Nodes lie in the face's local frame; without this move a placed face would be drawn
        // elsewhere.
        const gp_Trsf move = location.Transformation();
        for (int t = 1; t <= triangulation->NbTriangles(); ++t) {
            int n[3];
            triangulation->Triangle(t).Get(n[0], n[1], n[2]);
            for (int k : n)
                triangles.append(acad::FromXYZ(triangulation->Node(k).Transformed(move).XYZ()));
        }
    } catch (const Standard_Failure &) {
        triangles.clear(); // a face the mesher cannot take is left out of the picture
    }
    return triangles;
}

Polyline Discretize(const acad::Shape &edgeShape)
{
    Polyline points;
    try {
        const TopoDS_Shape &shape = acad::Native(edgeShape);
        if (shape.IsNull() || shape.ShapeType() != TopAbs_EDGE)
            return points;
        const TopoDS_Edge edge = TopoDS::Edge(shape);
        // Such an edge is collapsed to a point and has no 3D curve to sample.
        if (BRep_Tool::Degenerated(edge))
            return points;
        BRepAdaptor_Curve curve(edge);
        // The angle (radians) comes first here, then the distance, the reverse of the mesher's
        // order.
        GCPnts_TangentialDeflection sampler(curve, 0.15, 0.1);
        for (int i = 1; i <= sampler.NbPoints(); ++i)
            points.append(acad::FromXYZ(sampler.Value(i).XYZ()));
    } catch (const Standard_Failure &) {
        points.clear();
    }
    return points;
}

SolidMesh MeshSolid(const acad::Shape &solid)
{
    SolidMesh mesh;
    for (const acad::Shape &face : solid.Faces())
        mesh.faceTriangles.append(Triangulate(face));
    for (const acad::Shape &edge : solid.Edges())
        mesh.edges.append(Discretize(edge));
    return mesh;
}

} // namespace acadhost
