/*
 * Does the vector arithmetic of the drawing commands and applies it to AutoCAD entities. For a
 * panel that lies askew, ChooseFlatAxes assigns its axes to world X and Y, NeedsAlignment decides
 * whether a turned copy is worth making, and AlignEntity turns that copy in the drawing itself.
 * For views, ComputeCsMatrix samples AutoCAD's translation and solves for the matrix in the
 * connection's FMatrix, which TransformByCsMatrix then uses. The box functions place four boxes
 * around a panel's edges and measure lines inside a box.
 */
#include "cad/vectors.h"

#include "cad/acadobj.h"
#include "platform/win/sysutils.h"

#include <cmath>
#include <utility>

namespace {

// A copy of the entity turned about base so that u lies along world X and v along Y. A copy
// that cannot be turned is taken out again: a stray duplicate would stay in the user's drawing.
ax::Object AlignedCopy(const ax::Object &entity, const TVector3 &base, const TVector3 &u, const TVector3 &v)
{
    const ax::Object copy = entity.CallObject(QStringLiteral("Copy"));
    try {
        // AlignEntity applies three transformations one after another, so a failure in between
        // leaves the copy shifted or half turned.
        AlignEntity(copy, base, u, v);
    } catch (...) {
        win::IgnoreFailure("the failure to turn the copy is the one to report",
                           [&copy] { copy.Call(QStringLiteral("Delete")); });
        throw;
    }
    return copy;
}

} // namespace

TVector3 MakeVector(double x, double y, double z) { return TVector3{x, y, z}; }

TVector3 AddVectors(const TVector3 &a, const TVector3 &b) { return {a.X + b.X, a.Y + b.Y, a.Z + b.Z}; }

TVector3 AddVectors3(const TVector3 &a, const TVector3 &b, const TVector3 &c)
{
    return {a.X + b.X + c.X, a.Y + b.Y + c.Y, a.Z + b.Z + c.Z};
}

TVector3 ScaleVector(const TVector3 &v, double k) { return {k * v.X, k * v.Y, k * v.Z}; }

double DotProduct(const TVector3 &a, const TVector3 &b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }

TVector3 CrossProduct(const TVector3 &a, const TVector3 &b)
{
    return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}

// For example (3, 4, 0) has length 5 and becomes (0.6, 0.8, 0). A zero vector passes through
// without a division by zero, and NeedsAlignment later treats it as a missing axis.
TVector3 NormalizeVector(const TVector3 &v)
{
    const double length = std::sqrt(DotProduct(v, v));
    if (length == 0)
        return v;
    return {v.X / length, v.Y / length, v.Z / length};
}

bool VectorsEqual(const TVector3 &a, const TVector3 &b) { return a.X == b.X && a.Y == b.Y && a.Z == b.Z; }

bool VectorsEqualEps(const TVector3 &a, const TVector3 &b, double eps)
{
    return std::fabs(a.X - b.X) < eps && std::fabs(a.Y - b.Y) < eps && std::fabs(a.Z - b.Z) < eps;
}

// The matrix is reduced to a triangle in a local copy, and the product of the pivots is the
// determinant. For {{0, 2}, {3, 4}} the rows are exchanged, which makes det -1; the pivots 3 and 2
// then give -6. The copy is a fixed 4 x 4 array, so a larger n would write past it.
double Determinant(const TDeterminantMatrix &m, int n)
{
    // Elimination with the largest pivot of each column; a row exchange flips the sign.
    double a[4][4];
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            a[r][c] = m[r][c];
    double det = 1;
    for (int col = 0; col < n; ++col) {
        int pivot = col;
        for (int r = col + 1; r < n; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
                pivot = r;
        // The largest entry left in the column is zero, so the matrix is singular; returning here
        // also keeps the division below away from a zero pivot.
        if (a[pivot][col] == 0)
            return 0;
        if (pivot != col) {
            for (int c = 0; c < n; ++c)
                std::swap(a[pivot][c], a[col][c]);
            det = -det;
        }
        det *= a[col][col];
        for (int r = col + 1; r < n; ++r) {
            const double factor = a[r][col] / a[col][col];
            if (factor == 0)
                continue;
            for (int c = col; c < n; ++c)
                a[r][c] -= factor * a[col][c];
        }
    }
    return det;
}

// Unknown j is the determinant of m with column j replaced by b, divided by the determinant of m
// itself. The column is exchanged in place and put back before the next one, so m must not be used
// elsewhere meanwhile. x must be a different vector from b, because b is read again after the
// first unknowns are written.
void SolveLinearSystem(TDeterminantMatrix &m, const std::vector<double> &b, int n, std::vector<double> &x)
{
    const double d = Determinant(m, n);
    if (d == 0)
        return;
    if (int(x.size()) < n)
        x.resize(n);
    for (int j = 0; j < n; ++j) {
        std::vector<double> column(n);
        for (int r = 0; r < n; ++r) {
            column[r] = m[r][j];
            m[r][j] = b[r];
        }
        x[j] = Determinant(m, n) / d;
        for (int r = 0; r < n; ++r)
            m[r][j] = column[r];
    }
}

// Only the size of the components counts in the choice; the signs are put right at the end. With a
// = (0, 1, 0) and b = (0, 0, -1), c is (-1, 0, 0): c has the largest X and becomes u, turned to
// (1, 0, 0), and v is a. On a tie in X between a and b, b is not chosen, because the comparisons
// are strict.
void ChooseFlatAxes(const TVector3 &a, const TVector3 &b, TVector3 &u, TVector3 &v)
{
    const TVector3 c = CrossProduct(a, b);
    enum { A, B, C } uIs;
    if (std::fabs(b.X) > std::fabs(c.X) && std::fabs(b.X) > std::fabs(a.X))
        uIs = B;
    else if (std::fabs(c.X) > std::fabs(a.X))
        uIs = C;
    else
        uIs = A;
    switch (uIs) {
    case B:
        u = b;
        v = std::fabs(c.Y) > std::fabs(a.Y) ? c : a;
        break;
    case A:
        u = a;
        v = std::fabs(c.Y) > std::fabs(b.Y) ? c : b;
        break;
    case C:
        u = c;
        v = std::fabs(b.Y) > std::fabs(a.Y) ? b : a;
        break;
    }
    if (u.X < 0)
        u = ScaleVector(u, -1);
    if (v.Y < 0)
        v = ScaleVector(v, -1);
}

bool NeedsAlignment(const TVector3 &a, const TVector3 &b, const TVector3 &u, const TVector3 &v)
{
    const TVector3 zero{};
    // A zero vector means the detail has no such axis, so there is nothing to turn by.
    if (VectorsEqual(a, zero) || VectorsEqual(b, zero))
        return false;
    static const TVector3 worldAxes[] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}, {0, -1, 0}, {-1, 0, 0}};
    for (const TVector3 &axis : worldAxes)
        if (VectorsEqualEps(a, axis, 1e-12))
            return false;
    // Axes that are not perpendicular cannot be the rows of a rotation; AlignEntity would distort
    // the solid with them.
    if (std::fabs(DotProduct(u, v)) > 1e-10)
        return false;
    // The absolute components of a unit vector add up to 1 only when it lies along a world axis:
    // (0.6, 0.8, 0) gives 1.4. When both sums are 1 the panel is already straight.
    const double uSum = std::fabs(u.X) + std::fabs(u.Y) + std::fabs(u.Z);
    const double vSum = std::fabs(v.X) + std::fabs(v.Y) + std::fabs(v.Z);
    if (uSum == 1 && vSum == 1)
        return false;
    return true;
}

// Solves a + t(b - a) = c + u(d - c) in X and Y. For (0,0)-(2,2) and (0,2)-(2,0), den is 8 and
// both s and r are 4, so t and u are 0.5 and the segments cross in their middles.
bool SegmentsCross(const TVector3 &a, const TVector3 &b, const TVector3 &c, const TVector3 &d)
{
    const double den = (a.X - b.X) * (d.Y - c.Y) - (a.Y - b.Y) * (d.X - c.X);
    const double s = (a.X - c.X) * (d.Y - c.Y) - (a.Y - c.Y) * (d.X - c.X);
    const double r = (a.X - b.X) * (a.Y - c.Y) - (a.Y - b.Y) * (a.X - c.X);
    // Parallel segments, collinear overlapping ones and segments without length in plan all have
    // den 0 and count as not crossing.
    if (den == 0)
        return false;
    const double t = s / den;
    if (!(t > 0 && t < 1))
        return false;
    const double u = r / den;
    if (!(u > 0 && u < 1))
        return false;
    const double zOnAb = a.Z + t * (b.Z - a.Z);
    const double zOnCd = c.Z + u * (d.Z - c.Z);
    return std::fabs(zOnAb - zOnCd) < 1e-17;
}

bool PointInBox(const TVector3 &min, const TVector3 &max, const TVector3 &p)
{
    return min.X <= p.X && p.X <= max.X && min.Y <= p.Y && p.Y <= max.Y && min.Z <= p.Z && p.Z <= max.Z;
}

// The two in-plane axes are those left after the thinnest one; ties go to the last branch, Y and
// Z. For a box from (0, 0, 0) to (600, 400, 18), Z is thinnest, so edges 0 and 1 are the faces Y =
// 0 and Y = 400, and edges 2 and 3 are X = 0 and X = 600. Edge 0 gets the box (-5, -5, -5) to
// (605, 5, 23).
std::array<TVector3, 8> BuildEdgeGeometry(const TVector3 &min, const TVector3 &max)
{
    const double dx = max.X - min.X;
    const double dy = max.Y - min.Y;
    const double dz = max.Z - min.Z;
    // Axis 0 = X, 1 = Y, 2 = Z. The first in-plane axis carries edges 0 and 1, the second 2 and 3.
    int first, second;
    if (dy < dx && dy < dz) {
        first = 0;
        second = 2;
    } else if (dz < dx && dz < dy) {
        first = 1;
        second = 0;
    } else {
        first = 1;
        second = 2;
    }
    const double lo[3] = {min.X, min.Y, min.Z};
    const double hi[3] = {max.X, max.Y, max.Z};
    std::array<TVector3, 8> corners;
    for (int edge = 0; edge < 4; ++edge) {
        double boxLo[3], boxHi[3];
        for (int axis = 0; axis < 3; ++axis) {
            boxLo[axis] = lo[axis] - 5;
            boxHi[axis] = hi[axis] + 5;
        }
        const int axis = edge < 2 ? first : second;
        const double face = edge % 2 == 0 ? lo[axis] : hi[axis];
        // Across its face the box reaches only 5 to either side; on the other two axes it keeps
        // the whole panel widened by 5.
        boxLo[axis] = face - 5;
        boxHi[axis] = face + 5;
        corners[2 * edge] = {boxLo[0], boxLo[1], boxLo[2]};
        corners[2 * edge + 1] = {boxHi[0], boxHi[1], boxHi[2]};
    }
    return corners;
}

TVector3 VarArrayToVector(const QVariant &value)
{
    const ax::Point3 p = ax::ToPoint(value);
    return {p[0], p[1], p[2]};
}

QVariant VectorToVarArray(const TVector3 &v) { return ax::FromPoint(v.X, v.Y, v.Z); }

TVector3 TranslatePoint(TAbstrAcadObj &acad, const TVector3 &p)
{
    // World (0) to the display coordinates of the current view (3), no displacement.
    const ax::Object utility = acad.FDoc.GetObject(QStringLiteral("Utility"));
    return VarArrayToVector(utility.Call(QStringLiteral("TranslateCoordinates"), {VectorToVarArray(p), 0, 3, 0}));
}

// Each world coordinate is taken as a linear function of the display coordinates, with four
// unknowns, so four samples settle it. If the display X were the world X plus 10, row 0 would come
// out as 1, 0, 0, -10. The matrix belongs to the view that is current during the call and must be
// computed again after the view changes.
void ComputeCsMatrix(TAbstrAcadObj &acad)
{
    // The last three points lie in the plane X + Y + Z = 1 and the first one outside it; four
    // points in one plane would make the system singular.
    const TVector3 samples[4] = {{2, 2, 2}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    TDeterminantMatrix m(4, std::vector<double>(4));
    for (int k = 0; k < 4; ++k) {
        const TVector3 t = TranslatePoint(acad, samples[k]);
        m[k] = {t.X, t.Y, t.Z, 1};
    }
    // Row r of the matrix maps display coordinates to world coordinate r of the samples.
    for (int r = 0; r < 3; ++r) {
        std::vector<double> b(4);
        for (int k = 0; k < 4; ++k)
            b[k] = r == 0 ? samples[k].X : r == 1 ? samples[k].Y : samples[k].Z;
        // Starting from the present row is what keeps it when the system has no solution, since
        // the solver then leaves its output alone.
        std::vector<double> row(acad.FMatrix[r], acad.FMatrix[r] + 4);
        SolveLinearSystem(m, b, 4, row);
        std::copy(row.begin(), row.end(), acad.FMatrix[r]);
    }
    acad.FMatrix[3][0] = 0;
    acad.FMatrix[3][1] = 0;
    acad.FMatrix[3][2] = 0;
    acad.FMatrix[3][3] = 1;
}

// Uses what ComputeCsMatrix last stored. The bottom row is 0, 0, 0, 1, so no division by a fourth
// coordinate is needed.
TVector3 TransformByCsMatrix(const TAbstrAcadObj &acad, const TVector3 &p)
{
    const auto &m = acad.FMatrix;
    return {m[0][0] * p.X + m[0][1] * p.Y + m[0][2] * p.Z + m[0][3],
            m[1][0] * p.X + m[1][1] * p.Y + m[1][2] * p.Z + m[1][3],
            m[2][0] * p.X + m[2][1] * p.Y + m[2][2] * p.Z + m[2][3]};
}

// u and v must be perpendicular unit vectors. As rows of the matrix they give dot products, so u
// itself lands on (1, 0, 0) and v on (0, 1, 0); taking w as u x v keeps the turn free of
// mirroring.
void AlignEntity(const ax::Object &entity, const TVector3 &base, const TVector3 &u, const TVector3 &v)
{
    const TVector3 w = CrossProduct(u, v);
    ax::Matrix toOrigin = ax::Matrix::Identity();
    toOrigin.m[0][3] = -base.X;
    toOrigin.m[1][3] = -base.Y;
    toOrigin.m[2][3] = -base.Z;
    ax::Matrix rotation = ax::Matrix::Identity();
    rotation.m[0] = {u.X, u.Y, u.Z, 0};
    rotation.m[1] = {v.X, v.Y, v.Z, 0};
    rotation.m[2] = {w.X, w.Y, w.Z, 0};
    ax::Matrix back = ax::Matrix::Identity();
    back.m[0][3] = base.X;
    back.m[1][3] = base.Y;
    back.m[2][3] = base.Z;
    // The order matters: the rotation turns about the origin, so base is moved there first and
    // moved back last, which leaves base where it was.
    for (const ax::Matrix &step : {toOrigin, rotation, back})
        entity.Call(QStringLiteral("TransformBy"), {ax::FromMatrix(step)});
}

ax::Object CopyEntityFlatAt(const ax::Object &entity, const TVector3 &a, const TVector3 &b, const TVector3 &base)
{
    TVector3 u, v;
    ChooseFlatAxes(a, b, u, v);
    if (!NeedsAlignment(a, b, u, v))
        return {};
    return AlignedCopy(entity, base, u, v);
}

ax::Object CopyEntityFlat(const ax::Object &entity, const TVector3 &a, const TVector3 &b)
{
    TVector3 u, v;
    ChooseFlatAxes(a, b, u, v);
    if (!NeedsAlignment(a, b, u, v))
        return {};
    // The pivot is the low corner of the original's box, read before the copy is made.
    QVariant low, high;
    entity.Call(QStringLiteral("GetBoundingBox"), {ax::Out(low), ax::Out(high)});
    return AlignedCopy(entity, VarArrayToVector(low), u, v);
}

TLineEnds ReadLineEnds(const ax::Object &line)
{
    return {VarArrayToVector(line.Get(QStringLiteral("StartPoint"))),
            VarArrayToVector(line.Get(QStringLiteral("EndPoint")))};
}

// A box is convex, so with both ends inside the whole line is inside. A line that passes through
// the box but ends outside it does not count.
bool LineInBox(const TVector3 &min, const TVector3 &max, const TLineEnds &ends)
{
    return PointInBox(min, max, ends.start) && PointInBox(min, max, ends.end);
}

double LineLengthInBox(const TVector3 &min, const TVector3 &max, const ax::Object &line)
{
    if (LineInBox(min, max, ReadLineEnds(line)))
        return ax::ToDouble(line.Get(QStringLiteral("Length")));
    return 0;
}
