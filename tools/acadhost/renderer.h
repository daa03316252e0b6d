#pragma once
// Draws model space of a drawing with plain QPainter and a small depth buffer: solids shaded by
// their face colours (or as outlines), 3D faces, regions, lines and curves, texts, multiline
// texts, multileaders and tables. Keeps what each pixel shows, for picking. A solid whose mesh is
// still being made (see mesher.h) is drawn as its box.
#include "acadhost/mesher.h"
#include "acadhost/projection.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QStringList>
#include <QVector>
#include <limits>
#include <memory>

namespace acad {
class Document;
class Entity;
class Solid3D;
} // namespace acad

namespace acadhost {

// What a pixel shows: an entity of the last picture and, for a solid, its face.
struct Hit {
    int entity = -1;
    int face = -1;
    double depth = std::numeric_limits<double>::infinity();
    bool IsNone() const { return entity < 0; }
};

class Renderer {
public:
    struct Options {
        bool shaded = true;
        QSet<QString> highlighted; // handles drawn as selected
    };

    Renderer();
    ~Renderer();

    QImage Render(const acad::Document &document, const Projection &projection, QSize size, const Options &options);

    // From the last picture.
    Hit HitAt(QPoint pixel) const;
    // Solids drawn as their boxes, their meshes not yet there.
    int Unshaded() const { return unshaded_; }
    const QList<std::shared_ptr<acad::Entity>> &Drawn() const { return drawn_; }
    // Handles of the drawn entities whose screen box lies inside the rectangle (window) or
    // meets it (crossing).
    QStringList InRectangle(const QRectF &rectangle, bool crossing) const;

    // Points whose picture bounds that of the visible entities of model space in any view (texts
    // as they are drawn); the corners of a unit square when there are none.
    static QList<ax::Point3> ExtentPoints(const acad::Document &document);

    static QColor Background() { return QColor(33, 40, 48); }

    Mesher &Meshes() { return mesher_; }

private:
    struct Raster;

    Mesher mesher_;
    int unshaded_ = 0;
    QList<std::shared_ptr<acad::Entity>> drawn_;
    QVector<QRectF> screenBoxes_;
    std::unique_ptr<Raster> raster_;
};

// Whether an entity's layer lets it be seen (on and thawed).
bool IsVisible(const acad::Document &document, const acad::Entity &entity);
// The screen colour of a colour index on a layer (by layer and by block resolved).
QColor ScreenColor(const acad::Document &document, int color, const QString &layer);

} // namespace acadhost
