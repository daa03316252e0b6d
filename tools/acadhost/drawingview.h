#pragma once
// The host's picture of model space. Besides looking (wheel zooms, middle drag pans), it takes
// the answers to the drawing program's prompts: a point, a selection of entities by click or box
// (left to right: what lies inside; right to left: what it touches), or a face of a solid. While
// no prompt waits, a click or box selects into the drawing's pick-first set, which shows
// highlighted.
#include "acadhost/projection.h"
#include "acadhost/renderer.h"

#include "platform/acad/interaction.h"

#include <QImage>
#include <QWidget>
#include <memory>

namespace acad {
class Document;
}

namespace acadhost {

class DrawingView : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Look, Point, Select, Face };

    explicit DrawingView(QWidget *parent = nullptr);

    void SetDocument(std::shared_ptr<acad::Document> document);
    // The view choice is the drawing's current view (kept in its file): the picture follows
    // the drawing's view whoever changes it.
    void SetKind(ViewKind kind);
    ViewKind Kind() const { return projection_.Kind(); }
    void SetShaded(bool shaded);
    bool Shaded() const { return shaded_; }
    void ZoomExtents();
    // The drawing changed: draw it again.
    void Refresh();
    // The drawing changed from outside: draw it again, all of it in sight until the user zooms
    // or pans (zoom extents follows the drawing again).
    void DrawingChanged();
    // The same, but the screen is drawn again only on the next Refresh (the picture asked for
    // in between is new).
    void Outdated();

    void SetMode(Mode mode);
    Mode CurrentMode() const { return mode_; }
    // What shows selected: the prompt's selection, or while idle the drawing's pick-first set.
    QStringList Selection() const;
    void ClearSelection();

    // A point typed for the prompt: it picks what a click at its place in the picture would.
    void ClickAt(const ax::Point3 &point);

    // The picture as it is now, every solid shaded (it waits for the meshes still being made),
    // and what lies under a pixel of it.
    const QImage &Picture();
    Hit HitAt(QPoint pixel);
    // The solids' meshes; the window repaints when more arrive.
    Mesher &Meshes() { return renderer_.Meshes(); }
    // The world point a click picks: on the ground plane (z = 0) under the pixel's centre.
    ax::Point3 WorldPointAt(QPoint pixel) const;
    const Projection &View() const { return projection_; }

signals:
    void PointPicked(const ax::Point3 &point);
    void FacePicked(const QString &handle, int face);
    void SelectionChanged();
    void EnterPressed();
    void EscapePressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The picture with what is meshed so far, the rest as boxes: what the screen shows.
    const QImage &Shown();
    // The whole drawing in sight.
    void Fit();
    // Takes the drawing's view when it is not the one shown; true when it changed.
    bool FollowDocumentView();
    void Click(QPoint pixel);
    void Box(const QRect &rectangle, bool crossing);
    void Toggle(const QString &handle);
    void Select(const QStringList &handles);
    // Clicks and boxes select: at a selection prompt, and while no prompt waits.
    bool Selecting() const { return mode_ == Mode::Select || mode_ == Mode::Look; }

    std::shared_ptr<acad::Document> document_;
    Projection projection_;
    Renderer renderer_;
    QImage picture_;
    bool dirty_ = true;
    bool fitted_ = false;
    bool userMoved_ = false;
    bool shaded_ = true;
    Mode mode_ = Mode::Look;
    QStringList selection_;
    QPoint pressAt_, lastAt_;
    Qt::MouseButton pressed_ = Qt::NoButton;
    QRect rubber_;
};

} // namespace acadhost
