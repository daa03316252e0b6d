#pragma once
// Exact geometry made drawable: faces as triangles, edges as polylines. The drawing's own shapes
// stay untouched (the triangles are made on copies).
#include "platform/acad/shape.h"

#include <QVector>

namespace acadhost {

using Polyline = QVector<ax::Point3>;

// Three points per triangle; empty for a face that cannot be meshed.
QVector<ax::Point3> Triangulate(const acad::Shape &face);
// An edge as a polyline fine enough for the screen; empty for a degenerated edge.
Polyline Discretize(const acad::Shape &edge);

} // namespace acadhost
