#include "acadhost/renderer.h"

#include "acadhost/tessellation.h"

#include "platform/acad/acicolors.h"
#include "platform/acad/document.h"
#include "platform/acad/entities.h"
#include "platform/acad/mtextcodes.h"

#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace acadhost {

using acad::Cross;
using acad::Dot;
using acad::Minus;
using acad::Normalized;
using acad::Plus;

namespace {

QColor Shaded(const QColor &base, double light)
{
    return QColor::fromRgbF(base.redF() * light, base.greenF() * light, base.blueF() * light);
}

QColor Lighter(const QColor &base)
{
    return QColor::fromRgbF(0.5 + base.redF() / 2, 0.5 + base.greenF() / 2, 0.5 + base.blueF() / 2);
}

} // namespace

// Colour, depth and what each pixel shows.
struct Renderer::Raster {
    int width = 0, height = 0;
    QImage image;
    QVector<float> depth;
    QVector<int> entity, face;

    void Reset(QSize size)
    {
        width = size.width();
        height = size.height();
        image = QImage(size, QImage::Format_RGB32);
        image.fill(Renderer::Background());
        depth.fill(std::numeric_limits<float>::infinity(), width * height);
        entity.fill(-1, width * height);
        face.fill(-1, width * height);
    }

    void Triangle(const QPointF (&s)[3], const double (&d)[3], QRgb color, int ent, int fc)
    {
        const double area = (s[1].x() - s[0].x()) * (s[2].y() - s[0].y()) - (s[2].x() - s[0].x()) * (s[1].y() - s[0].y());
        if (std::abs(area) < 1e-12)
            return;
        const int x0 = std::max(0, int(std::floor(std::min({s[0].x(), s[1].x(), s[2].x()}))));
        const int x1 = std::min(width - 1, int(std::ceil(std::max({s[0].x(), s[1].x(), s[2].x()}))));
        const int y0 = std::max(0, int(std::floor(std::min({s[0].y(), s[1].y(), s[2].y()}))));
        const int y1 = std::min(height - 1, int(std::ceil(std::max({s[0].y(), s[1].y(), s[2].y()}))));
        for (int y = y0; y <= y1; ++y) {
            QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = x0; x <= x1; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                double w[3];
                for (int i = 0; i < 3; ++i) {
                    const QPointF &a = s[(i + 1) % 3], &b = s[(i + 2) % 3];
                    w[i] = ((b.x() - a.x()) * (py - a.y()) - (px - a.x()) * (b.y() - a.y())) / area;
                }
                if (w[0] < 0 || w[1] < 0 || w[2] < 0)
                    continue;
                const float z = float(w[0] * d[0] + w[1] * d[1] + w[2] * d[2]);
                const int k = y * width + x;
                if (z >= depth[k])
                    continue;
                depth[k] = z;
                line[x] = color;
                entity[k] = ent;
                face[k] = fc;
            }
        }
    }

    // A line drawn where nothing nearer than `bias` covers it.
    void Segment(QPointF a, QPointF b, double da, double db, QRgb color, double bias)
    {
        const int steps = int(std::ceil(std::max(std::abs(b.x() - a.x()), std::abs(b.y() - a.y())))) + 1;
        for (int i = 0; i <= steps; ++i) {
            const double t = double(i) / steps;
            const int x = int(std::floor(a.x() + (b.x() - a.x()) * t));
            const int y = int(std::floor(a.y() + (b.y() - a.y()) * t));
            if (x < 0 || y < 0 || x >= width || y >= height)
                continue;
            const int k = y * width + x;
            if (da + (db - da) * t <= depth[k] + bias)
                reinterpret_cast<QRgb *>(image.scanLine(y))[x] = color;
        }
    }
};

Renderer::Renderer() : raster_(std::make_unique<Raster>()) {}
Renderer::~Renderer() = default;

bool IsVisible(const acad::Document &document, const acad::Entity &entity)
{
    const auto layer = document.LayerTable().Find(entity.LayerName());
    return !layer || (layer->LayerOn() && !layer->Freeze());
}

QColor ScreenColor(const acad::Document &document, int color, const QString &layerName)
{
    if (color == acad::kColorByLayer) {
        const auto layer = document.LayerTable().Find(layerName);
        color = layer ? std::abs(layer->Color()) : 7;
    }
    if (color == acad::kColorByBlock)
        color = 7;
    return acad::AciColor(color);
}

acad::Box3 Renderer::Extents(const acad::Document &document)
{
    acad::Box3 box{{1e300, 1e300, 1e300}, {-1e300, -1e300, -1e300}};
    bool any = false;
    for (const auto &entity : document.ModelSpace().Entities()) {
        if (entity->IsErased() || !IsVisible(document, *entity))
            continue;
        acad::Box3 b;
        try {
            acad::GeometryBoundary([&] { b = entity->Bounds(); });
        } catch (const std::exception &) {
            continue; // a box the geometry cannot give leaves the entity out of the extents
        }
        box.Add(b);
        any = true;
    }
    if (!any)
        return acad::Box3{{0, 0, 0}, {100, 100, 0}};
    return box;
}

QImage Renderer::Render(const acad::Document &document, const Projection &projection, QSize size, const Options &options)
{
    Raster &raster = *raster_;
    raster.Reset(size);
    drawn_.clear();
    screenBoxes_.clear();

    const acad::Box3 extents = Extents(document);
    const double diagonal = acad::Length(extents.Size());
    const double bias = std::max(3.0 / projection.Scale(), diagonal * 1e-3);
    const ax::Point3 light = Normalized(Plus(projection.TowardsViewer(), ax::Point3{-0.3, 0.2, 0.5}));
    const QRgb edgeColor = QColor(16, 16, 16).rgb();

    auto screen = [&](const ax::Point3 &p) { return projection.ToScreen(p); };
    auto depth = [&](const ax::Point3 &p) { return projection.Depth(p); };
    auto shadeTriangle = [&](const ax::Point3 *p, const QColor &base, int ent, int fc) {
        const ax::Point3 normal = Normalized(Cross(Minus(p[1], p[0]), Minus(p[2], p[0])));
        const double lit = 0.35 + 0.65 * std::abs(Dot(normal, light));
        const QPointF s[3] = {screen(p[0]), screen(p[1]), screen(p[2])};
        const double d[3] = {depth(p[0]), depth(p[1]), depth(p[2])};
        raster.Triangle(s, d, Shaded(base, lit).rgb(), ent, fc);
    };
    auto outline = [&](const Polyline &line, QRgb color, bool hidden) {
        for (int i = 1; i < line.size(); ++i)
            raster.Segment(screen(line[i - 1]), screen(line[i]), depth(line[i - 1]), depth(line[i]), color,
                           hidden ? bias : std::numeric_limits<double>::infinity());
    };

    // Texts and other flat things go over the picture afterwards.
    QList<std::function<void(QPainter &)>> overlays;

    // Every solid shown gets its mesh, now or from the workers.
    QList<acad::Shape> solids;
    for (const auto &entity : document.ModelSpace().Entities()) {
        const auto *solid = dynamic_cast<const acad::Solid3D *>(entity.get());
        if (solid && !entity->IsErased() && IsVisible(document, *entity))
            solids.append(solid->Geometry());
    }
    mesher_.Prepare(solids);
    unshaded_ = 0;

    QSet<const void *> used;
    for (const auto &entity : document.ModelSpace().Entities()) {
        if (entity->IsErased() || !IsVisible(document, *entity))
            continue;
        const int index = int(drawn_.size());
        drawn_.append(entity);
        const bool selected = options.highlighted.contains(entity->Handle());
        QColor color = ScreenColor(document, entity->Color(), entity->LayerName());
        if (selected)
            color = Lighter(color);
        QRectF box;
        acad::Box3 world;
        bool boxed = false;
        try {
            acad::GeometryBoundary([&] { world = entity->Bounds(); });
            QPolygonF corners;
            for (int i = 0; i < 8; ++i)
                corners << screen(world.Corner(i));
            box = corners.boundingRect();
            boxed = true;
        } catch (const std::exception &) {
        }
        screenBoxes_.append(box);

        if (const auto *solid = dynamic_cast<const acad::Solid3D *>(entity.get())) {
            used.insert(&solid->Geometry().Native());
            const SolidMesh *found = mesher_.Find(solid->Geometry());
            if (!found) {
                // Its mesh is still being made: the edges of its box stand in for it.
                ++unshaded_;
                for (int i = 0; boxed && i < 8; ++i)
                    for (int bit : {1, 2, 4})
                        if (!(i & bit))
                            outline(Polyline{world.Corner(i), world.Corner(i | bit)}, color.rgb(), options.shaded);
                continue;
            }
            const SolidMesh &mesh = *found;
            if (options.shaded) {
                for (int f = 0; f < mesh.faceTriangles.size(); ++f) {
                    QColor base = ScreenColor(document, solid->FaceColor(f), solid->LayerName());
                    if (selected)
                        base = Lighter(base);
                    const auto &t = mesh.faceTriangles[f];
                    for (int k = 0; k + 2 < t.size(); k += 3)
                        shadeTriangle(&t[k], base, index, f);
                }
            }
            const QRgb lines = options.shaded ? (selected ? QColor(255, 255, 128).rgb() : edgeColor) : color.rgb();
            for (const Polyline &edge : mesh.edges)
                outline(edge, lines, options.shaded);
        } else if (const auto *face = dynamic_cast<const acad::Face3D *>(entity.get())) {
            const auto &c = face->Corners();
            if (options.shaded) {
                const ax::Point3 first[3] = {c[0], c[1], c[2]}, second[3] = {c[0], c[2], c[3]};
                shadeTriangle(first, color, index, -1);
                shadeTriangle(second, color, index, -1);
            }
            outline(Polyline{c[0], c[1], c[2], c[3], c[0]}, options.shaded ? edgeColor : color.rgb(), options.shaded);
        } else if (const auto *line = dynamic_cast<const acad::Line *>(entity.get())) {
            outline(Polyline{line->StartPoint(), line->EndPoint()}, color.rgb(), false);
        } else if (const auto *curve = dynamic_cast<const acad::Curve *>(entity.get())) {
            outline(Discretize(curve->Geometry()), color.rgb(), false);
        } else if (const auto *region = dynamic_cast<const acad::Region *>(entity.get())) {
            for (const acad::Shape &f : acad::RegionFaces(region->Geometry()))
                for (const acad::Shape &edge : acad::BoundaryEdges(f))
                    outline(Discretize(edge), color.rgb(), false);
        } else if (const auto *leader = dynamic_cast<const acad::MLeader *>(entity.get())) {
            outline(Polyline(leader->Vertices().begin(), leader->Vertices().end()), color.rgb(), false);
        } else if (const auto *table = dynamic_cast<const acad::Table *>(entity.get())) {
            auto place = [table](double u, double v) { return acad::TransformPoint(table->Placement(), {u, v, 0}); };
            double width = 0, height = 0;
            for (int c = 0; c < table->Columns(); ++c)
                width += table->ColumnWidth(c);
            for (int r = 0; r < table->Rows(); ++r)
                height += table->RowHeight(r);
            double v = 0;
            for (int r = 0; r <= table->Rows(); ++r) {
                outline(Polyline{place(0, -v), place(width, -v)}, color.rgb(), false);
                if (r < table->Rows())
                    v += table->RowHeight(r);
            }
            double u = 0;
            for (int c = 0; c <= table->Columns(); ++c) {
                outline(Polyline{place(u, 0), place(u, -height)}, color.rgb(), false);
                if (c < table->Columns())
                    u += table->ColumnWidth(c);
            }
        }
    }
    mesher_.KeepOnly(used); // the meshes of shapes that are gone or changed go

    QImage picture = raster.image;
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Text in its own plane: local x along the baseline, y up, `height` world units high.
    // `endsAt`: the lines end at the point instead of starting there.
    auto drawText = [&](const QStringList &lines, const ax::Point3 &at, const ax::Point3 &xdir, const ax::Point3 &ydir,
                        double height, bool fromTop, const QColor &color, bool endsAt = false) {
        if (height * projection.Scale() < 2)
            return; // too small to read
        const QPointF o = screen(at), ex = screen(Plus(at, xdir)) - o, ey = screen(Plus(at, ydir)) - o;
        constexpr double kFontPixels = 100;
        const double k = height / (0.7 * kFontPixels); // the cap height is about 0.7 of the font size
        painter.setTransform(QTransform(ex.x() * k, ex.y() * k, -ey.x() * k, -ey.y() * k, o.x(), o.y()));
        QFont font;
        font.setPixelSize(int(kFontPixels));
        painter.setFont(font);
        painter.setPen(color);
        const double step = 1.667 / 0.7 * kFontPixels;
        for (int i = 0; i < lines.size(); ++i) {
            const double x = endsAt ? -painter.fontMetrics().horizontalAdvance(lines[i]) : 0;
            painter.drawText(QPointF(x, fromTop ? kFontPixels * 0.7 + i * step : i * step), lines[i]);
        }
        painter.resetTransform();
    };
    for (const auto &entity : std::as_const(drawn_)) {
        QColor color = ScreenColor(document, entity->Color(), entity->LayerName());
        if (options.highlighted.contains(entity->Handle()))
            color = Lighter(color);
        ax::Point3 xdir{1, 0, 0}, ydir{0, 1, 0};
        if (const auto *text = dynamic_cast<const acad::TextEntity *>(entity.get())) {
            // A multiline text hangs from its insertion point; a text stands on it.
            const bool multiline = text->EntityType() == acad::kMText;
            acad::TextAxes(text->Normal(), text->Rotation(), xdir, ydir);
            drawText(multiline ? acad::MTextLines(text->TextString()) : QStringList{text->TextString()}, text->InsertionPoint(),
                     xdir, ydir, text->Height(), multiline, color);
        } else if (const auto *leader = dynamic_cast<const acad::MLeader *>(entity.get())) {
            if (!leader->Vertices().isEmpty()) {
                // In the leader's plane, at the style's height, beside the landing on the side the
                // dogleg points to, the first line's middle level with it.
                acad::TextAxes(leader->Normal(), 0, xdir, ydir);
                const double h = leader->TextHeight();
                const bool leftward = acad::Dot(leader->DoglegDirection(), xdir) < 0;
                const ax::Point3 gap = acad::Times(xdir, leftward ? -h / 4 : h / 4);
                const ax::Point3 at = Plus(Plus(leader->Vertices().last(), gap), acad::Times(ydir, -h / 2));
                drawText(acad::MTextLines(leader->TextString()), at, xdir, ydir, h, false, color, leftward);
            }
        } else if (const auto *table = dynamic_cast<const acad::Table *>(entity.get())) {
            auto place = [table](double u, double v) { return acad::TransformPoint(table->Placement(), {u, v, 0}); };
            xdir = Normalized(acad::TransformVector(table->Placement(), {1, 0, 0}));
            ydir = Normalized(acad::TransformVector(table->Placement(), {0, 1, 0}));
            double v = 0;
            for (int r = 0; r < table->Rows(); ++r) {
                double u = 0;
                const double h = table->RowHeight(r);
                for (int c = 0; c < table->Columns(); ++c) {
                    const QString cell = table->CellText(r, c);
                    if (!cell.isEmpty())
                        drawText(acad::MTextLines(cell), place(u + h * 0.2, -(v + h * 0.7)), xdir, ydir, h * 0.35, false, color);
                    u += table->ColumnWidth(c);
                }
                v += h;
            }
        }
    }
    return picture;
}

Hit Renderer::HitAt(QPoint pixel) const
{
    const Raster &r = *raster_;
    if (pixel.x() < 0 || pixel.y() < 0 || pixel.x() >= r.width || pixel.y() >= r.height)
        return {};
    const int k = pixel.y() * r.width + pixel.x();
    return Hit{r.entity[k], r.face[k], r.depth[k]};
}

QStringList Renderer::InRectangle(const QRectF &r, bool crossing) const
{
    QStringList handles;
    for (int i = 0; i < drawn_.size(); ++i) {
        const QRectF &box = screenBoxes_[i];
        if (box.isNull())
            continue; // no box could be had
        const bool inside = box.left() >= r.left() && box.right() <= r.right() && box.top() >= r.top() && box.bottom() <= r.bottom();
        const bool touches = box.left() <= r.right() && box.right() >= r.left() && box.top() <= r.bottom() && box.bottom() >= r.top();
        if (inside || (crossing && touches))
            handles.append(drawn_[i]->Handle());
    }
    return handles;
}

} // namespace acadhost
