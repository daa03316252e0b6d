/*
 * Paints the icons and colour panels that tell a panel's edges apart. BandImageEdges turns an
 * image number into a list of edges, and BandImage draws one stroke for each of them. EdgeColor
 * supplies the colours of both the strokes and EdgeColorPanel, so the two cannot drift apart.
 */
#include "details/bandimages.h"

#include <QFrame>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <array>

QColor EdgeColor(int edge)
{
    switch (edge) {
    case 0: return QColor(255, 0, 0);   // red
    case 1: return QColor(255, 0, 255); // fuchsia
    case 2: return QColor(0, 255, 0);   // lime
    case 3: return QColor(0, 0, 255);   // blue
    // An invalid colour marks an edge without one; EdgeColorPanel tests for it and leaves such a
    // panel unfilled.
    default: return QColor();
    }
}

QFrame *EdgeColorPanel(QWidget *parent, const char *name, int edge, int width)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setFixedSize(width, 21);
    if (EdgeColor(edge).isValid()) {
        panel->setAutoFillBackground(true);
        QPalette palette = panel->palette();
        palette.setColor(QPalette::Window, EdgeColor(edge));
        panel->setPalette(palette);
    }
    return panel;
}

QList<int> BandImageEdges(int image)
{
    static const std::array<QList<int>, 18> edges{{
        {},           // 0 no band
        {3},          // 1
        {1},          // 2
        {2},          // 3
        {0},          // 4
        {0, 1},       // 5
        {3, 1},       // 6
        {3, 2},       // 7
        {1, 2},       // 8
        {0, 3},       // 9
        {0, 2},       // 10
        {3, 1, 2},    // 11
        {3, 0, 2},    // 12
        {0, 3, 1},    // 13
        {0, 2, 1},    // 14
        {0, 3, 2, 1}, // 15
        {0, 1, 2, 3, 4}, // 16
        {4},          // 17 the cammed edge
    }};
    if (image < 0 || image >= int(edges.size()))
        return {};
    return edges[std::size_t(image)];
}

QIcon BandImage(int image)
{
    constexpr int size = 16;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QRect panel(3, 3, 10, 10);
    p.fillRect(panel, QColor(236, 220, 190));
    p.setPen(QPen(Qt::gray, 1));
    // A 1 pixel outline reaches one pixel past the rectangle's width and height, so shrinking it
    // keeps the outline on the filled square.
    p.drawRect(panel.adjusted(0, 0, -1, -1));
    const QList<int> edges = BandImageEdges(image);
    // Strokes overlap at the corners and the later one lies on top, so the order within a list
    // shows: image 6, {3, 1}, has the top stroke over the right one.
    for (int edge : edges) {
        if (edge == 4) {
            QPainterPath curve(QPointF(4, 12));
            curve.cubicTo(QPointF(6, 4), QPointF(10, 14), QPointF(12, 4));
            p.setPen(QPen(Qt::black, 2));
            p.drawPath(curve);
            continue;
        }
        p.setPen(QPen(EdgeColor(edge), 3, Qt::SolidLine, Qt::FlatCap));
        switch (edge) {
        case 0: p.drawLine(1, 14, 15, 14); break;
        case 1: p.drawLine(1, 1, 15, 1); break;
        case 2: p.drawLine(1, 1, 1, 15); break;
        case 3: p.drawLine(14, 1, 14, 15); break;
        }
    }
    // Just number 0 gets the cross. A number outside the table has no edges either, but shows the
    // plain panel.
    if (image == 0) {
        // No band: the panel crossed out.
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(4, 4, 12, 12);
        p.drawLine(12, 4, 4, 12);
    }
    return QIcon(pixmap);
}
