#pragma once
// Exact geometry (an OpenCASCADE shape) as an immutable value, without OpenCASCADE in the
// header: solids, planar faces of regions, and the edges of exploded regions.
#include "platform/acad/vector3.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace acad {

// OpenCASCADE reports a failure as Standard_Failure, which is no std::exception. Runs `work` and
// raises such a failure as the drawing program's own error (ax::AutomationError) with
// OpenCASCADE's text. The stand-in's ways in (the member dispatch, the command line, reading a
// drawing) run through it, so a geometric operation that fails is reported like any refusal.
void GeometryBoundary(const std::function<void()> &work);

enum class CurveKind { Line, Arc, Circle, Ellipse, Spline };

// Facts about one face of a solid.
struct FaceInfo {
    bool planar = false;
    ax::Point3 normal{}; // outward unit normal of a planar face, zero otherwise
    double area = 0;
    Box3 box;
};

class Shape {
public:
    struct Impl;
    Shape();
    explicit Shape(std::shared_ptr<const Impl> impl);

    bool IsNull() const;
    // The world box of the exact shape, without tolerance padding.
    Box3 Bounds() const;
    double Volume() const;
    double Area() const;
    // Total length of the edges, each edge once.
    double Length() const;

    // Rigid motions and uniform scaling; anything else raises (automation error).
    Shape Transformed(const ax::Matrix &matrix) const;
    Shape Moved(const ax::Point3 &offset) const;
    Shape Rotated(const ax::Point3 &origin, const ax::Point3 &axis, double degrees) const;

    // Sub-shapes in a fixed order (the order survives copies, motions and BREP text).
    QList<Shape> Faces() const;
    QList<Shape> Edges() const;
    int FaceCount() const;

    // This shape as a face of a solid.
    FaceInfo DescribeFace() const;
    // This shape as an edge.
    CurveKind Curve() const;
    ax::Point3 StartPoint() const;
    ax::Point3 EndPoint() const;

    // What of the shape holds a number that cannot be measured, as "a point holds 1e+300"; empty
    // when every number of its placements, points, curves and surfaces can be. A number is
    // measured when it is finite and below 1e100 in size, where OpenCASCADE's own infinity begins:
    // below it, lengths, areas and volumes stay finite.
    QString Unmeasurable() const;

    // OpenCASCADE's BREP text; FromBrep raises std::runtime_error on unreadable text.
    QString ToBrep() const;
    static Shape FromBrep(const QString &text);

    const Impl &Native() const { return *impl_; }

private:
    std::shared_ptr<const Impl> impl_;
};

// Cuts a solid with the plane through three points: the planar faces inside it, as one shape,
// and the plane's unit normal ((p2 - p1) x (p3 - p1)). Raises when the points are collinear or
// the plane misses the solid.
Shape SectionByPlane(const Shape &solid, const ax::Point3 &p1, const ax::Point3 &p2, const ax::Point3 &p3,
                     ax::Point3 &normal);
// The faces of a region's shape, and the edges around one face in the order of its wires.
QList<Shape> RegionFaces(const Shape &region);
QList<Shape> BoundaryEdges(const Shape &face);
// Circle or arc facts of an edge of kind Arc or Circle.
void CircleOf(const Shape &edge, ax::Point3 &center, double &radius, ax::Point3 &normal);

} // namespace acad
