/*
 * Maps world points to pixels and back for a parallel view. SetView takes unit axes from the rows
 * of the view matrix, Fit and ZoomAt change only the scale and the offset, and the remaining
 * methods convert with both. Screen y grows downwards, hence the minus signs on the up coordinate.
 * FromScreen undoes ToScreen and Depth only while the three axes are perpendicular to each other.
 */
#include "acadhost/projection.h"

#include "platform/acad/document.h"

#include <algorithm>
#include <cmath>

namespace acadhost {

using acad::Dot;

ax::Matrix ViewMatrix(ViewKind kind)
{
    return kind == ViewKind::Isometric ? acad::SouthEastIsometricView() : acad::PlanView();
}

ViewKind KindOf(const ax::Matrix &worldToDisplay)
{
    // Rounding in a stored matrix must not turn a preset into Other, so each of the nine cells may
    // differ by just under 1e-9.
    for (ViewKind kind : {ViewKind::Plan, ViewKind::Isometric}) {
        const ax::Matrix preset = ViewMatrix(kind);
        bool same = true;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                same = same && std::abs(preset.m[r][c] - worldToDisplay.m[r][c]) < 1e-9;
        if (same)
            return kind;
    }
    return ViewKind::Other;
}

Projection::Projection()
{
    SetKind(ViewKind::Plan);
}

void Projection::SetView(const ax::Matrix &worldToDisplay)
{
    view_ = worldToDisplay;
    const auto &m = worldToDisplay.m;
    right_ = acad::Normalized({m[0][0], m[0][1], m[0][2]});
    up_ = acad::Normalized({m[1][0], m[1][1], m[1][2]});
    toViewer_ = acad::Normalized({m[2][0], m[2][1], m[2][2]});
    kind_ = KindOf(worldToDisplay);
}

void Projection::Fit(const QList<ax::Point3> &points, QSize size)
{
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (const ax::Point3 &p : points) {
        const double x = Dot(p, right_), y = Dot(p, up_);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    const double margin = 0.08;
    const double w = std::max(maxX - minX, 1e-6), h = std::max(maxY - minY, 1e-6);
    // The tighter direction decides: 200 units across 1000 pixels allow 1000 * 0.84 / 200 = 4.2
    // pixels per unit.
    scale_ = std::min(size.width() * (1 - 2 * margin) / w, size.height() * (1 - 2 * margin) / h);
    // A view without width or height gives 0 here, and FromScreen divides by the scale.
    if (!std::isfinite(scale_) || scale_ <= 0)
        scale_ = 1;
    const double cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
    origin_ = QPointF(size.width() / 2.0 - cx * scale_, size.height() / 2.0 + cy * scale_);
}

void Projection::ZoomAt(QPointF screen, double factor)
{
    // With the origin at 40, the cursor at 100 and factor 2, the origin goes to -20: the distance
    // of 60 pixels becomes 120 at twice the scale, the same world point.
    origin_ = screen + (origin_ - screen) * factor;
    scale_ *= factor;
}

QPointF Projection::ToScreen(const ax::Point3 &p) const
{
    return origin_ + QPointF(Dot(p, right_), -Dot(p, up_)) * scale_;
}

double Projection::Depth(const ax::Point3 &p) const
{
    return -Dot(p, toViewer_);
}

ax::Point3 Projection::FromScreen(QPointF screen, double depth) const
{
    const double a = (screen.x() - origin_.x()) / scale_;
    const double b = -(screen.y() - origin_.y()) / scale_;
    ax::Point3 p{};
    for (int i = 0; i < 3; ++i)
        p[i] = a * right_[i] + b * up_[i] - depth * toViewer_[i];
    return p;
}

ax::Point3 Projection::OnGround(QPointF screen) const
{
    const ax::Point3 p = FromScreen(screen, 0);
    if (std::abs(toViewer_[2]) < 1e-9)
        return p; // looking along the ground: the point under the screen point itself
    // Slides along the line of sight until z is 0, which leaves the screen position unchanged.
    const double t = -p[2] / toViewer_[2];
    return {p[0] + t * toViewer_[0], p[1] + t * toViewer_[1], 0};
}

} // namespace acadhost
