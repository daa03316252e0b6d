#pragma once
// The geometry the drawing commands share: three-component vectors, a small linear solver, the
// display-to-world matrix of a connection, the world-aligned copy of a panel solid, a plan-view
// segment crossing test, the length of a line inside a box and the four boxes around a panel's edges.
#include "platform/automation/automation.h"

#include <QVariant>
#include <array>
#include <vector>

class TAbstrAcadObj;

struct TVector3 {
    double X = 0;
    double Y = 0;
    double Z = 0;
};

// Rows of doubles; square, at most 4 x 4 where a determinant is taken.
using TDeterminantMatrix = std::vector<std::vector<double>>;

TVector3 MakeVector(double x, double y, double z);
TVector3 AddVectors(const TVector3 &a, const TVector3 &b);
TVector3 AddVectors3(const TVector3 &a, const TVector3 &b, const TVector3 &c);
TVector3 ScaleVector(const TVector3 &v, double k);
double DotProduct(const TVector3 &a, const TVector3 &b);
TVector3 CrossProduct(const TVector3 &a, const TVector3 &b);
// v divided by its length; v unchanged when its length is exactly 0.
TVector3 NormalizeVector(const TVector3 &v);
bool VectorsEqual(const TVector3 &a, const TVector3 &b);
// Every component differs by strictly less than eps.
bool VectorsEqualEps(const TVector3 &a, const TVector3 &b, double eps);

// The determinant of the leading n x n block of m (1 <= n <= 4), singular or not.
double Determinant(const TDeterminantMatrix &m, int n);
// Solves m·x = b for n unknowns by Cramer's rule. When the determinant is exactly 0, x is left
// as it was. m is unchanged.
void SolveLinearSystem(TDeterminantMatrix &m, const std::vector<double> &b, int n, std::vector<double> &x);

// Picks, of the detail's axes A, B and A x B, the one most along world X (U) and of the other two
// the one most along world Y (V), each turned to point the positive way.
void ChooseFlatAxes(const TVector3 &a, const TVector3 &b, TVector3 &u, TVector3 &v);
// Whether a panel with the axes A, B lies askew and needs a world-aligned copy to be measured.
bool NeedsAlignment(const TVector3 &a, const TVector3 &b, const TVector3 &u, const TVector3 &v);

// Whether segment AB crosses segment CD in plan, at the same height; touching at an end does not count.
bool SegmentsCross(const TVector3 &a, const TVector3 &b, const TVector3 &c, const TVector3 &d);

// Whether p lies inside [min, max] on all three axes, bounds included.
bool PointInBox(const TVector3 &min, const TVector3 &max, const TVector3 &p);

// The four boxes around the edge faces of a panel box: low and high corner of edge 0, 1, 2, 3.
std::array<TVector3, 8> BuildEdgeGeometry(const TVector3 &min, const TVector3 &max);

// Points across the automation interface: arrays of three doubles (x, y, z).
TVector3 VarArrayToVector(const QVariant &value);
QVariant VectorToVarArray(const TVector3 &v);

// AutoCAD's translation of a world point to the display coordinates of the current view.
TVector3 TranslatePoint(TAbstrAcadObj &acad, const TVector3 &p);
// Fills the connection's FMatrix: display coordinates (as TranslatePoint gives them) to world.
// A singular translation leaves rows 0..2 as they were.
void ComputeCsMatrix(TAbstrAcadObj &acad);
TVector3 TransformByCsMatrix(const TAbstrAcadObj &acad, const TVector3 &p);

// Turns the entity about base so that u lies along world X, v along Y and u x v along Z.
void AlignEntity(const ax::Object &entity, const TVector3 &base, const TVector3 &u, const TVector3 &v);
// A world-aligned copy of a detail solid with the axes a, b (turned about the low corner of its
// box, or about base), or a null object when the solid needs none. The copy is a real entity of
// the drawing; the caller deletes it.
ax::Object CopyEntityFlat(const ax::Object &entity, const TVector3 &a, const TVector3 &b);
ax::Object CopyEntityFlatAt(const ax::Object &entity, const TVector3 &a, const TVector3 &b, const TVector3 &base);

// A line's end points, read once for testing against several boxes.
struct TLineEnds {
    TVector3 start, end;
};
TLineEnds ReadLineEnds(const ax::Object &line);
// True when both ends lie inside [min, max] (bounds included).
bool LineInBox(const TVector3 &min, const TVector3 &max, const TLineEnds &ends);
// The line's length when both its ends lie inside [min, max] (bounds included), else 0.
double LineLengthInBox(const TVector3 &min, const TVector3 &max, const ax::Object &line);
