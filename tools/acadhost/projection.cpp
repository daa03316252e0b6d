#include "acadhost/projection.h"

#include <algorithm>
#include <cmath>

namespace acadhost {

using acad::Dot;

Projection::Projection()
{
    SetKind(ViewKind::Plan);
}

void Projection::SetKind(ViewKind kind)
{
    kind_ = kind;
    if (kind == ViewKind::Plan) {
        right_ = {1, 0, 0};
        up_ = {0, 1, 0};
        toViewer_ = {0, 0, 1};
        return;
    }
    const double r2 = std::sqrt(2.0), r3 = std::sqrt(3.0), r6 = std::sqrt(6.0);
    right_ = {1 / r2, 1 / r2, 0};
    up_ = {-1 / r6, 1 / r6, 2 / r6};
    toViewer_ = {1 / r3, -1 / r3, 1 / r3};
}

void Projection::Fit(const acad::Box3 &box, QSize size)
{
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (int i = 0; i < 8; ++i) {
        const ax::Point3 p = box.Corner(i);
        const double x = Dot(p, right_), y = Dot(p, up_);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    const double margin = 0.08;
    const double w = std::max(maxX - minX, 1e-6), h = std::max(maxY - minY, 1e-6);
    scale_ = std::min(size.width() * (1 - 2 * margin) / w, size.height() * (1 - 2 * margin) / h);
    if (!std::isfinite(scale_) || scale_ <= 0)
        scale_ = 1;
    const double cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
    origin_ = QPointF(size.width() / 2.0 - cx * scale_, size.height() / 2.0 + cy * scale_);
}

void Projection::ZoomAt(QPointF screen, double factor)
{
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
    const double t = -p[2] / toViewer_[2];
    return {p[0] + t * toViewer_[0], p[1] + t * toViewer_[1], 0};
}

} // namespace acadhost
