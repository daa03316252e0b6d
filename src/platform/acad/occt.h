#pragma once
// The OpenCASCADE side of acad::Shape, for the stand-in's own code and for tests and benchmarks
// that compare with bare OpenCASCADE calls. Users need OpenCASCADE's include folder.
#include "platform/acad/shape.h"

#include <TopoDS_Shape.hxx>
#include <gp_Pnt.hxx>
#include <gp_XYZ.hxx>

#include <mutex>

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

} // namespace acad
