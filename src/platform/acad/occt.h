#pragma once
// The OpenCASCADE side of acad::Shape, for the stand-in's own code and for tests and benchmarks
// that compare with bare OpenCASCADE calls. Users need OpenCASCADE's include folder.
#include "platform/acad/shape.h"

#include <Standard_Handle.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Pnt.hxx>
#include <gp_XYZ.hxx>

#include <mutex>

class TDocStd_Document;

namespace acad {

struct Shape::Impl {
    TopoDS_Shape shape;
    // The exact box, worked out on first use: a shape never changes in place, and a drawing's
    // repaints ask for it again and again.
    mutable std::once_flag boundsOnce;
    mutable Box3 bounds;
};

inline const TopoDS_Shape &Native(const Shape &shape)
{
    return shape.Native().shape;
}

Shape Wrap(const TopoDS_Shape &shape);

inline gp_Pnt ToPnt(const ax::Point3 &p)
{
    return gp_Pnt(p[0], p[1], p[2]);
}

// A point or direction of OpenCASCADE (gp_Pnt::XYZ(), gp_Dir::XYZ()) as ours.
inline ax::Point3 FromXYZ(const gp_XYZ &v)
{
    return {v.X(), v.Y(), v.Z()};
}

// The exact world box of a shape: analytic for planes, cylinders and the like, no padding.
Box3 ExactBounds(const TopoDS_Shape &shape);

// Closes an XCAF document (STEP's reader and writer work on one) with its layers. A layer and the
// shapes on it are linked by graph nodes that hold each other, which closing alone leaves: they
// would keep the shapes' labels, and with them the shapes, for the rest of the run.
void CloseXcafDocument(const Handle(TDocStd_Document) &doc);

} // namespace acad
