#pragma once
// The parallel projection of the host's view: the drawing's own view (plan from above, south-east
// isometric, or any other direction a drawing file holds), with a scale and an offset in pixels.
#include "platform/acad/shape.h"

#include <QList>
#include <QPointF>
#include <QSize>

namespace acadhost {

// Other: a view direction the drawing brought that neither menu choice gives.
enum class ViewKind { Plan, Isometric, Other };

// The world to display map of a view choice, as the drawing keeps it (rows: the screen's right,
// its up and the direction towards the viewer).
ax::Matrix ViewMatrix(ViewKind kind);
// Which choice a world to display map is (its translation aside).
ViewKind KindOf(const ax::Matrix &worldToDisplay);

class Projection {
public:
    Projection();
    void SetKind(ViewKind kind) { SetView(ViewMatrix(kind)); }
    // Looks along the drawing's view: world to display, rows 0..2 the display's axes.
    void SetView(const ax::Matrix &worldToDisplay);
    ViewKind Kind() const { return kind_; }
    const ax::Matrix &ViewShown() const { return view_; }

    // Fits the picture of the world points into a view of `size` pixels with a margin around it.
    void Fit(const QList<ax::Point3> &points, QSize size);
    // Zooms by `factor` keeping the world point under `screen` where it is.
    void ZoomAt(QPointF screen, double factor);
    void Pan(QPointF pixels) { origin_ += pixels; }
    double Scale() const { return scale_; }

    QPointF ToScreen(const ax::Point3 &p) const;
    // Distance along the line of sight; smaller is nearer to the viewer.
    double Depth(const ax::Point3 &p) const;
    // The world point under a screen point at a depth.
    ax::Point3 FromScreen(QPointF screen, double depth) const;
    // The world point under a screen point on the ground plane (z = 0).
    ax::Point3 OnGround(QPointF screen) const;
    ax::Point3 TowardsViewer() const { return toViewer_; }

private:
    ViewKind kind_ = ViewKind::Plan;
    ax::Matrix view_;
    ax::Point3 right_{}, up_{}, toViewer_{};
    double scale_ = 1;
    QPointF origin_; // where the world origin lies on the screen
};

} // namespace acadhost
