#pragma once
// Exact geometry made drawable: faces as triangles, edges as polylines. The drawing's own shapes
// stay untouched (the triangles are made on copies), so this may run on a worker thread while
// the drawing's shapes are read elsewhere.
#include "platform/acad/shape.h"

#include <QList>
#include <QVector>

namespace acadhost {

using Polyline = QVector<ax::Point3>;

// Three points per triangle; empty for a face that cannot be meshed.
QVector<ax::Point3> Triangulate(const acad::Shape &face);
// An edge as a polyline fine enough for the screen; empty for a degenerated edge.
Polyline Discretize(const acad::Shape &edge);

// One solid made ready for drawing: triangles per face (in the solid's face order) and its edges.
struct SolidMesh {
    QVector<QVector<ax::Point3>> faceTriangles;
    QVector<Polyline> edges;
};
SolidMesh MeshSolid(const acad::Shape &solid);

} // namespace acadhost
