/*
 * Paints a document's model space in software and remembers what each pixel shows. Render fills a
 * raster with colour, depth, entity index and face index, taking the meshes of solids from the
 * mesher, then copies the image and lays the texts over the copy. HitAt and InRectangle answer
 * from the raster, drawn_ and screenBoxes_ as the last Render left them, so they speak of that
 * picture. Only filled triangles leave depth and indexes; lines and texts leave colour alone.
 * ExtentPoints measures texts in the font Render draws with, so a view fitted to its points has
 * room for them.
 */
#include "acadhost/renderer.h"

#include "acadhost/tessellation.h"

#include "platform/acad/acicolors.h"
#include "platform/acad/document.h"
#include "platform/acad/entities.h"
#include "platform/acad/mtextcodes.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <optional>

namespace acadhost {

using acad::Cross;
using acad::Dot;
using acad::Minus;
using acad::Normalized;
using acad::Plus;

namespace {

QColor Shaded(const QColor &base, double light)
{
    // The light must stay within 0 to 1, or the channels leave the range fromRgbF takes.
    return QColor::fromRgbF(base.redF() * light, base.greenF() * light, base.blueF() * light);
}

QColor Lighter(const QColor &base)
{
    // Halfway to white: a channel of 0.2 becomes 0.6, so even black shows a highlight, as mid
    // grey.
    return QColor::fromRgbF(0.5 + base.redF() / 2, 0.5 + base.greenF() / 2, 0.5 + base.blueF() / 2);
}

// Text is laid out in a font this many pixels large and scaled into the drawing.
constexpr double kFontPixels = 100;

QFont TextFont()
{
    QFont font;
    // A size in pixels, not points, keeps the metrics independent of the screen's resolution;
    // TextBlock::Scale counts on exactly this size.
    font.setPixelSize(int(kFontPixels));
    return font;
}

// Lines of text in their own plane (x along the baseline, y up), `height` world units high (the
// cap height, about 0.7 of the font size): hanging from `at` or standing on it, and ending at it
// instead of starting there.
struct TextBlock {
    QStringList lines;
    ax::Point3 at{}, xdir{1, 0, 0}, ydir{0, 1, 0};
    double height = 0;
    bool fromTop = false;
    bool endsAt = false;

    // World units per font pixel.
    double Scale() const { return height / (0.7 * kFontPixels); }
    // Where line i's baseline starts, in font pixels of the block's frame (y down).
    QPointF LineStart(int i, const QFontMetricsF &metrics) const
    {
        // Baselines 1.667 heights apart.
        const double step = 1.667 * 0.7 * kFontPixels;
        // Each line is moved left by its own width, so a block that ends at its point is flush on
        // the right.
        const double x = endsAt ? -metrics.horizontalAdvance(lines[i]) : 0;
        // The first baseline of a hanging block lies one cap height, 70 font pixels, below the
        // point, and the next 116.69 further down. A standing block has its first baseline on the
        // point itself.
        return {x, fromTop ? kFontPixels * 0.7 + i * step : i * step};
    }
    // The world point of a point of the block's frame.
    ax::Point3 World(QPointF p) const
    {
        // The frame's y runs down and ydir runs up, hence the minus. For a height of 3.5 the scale
        // is 3.5 / 70 = 0.05, so 70 font pixels up come out as 3.5 units.
        return Plus(at, Plus(acad::Times(xdir, p.x() * Scale()), acad::Times(ydir, -p.y() * Scale())));
    }
};

// The text a text, multiline text or multileader shows in the drawing; none for other entities.
std::optional<TextBlock> TextOf(const acad::Entity &entity)
{
    TextBlock block;
    if (const auto *text = dynamic_cast<const acad::TextEntity *>(&entity)) {
        // A multiline text hangs from its insertion point; a text stands on it.
        const bool multiline = text->EntityType() == acad::kMText;
        acad::TextAxes(text->Normal(), text->Rotation(), block.xdir, block.ydir);
        block.lines = multiline ? acad::MTextLines(text->TextString()) : QStringList{text->TextString()};
        block.at = text->InsertionPoint();
        block.height = text->Height();
        block.fromTop = multiline;
        return block;
    }
    if (const auto *leader = dynamic_cast<const acad::MLeader *>(&entity)) {
        // The text is placed from the last vertex, so without vertices there is no place for it.
        if (leader->Vertices().isEmpty())
            return std::nullopt;
        // In the leader's plane, at the style's height, beside the landing on the side the dogleg
        // points to, the first line's middle level with it.
        acad::TextAxes(leader->Normal(), 0, block.xdir, block.ydir);
        const double h = leader->TextHeight();
        // A dogleg pointing against the text direction puts the text on the left of the landing,
        // where it has to end instead of start.
        block.endsAt = acad::Dot(leader->DoglegDirection(), block.xdir) < 0;
        const ax::Point3 gap = acad::Times(block.xdir, block.endsAt ? -h / 4 : h / 4);
        // For a height of 10 the text keeps 2.5 units away from the landing and its baseline lies
        // 5 below it.
        block.at = Plus(Plus(leader->Vertices().last(), gap), acad::Times(block.ydir, -h / 2));
        block.lines = acad::MTextLines(leader->TextString());
        block.height = h;
        return block;
    }
    return std::nullopt;
}

// Adds the corners of what the block's lines cover.
void AddTextCorners(const TextBlock &block, const QFontMetricsF &metrics, QList<ax::Point3> &points)
{
    for (int i = 0; i < block.lines.size(); ++i) {
        // An empty line still takes its step in LineStart but covers nothing.
        if (block.lines[i].isEmpty())
            continue;
        const QPointF start = block.LineStart(i, metrics);
        const double width = metrics.horizontalAdvance(block.lines[i]);
        for (const double x : {0.0, width})
            for (const double y : {-metrics.ascent(), metrics.descent()})
                points.append(block.World(start + QPointF(x, y)));
    }
}

// Adds points whose picture in any view bounds the entity's: what is drawn where that is a few
// points (lines, 3D faces, multileaders, texts as they are laid out), else the corners of its
// box. An entity whose box the geometry cannot give adds none.
void AddExtentPoints(const acad::Entity &entity, const QFontMetricsF &metrics, QList<ax::Point3> &points)
{
    const auto *line = dynamic_cast<const acad::Line *>(&entity);
    const auto *face = dynamic_cast<const acad::Face3D *>(&entity);
    const auto *leader = dynamic_cast<const acad::MLeader *>(&entity);
    const auto text = TextOf(entity);
    if (line)
        points << line->StartPoint() << line->EndPoint();
    if (face)
        points.append(QList<ax::Point3>(face->Corners().begin(), face->Corners().end()));
    if (leader)
        points.append(leader->Vertices());
    if (text)
        AddTextCorners(*text, metrics, points);
    // A multileader adds both its vertices and its text, so the return waits until all four were
    // tried. A text whose lines are all empty ends here too, without falling back to its box.
    if (line || face || leader || text)
        return;
    acad::Box3 box;
    try {
        acad::GeometryBoundary([&] { box = entity.Bounds(); });
    } catch (const std::exception &) {
        return;
    }
    // All eight corners are needed because the view is not known here: in a parallel projection
    // the picture of a box lies within the outline of its projected corners, whatever the
    // direction.
    for (int i = 0; i < 8; ++i)
        points.append(box.Corner(i));
}

} // namespace

// Colour, depth and what each pixel shows.
struct Renderer::Raster {
    int width = 0, height = 0;
    QImage image;
    QVector<float> depth;
    // The arrays hold one item per pixel at y * width + x. An entity is an index into drawn_, and
    // a face an index into the solid's faces; -1 means none.
    QVector<int> entity, face;

    void Reset(QSize size)
    {
        width = size.width();
        height = size.height();
        // Triangle and Segment write QRgb values straight into the scan lines, which needs a
        // format of 32 bits per pixel.
        image = QImage(size, QImage::Format_RGB32);
        image.fill(Renderer::Background());
        // Infinitely far, so that whatever is drawn first at a pixel wins over the background.
        depth.fill(std::numeric_limits<float>::infinity(), width * height);
        entity.fill(-1, width * height);
        face.fill(-1, width * height);
    }

    void Triangle(const QPointF (&s)[3], const double (&d)[3], QRgb color, int ent, int fc)
    {
        // Twice the signed area. Its sign cancels in the weights below, so both windings are
        // filled; a triangle seen edge on is dropped before it can cause a division by zero.
        const double area = (s[1].x() - s[0].x()) * (s[2].y() - s[0].y()) - (s[2].x() - s[0].x()) * (s[1].y() - s[0].y());
        if (std::abs(area) < 1e-12)
            return;
        // The pixel range is clipped to the picture, so a triangle wholly outside gives an empty
        // loop and no write lands beyond the arrays.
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
                    // The weight of corner i comes from the edge opposite to it: 1 at the corner,
                    // 0 on that edge. The three add up to 1, and a negative one means the pixel's
                    // centre lies outside.
                    w[i] = ((b.x() - a.x()) * (py - a.y()) - (px - a.x()) * (b.y() - a.y())) / area;
                }
                if (w[0] < 0 || w[1] < 0 || w[2] < 0)
                    continue;
                // Interpolating depth linearly over the screen is exact for a parallel projection;
                // a perspective one would need more.
                const float z = float(w[0] * d[0] + w[1] * d[1] + w[2] * d[2]);
                const int k = y * width + x;
                // On equal depth the earlier triangle stays, so of two coinciding faces the entity
                // that comes first in model space is shown and hit.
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
        // One step more than the longer side has pixels, so no sample moves a whole pixel and the
        // line has no gaps. The extra one also keeps a line of zero length from dividing by zero.
        const int steps = int(std::ceil(std::max(std::abs(b.x() - a.x()), std::abs(b.y() - a.y())))) + 1;
        for (int i = 0; i <= steps; ++i) {
            const double t = double(i) / steps;
            const int x = int(std::floor(a.x() + (b.x() - a.x()) * t));
            const int y = int(std::floor(a.y() + (b.y() - a.y()) * t));
            // Clipping goes sample by sample, so a line may start and end outside the picture and
            // still show its middle.
            if (x < 0 || y < 0 || x >= width || y >= height)
                continue;
            const int k = y * width + x;
            // An infinite bias passes every test and draws the line through whatever is in front.
            // Depth and entity stay as they were, so HitAt still reports the face behind a line.
            if (da + (db - da) * t <= depth[k] + bias)
                reinterpret_cast<QRgb *>(image.scanLine(y))[x] = color;
        }
    }
};

Renderer::Renderer() : raster_(std::make_unique<Raster>()) {}
// Defined here because destroying the unique_ptr needs the complete Raster.
Renderer::~Renderer() = default;

bool IsVisible(const acad::Document &document, const acad::Entity &entity)
{
    const auto layer = document.LayerTable().Find(entity.LayerName());
    // An entity whose layer is not in the table counts as visible. The lock switch plays no part.
    return !layer || (layer->LayerOn() && !layer->Freeze());
}

QColor ScreenColor(const acad::Document &document, int color, const QString &layerName)
{
    if (color == acad::kColorByLayer) {
        const auto layer = document.LayerTable().Find(layerName);
        // The layer's colour may carry a sign, which says nothing about the hue, so only its size
        // is used.
        color = layer ? std::abs(layer->Color()) : 7;
    }
    // Tested after the layer, so that a layer colour with this value ends as 7 too.
    if (color == acad::kColorByBlock)
        color = 7;
    return acad::AciColor(color);
}

QList<ax::Point3> Renderer::ExtentPoints(const acad::Document &document)
{
    QList<ax::Point3> points;
    const QFontMetricsF metrics(TextFont());
    for (const auto &entity : document.ModelSpace().Entities())
        if (!entity->IsErased() && IsVisible(document, *entity))
            AddExtentPoints(*entity, metrics, points);
    // A drawing that shows nothing still needs an extent to fit: the square from 0 to 100 on the
    // ground. It is flat, so four corners do.
    if (points.isEmpty()) {
        const acad::Box3 unit{{0, 0, 0}, {100, 100, 0}};
        for (int i = 0; i < 4; ++i)
            points.append(unit.Corner(i));
    }
    return points;
}

QImage Renderer::Render(const acad::Document &document, const Projection &projection, QSize size, const Options &options)
{
    Raster &raster = *raster_;
    raster.Reset(size);
    drawn_.clear();
    screenBoxes_.clear();

    const acad::Box3 extents = acad::BoxOf(ExtentPoints(document));
    const double diagonal = acad::Length(extents.Size());
    // An edge lies in the faces it bounds, and rounding to pixels puts it now before, now behind
    // them; the bias keeps it whole. It is three pixels in world units or a thousandth of the
    // diagonal, whichever is more: at scale 2 and a diagonal of 1000, the larger of 1.5 and 1.
    const double bias = std::max(3.0 / projection.Scale(), diagonal * 1e-3);
    // The light leans off the line of sight and turns with the view, so faces turned differently
    // get different shades from any side.
    const ax::Point3 light = Normalized(Plus(projection.TowardsViewer(), ax::Point3{-0.3, 0.2, 0.5}));
    const QRgb edgeColor = QColor(16, 16, 16).rgb();

    auto screen = [&](const ax::Point3 &p) { return projection.ToScreen(p); };
    auto depth = [&](const ax::Point3 &p) { return projection.Depth(p); };
    auto shadeTriangle = [&](const ax::Point3 *p, const QColor &base, int ent, int fc) {
        const ax::Point3 normal = Normalized(Cross(Minus(p[1], p[0]), Minus(p[2], p[0])));
        // Brightness runs from 0.35 for a face along the light to 1 for one square to it. The
        // absolute value makes the winding of the triangle irrelevant.
        const double lit = 0.35 + 0.65 * std::abs(Dot(normal, light));
        const QPointF s[3] = {screen(p[0]), screen(p[1]), screen(p[2])};
        const double d[3] = {depth(p[0]), depth(p[1]), depth(p[2])};
        raster.Triangle(s, d, Shaded(base, lit).rgb(), ent, fc);
    };
    // With `hidden` the line gives way to nearer faces, apart from the bias; without it the line
    // shows through everything.
    auto outline = [&](const Polyline &line, QRgb color, bool hidden) {
        for (int i = 1; i < line.size(); ++i)
            raster.Segment(screen(line[i - 1]), screen(line[i]), depth(line[i - 1]), depth(line[i]), color,
                           hidden ? bias : std::numeric_limits<double>::infinity());
    };

    // Texts and other flat things go over the picture afterwards.
    QList<std::function<void(QPainter &)>> overlays;

    // Every solid shown gets its mesh, now or from the workers.
    QList<acad::Shape> solids;
    // The solids are collected first and handed over together, because Prepare decides by their
    // number: 33 new ones go to the workers, while asking one by one would mesh each on this
    // thread.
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
        // Taken before the append, so it is the entity's own place in drawn_; the raster stores it
        // for each pixel the entity fills.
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
        // Appended even when no box could be had, since screenBoxes_ and drawn_ share their
        // indexes.
        screenBoxes_.append(box);

        if (const auto *solid = dynamic_cast<const acad::Solid3D *>(entity.get())) {
            // The same address the mesher uses as its key. It is noted before the mesh is looked
            // up, so KeepOnly spares every solid shown.
            used.insert(&solid->Geometry().Native());
            const SolidMesh *found = mesher_.Find(solid->Geometry());
            if (!found) {
                // Its mesh is still being made: the edges of its box stand in for it.
                ++unshaded_;
                // Corners whose numbers differ in one bit share an edge. Going only from a clear
                // bit to a set one draws each of the 12 edges once: corner 0 leads to 1, 2 and 4,
                // corner 7 to none.
                for (int i = 0; boxed && i < 8; ++i)
                    for (int bit : {1, 2, 4})
                        if (!(i & bit))
                            outline(Polyline{world.Corner(i), world.Corner(i | bit)}, color.rgb(), options.shaded);
                continue;
            }
            const SolidMesh &mesh = *found;
            if (options.shaded) {
                for (int f = 0; f < mesh.faceTriangles.size(); ++f) {
                    // The mesh's faces must come in the order the solid numbers them, as f serves
                    // for both the triangles and the colour. A face coloured by layer takes the
                    // layer of the solid.
                    QColor base = ScreenColor(document, solid->FaceColor(f), solid->LayerName());
                    if (selected)
                        base = Lighter(base);
                    const auto &t = mesh.faceTriangles[f];
                    // Three points in a row make one triangle; an incomplete rest is left out.
                    for (int k = 0; k + 2 < t.size(); k += 3)
                        shadeTriangle(&t[k], base, index, f);
                }
            }
            // Over shaded faces the edges are dark, or pale yellow when selected, to stand out
            // from the fill. Without shading they carry the entity's colour themselves.
            const QRgb lines = options.shaded ? (selected ? QColor(255, 255, 128).rgb() : edgeColor) : color.rgb();
            for (const Polyline &edge : mesh.edges)
                outline(edge, lines, options.shaded);
        } else if (const auto *face = dynamic_cast<const acad::Face3D *>(entity.get())) {
            const auto &c = face->Corners();
            if (options.shaded) {
                // The four corners are split along the diagonal from the first to the third. If
                // the last two corners coincide, the second triangle has no area and Triangle
                // drops it.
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
            // The table's own origin is its top left corner, with v upwards, so rows go down at
            // negative v.
            auto place = [table](double u, double v) { return acad::TransformPoint(table->Placement(), {u, v, 0}); };
            double width = 0, height = 0;
            for (int c = 0; c < table->Columns(); ++c)
                width += table->ColumnWidth(c);
            for (int r = 0; r < table->Rows(); ++r)
                height += table->RowHeight(r);
            double v = 0;
            // One rule more than there are rows, the last without a height to add: rows of 8 and 6
            // give rules at 0, -8 and -14. The columns below work alike.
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
    // Has to follow the loop, which reads meshes through pointers into the mesher. A solid on a
    // layer switched off loses its mesh as well and is meshed anew when it shows again.
    mesher_.KeepOnly(used); // the meshes of shapes that are gone or changed go

    // Painting detaches this copy from the raster, whose own image stays without texts.
    QImage picture = raster.image;
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(TextFont());
    const QFontMetricsF metrics(TextFont());
    auto drawText = [&](const TextBlock &block, const QColor &color) {
        if (block.height * projection.Scale() < 2)
            return; // too small to read
        // The steps on the screen for one world unit along the text and up it. In a slanted view
        // they are neither equal nor perpendicular, so the letters lie in their plane.
        const QPointF o = screen(block.at), ex = screen(Plus(block.at, block.xdir)) - o, ey = screen(Plus(block.at, block.ydir)) - o;
        const double k = block.Scale();
        // The second axis is negated because font pixels count downwards. At a height of 3.5 and 4
        // pixels per unit seen from above, k is 0.05 and a font pixel 0.2 of a screen pixel, so 70
        // of them make capitals 14 pixels high.
        painter.setTransform(QTransform(ex.x() * k, ex.y() * k, -ey.x() * k, -ey.y() * k, o.x(), o.y()));
        painter.setPen(color);
        for (int i = 0; i < block.lines.size(); ++i)
            painter.drawText(block.LineStart(i, metrics), block.lines[i]);
        painter.resetTransform();
    };
    // Texts come after all shapes and without a depth test, so a solid in front does not cover
    // them.
    for (const auto &entity : std::as_const(drawn_)) {
        QColor color = ScreenColor(document, entity->Color(), entity->LayerName());
        if (options.highlighted.contains(entity->Handle()))
            color = Lighter(color);
        if (const auto text = TextOf(*entity)) {
            drawText(*text, color);
        } else if (const auto *table = dynamic_cast<const acad::Table *>(entity.get())) {
            auto place = [table](double u, double v) { return acad::TransformPoint(table->Placement(), {u, v, 0}); };
            TextBlock cellText;
            // Made unit vectors, as TextBlock puts the height in itself and a scale in the
            // placement would otherwise count in it.
            cellText.xdir = Normalized(acad::TransformVector(table->Placement(), {1, 0, 0}));
            cellText.ydir = Normalized(acad::TransformVector(table->Placement(), {0, 1, 0}));
            double v = 0;
            for (int r = 0; r < table->Rows(); ++r) {
                double u = 0;
                const double h = table->RowHeight(r);
                for (int c = 0; c < table->Columns(); ++c) {
                    const QString cell = table->CellText(r, c);
                    if (!cell.isEmpty()) {
                        cellText.lines = acad::MTextLines(cell);
                        // In a row 10 high the text starts 2 from the cell's left, its baseline
                        // lies 7 below the top and its capitals are 3.5 high, which leaves about
                        // as much room above as below.
                        cellText.at = place(u + h * 0.2, -(v + h * 0.7));
                        cellText.height = h * 0.35;
                        drawText(cellText, color);
                    }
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
    // Before the first Render the raster is 0 by 0, so every pixel ends here with an empty Hit.
    if (pixel.x() < 0 || pixel.y() < 0 || pixel.x() >= r.width || pixel.y() >= r.height)
        return {};
    const int k = pixel.y() * r.width + pixel.x();
    // Where no triangle was drawn, entity and face are -1 and the depth is infinite.
    return Hit{r.entity[k], r.face[k], r.depth[k]};
}

QStringList Renderer::InRectangle(const QRectF &r, bool crossing) const
{
    QStringList handles;
    for (int i = 0; i < drawn_.size(); ++i) {
        const QRectF &box = screenBoxes_[i];
        if (box.isNull())
            continue; // no box could be had
        // Borders count as inside. The rectangle must be normalized, with left not beyond right
        // and top not below bottom, or neither test works.
        const bool inside = box.left() >= r.left() && box.right() <= r.right() && box.top() >= r.top() && box.bottom() <= r.bottom();
        const bool touches = box.left() <= r.right() && box.right() >= r.left() && box.top() <= r.bottom() && box.bottom() >= r.top();
        // Both tests use the box around the projected corners, not the shape itself, so a crossing
        // rectangle takes an entity as soon as it meets that box.
        if (inside || (crossing && touches))
            handles.append(drawn_[i]->Handle());
    }
    return handles;
}

} // namespace acadhost
