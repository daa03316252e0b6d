#pragma once
// The OpenCASCADE side of acad::Shape, for the stand-in's own code and for tests and benchmarks
// that compare with bare OpenCASCADE calls. Users need OpenCASCADE's include folder.
#include "platform/acad/shape.h"

#include <TopoDS_Shape.hxx>

namespace acad {

struct Shape::Impl {
    TopoDS_Shape shape;
};

inline const TopoDS_Shape &Native(const Shape &shape)
{
    return shape.Native().shape;
}

Shape Wrap(const TopoDS_Shape &shape);

// The exact world box of a shape: analytic for planes, cylinders and the like, no padding.
Box3 ExactBounds(const TopoDS_Shape &shape);

} // namespace acad
