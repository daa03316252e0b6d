#pragma once
// Points, directions, boxes and transformation matrices of the stand-in drawing program and its
// host, in one place. Matrices are the drawing program's 4x4 transformations: the linear part in
// the upper left 3x3, the translation in the last column.
#include "platform/automation/automation.h"

#include <QList>
#include <algorithm>
#include <cmath>

namespace acad {

inline ax::Point3 Plus(const ax::Point3 &a, const ax::Point3 &b)
{
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}

inline ax::Point3 Minus(const ax::Point3 &a, const ax::Point3 &b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

inline ax::Point3 Times(const ax::Point3 &a, double k)
{
    return {a[0] * k, a[1] * k, a[2] * k};
}

inline double Dot(const ax::Point3 &a, const ax::Point3 &b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline ax::Point3 Cross(const ax::Point3 &a, const ax::Point3 &b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

inline double Length(const ax::Point3 &a)
{
    return std::sqrt(Dot(a, a));
}

// The unit vector along `a`; the zero vector stays zero.
inline ax::Point3 Normalized(const ax::Point3 &a)
{
    const double length = Length(a);
    return length > 0 ? Times(a, 1 / length) : a;
}

// The in-plane axes of an object lying in the plane with this normal (the drawing program's
// arbitrary-axis rule).
inline void PlaneAxes(const ax::Point3 &normal, ax::Point3 &xAxis, ax::Point3 &yAxis)
{
    const ax::Point3 n = Normalized(normal);
    const bool nearZ = std::abs(n[0]) < 1.0 / 64 && std::abs(n[1]) < 1.0 / 64;
    xAxis = Normalized(Cross(nearZ ? ax::Point3{0, 1, 0} : ax::Point3{0, 0, 1}, n));
    yAxis = Cross(n, xAxis);
}

// The baseline and upward directions of a text with this normal, turned by `rotation` radians
// in its plane.
inline void TextAxes(const ax::Point3 &normal, double rotation, ax::Point3 &baseline, ax::Point3 &up)
{
    ax::Point3 xAxis, yAxis;
    PlaneAxes(normal, xAxis, yAxis);
    const double c = std::cos(rotation), s = std::sin(rotation);
    baseline = Plus(Times(xAxis, c), Times(yAxis, s));
    up = Plus(Times(xAxis, -s), Times(yAxis, c));
}

inline ax::Point3 TransformPoint(const ax::Matrix &m, const ax::Point3 &p)
{
    ax::Point3 r;
    for (int i = 0; i < 3; ++i)
        r[i] = m.m[i][0] * p[0] + m.m[i][1] * p[1] + m.m[i][2] * p[2] + m.m[i][3];
    return r;
}

// A direction or displacement: the translation does not apply.
inline ax::Point3 TransformVector(const ax::Matrix &m, const ax::Point3 &v)
{
    ax::Point3 r;
    for (int i = 0; i < 3; ++i)
        r[i] = m.m[i][0] * v[0] + m.m[i][1] * v[1] + m.m[i][2] * v[2];
    return r;
}

inline ax::Matrix Multiply(const ax::Matrix &a, const ax::Matrix &b)
{
    ax::Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

// The determinant of the linear part.
inline double LinearDeterminant(const ax::Matrix &matrix)
{
    const auto &m = matrix.m;
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
           + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// The uniform scale of a similarity's linear part.
inline double UniformScale(const ax::Matrix &m)
{
    return std::cbrt(std::abs(LinearDeterminant(m)));
}

// The inverse of an affine map (row 3 = 0 0 0 1).
inline ax::Matrix InverseAffine(const ax::Matrix &m)
{
    const double d = LinearDeterminant(m);
    ax::Matrix r;
    const auto &a = m.m;
    r.m[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) / d;
    r.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) / d;
    r.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / d;
    r.m[1][0] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) / d;
    r.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / d;
    r.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) / d;
    r.m[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) / d;
    r.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) / d;
    r.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / d;
    for (int i = 0; i < 3; ++i)
        r.m[i][3] = -(r.m[i][0] * a[0][3] + r.m[i][1] * a[1][3] + r.m[i][2] * a[2][3]);
    r.m[3][3] = 1;
    return r;
}

struct Box3 {
    ax::Point3 min{}, max{};
    ax::Point3 Size() const { return Minus(max, min); }
    ax::Point3 Center() const { return Times(Plus(min, max), 0.5); }
    // Corner 0..7: bit 0 picks max x, bit 1 max y, bit 2 max z.
    ax::Point3 Corner(int i) const { return {(i & 1) ? max[0] : min[0], (i & 2) ? max[1] : min[1], (i & 4) ? max[2] : min[2]}; }
    // Grows the box to hold `other` as well.
    void Add(const Box3 &other)
    {
        for (int i = 0; i < 3; ++i) {
            min[i] = std::min(min[i], other.min[i]);
            max[i] = std::max(max[i], other.max[i]);
        }
    }
};

// The box around the points; an empty list gives the zero box.
inline Box3 BoxOf(const QList<ax::Point3> &points)
{
    if (points.isEmpty())
        return {};
    Box3 box{points.first(), points.first()};
    for (const ax::Point3 &p : points)
        box.Add({p, p});
    return box;
}

} // namespace acad
