#pragma once
// Solids for tests and sample drawings. Panels are made lying flat: the outline in the XY plane
// from (0, 0) to (length, width), the thickness upwards from z = 0.
#include "platform/acad/entities.h"

namespace acad::fixtures {

enum Corner { kLowXLowY = 1, kHighXLowY = 2, kHighXHighY = 4, kLowXHighY = 8 };

Shape Box(double length, double width, double thickness);
// Corners (a combination of Corner) rounded with a radius, or cut off at `size` along both sides.
Shape RoundedPanel(double length, double width, double thickness, double radius, int corners);
Shape ChamferedPanel(double length, double width, double thickness, double size, int corners);
// An L: the corner at high X and high Y cut away, cutLength along X by cutWidth along Y.
Shape LPanel(double length, double width, double thickness, double cutLength, double cutWidth);
// A U: an opening in the middle of the high-Y side, gapLength along X and gapDepth deep.
Shape UPanel(double length, double width, double thickness, double gapLength, double gapDepth);
// A rectangular hole through the thickness, low corner at (x, y).
Shape WithCutout(const Shape &panel, double x, double y, double dx, double dy);

enum class Axis { X, Y, Z };
// Stands a flat panel up so that its thickness runs along the axis (its length then runs along
// Z for X and Y); the box's low corner goes to the origin.
Shape Upright(const Shape &flat, Axis thicknessAxis);
// Turns about the vertical axis through `origin`.
Shape TurnedAboutZ(const Shape &shape, double degrees, const ax::Point3 &origin = {0, 0, 0});
// Moves the shape so that its box's low corner lies at `corner`.
Shape MovedTo(const Shape &shape, const ax::Point3 &corner);

// A copy whose edges have lost their curves, as a damaged drawing can hold them: OpenCASCADE
// fails on any use of such an edge.
Shape WithoutEdgeCurves(const Shape &shape);

// Gives every face at a colour-list position (the side of the solid as it lies) a colour.
void PaintSide(Solid3D &solid, FacePosition side, int color);

} // namespace acad::fixtures
