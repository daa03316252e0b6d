/*
 * Keeps a picture of the drawing and turns mouse and key input into view changes, selections or
 * signals for a prompt. Changes mostly just mark state: dirty_ asks for a new rendering, a cleared
 * fitted_ for a new fit, and Shown() settles both when the picture is next needed. Hits are looked
 * up in the renderer's latest rendering, so the picture is brought up to date before a click or
 * box is resolved.
 */
#include "acadhost/drawingview.h"

#include "platform/acad/document.h"
#include "platform/acad/entities.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

namespace acadhost {

namespace {
// A press and release closer than this is a click, not a drag.
constexpr int kClickSlop = 3;
} // namespace

DrawingView::DrawingView(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setMinimumSize(200, 150);
}

// A null document is accepted: the projection stays as it was and Shown() paints plain background.
void DrawingView::SetDocument(std::shared_ptr<acad::Document> document)
{
    document_ = std::move(document);
    selection_.clear();
    FollowDocumentView();
    fitted_ = false;
    Refresh();
}

void DrawingView::SetKind(ViewKind kind)
{
    if (document_) {
        // A view chosen from the menu is a step of its own for undo, as -VIEW would be.
        document_->Changes().CommandStarts(QStringLiteral("VIEW"));
        document_->SetView(ViewMatrix(kind));
        document_->Changes().CommandEnds();
    }
    // Set here as well, so the choice also takes effect while no drawing is open.
    projection_.SetKind(kind);
    fitted_ = false;
    Refresh();
}

bool DrawingView::FollowDocumentView()
{
    if (!document_ || document_->View() == projection_.ViewShown())
        return false;
    projection_.SetView(document_->View());
    return true;
}

void DrawingView::SetShaded(bool shaded)
{
    shaded_ = shaded;
    Refresh();
}

void DrawingView::ZoomExtents()
{
    // Fitted at once: the boxes of a large drawing's solids are worked out as it opens, not in
    // the first paint, when programs may already be waiting for an answer.
    Fit();
    // Lets later changes of the drawing fit the picture again, which a zoom or pan had stopped.
    userMoved_ = false;
    Refresh();
}

void DrawingView::Fit()
{
    fitted_ = document_ != nullptr;
    if (fitted_)
        projection_.Fit(Renderer::ExtentPoints(*document_), size());
}

void DrawingView::DrawingChanged()
{
    Outdated();
    update();
}

void DrawingView::Outdated()
{
    // After a zoom or pan the user's view is kept; otherwise the next Shown() fits to the changed
    // extents.
    if (!userMoved_)
        fitted_ = false;
    dirty_ = true;
}

void DrawingView::Refresh()
{
    dirty_ = true;
    update();
}

void DrawingView::SetMode(Mode mode)
{
    // A prompt's selection starts empty and ends with the prompt.
    selection_.clear();
    mode_ = mode;
    Refresh();
    setCursor(mode == Mode::Look ? Qt::ArrowCursor : Qt::CrossCursor);
}

QStringList DrawingView::Selection() const
{
    // Without a drawing there is no pick-first set, so the view's own list stands in, as it does
    // in Select().
    if (mode_ == Mode::Select || !document_)
        return selection_;
    return document_->PickfirstHandles();
}

void DrawingView::ClearSelection()
{
    if (Selection().isEmpty())
        return;
    Select({});
}

void DrawingView::Select(const QStringList &handles)
{
    if (mode_ == Mode::Select || !document_)
        selection_ = handles;
    else
        document_->SetPickfirst(handles);
    Refresh();
    emit SelectionChanged();
}

const QImage &DrawingView::Picture()
{
    Shown();
    // The count comes from the rendering just made, hence the Shown() before it. Once the meshes
    // are finished the picture must be marked dirty, or the second Shown() would return the cached
    // one with boxes.
    if (renderer_.Unshaded() > 0) {
        Meshes().Finish();
        dirty_ = true;
        Shown();
    }
    return picture_;
}

const QImage &DrawingView::Shown()
{
    // The size is compared too, so a cached picture made for another widget size is never
    // returned.
    if (!dirty_ && picture_.size() == size())
        return picture_;
    if (!document_) {
        picture_ = QImage(size(), QImage::Format_RGB32);
        picture_.fill(Renderer::Background());
    } else {
        // The order matters: with fitted_ tested first, || would skip taking over the drawing's
        // view, and the fit would use the old one.
        if (FollowDocumentView() || !fitted_)
            Fit();
        Renderer::Options options;
        options.shaded = shaded_;
        const QStringList selected = Selection();
        options.highlighted = QSet<QString>(selected.begin(), selected.end());
        picture_ = renderer_.Render(*document_, projection_, size(), options);
    }
    dirty_ = false;
    return picture_;
}

Hit DrawingView::HitAt(QPoint pixel)
{
    // Waits for the meshes, unlike Box(), so a click is tested against shaded solids and can name
    // a face.
    Picture();
    return renderer_.HitAt(pixel);
}

ax::Point3 DrawingView::WorldPointAt(QPoint pixel) const
{
    return projection_.OnGround(QPointF(pixel) + QPointF(0.5, 0.5));
}

void DrawingView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(0, 0, Shown());
    if (!rubber_.isNull()) {
        // Window boxes solid, crossing boxes dashed, as the drawing program shows them.
        const bool crossing = rubber_.left() < pressAt_.x();
        // A drag from x = 100 to 60 puts the box's left edge near 60, left of the press, so it is
        // crossing; a drag to 140 keeps the edge at 100.
        painter.setPen(QPen(Qt::white, 1, crossing ? Qt::DashLine : Qt::SolidLine));
        painter.setBrush(crossing ? QColor(0, 160, 0, 40) : QColor(0, 0, 200, 40));
        painter.drawRect(rubber_);
    }
}

void DrawingView::resizeEvent(QResizeEvent *)
{
    // A new size fits the whole drawing again even after a zoom or pan; userMoved_ only holds off
    // fits caused by changes of the drawing.
    fitted_ = false;
    dirty_ = true;
}

void DrawingView::mousePressEvent(QMouseEvent *event)
{
    setFocus();
    pressAt_ = lastAt_ = event->position().toPoint();
    pressed_ = event->button();
}

void DrawingView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (pressed_ == Qt::MiddleButton) {
        // Moves by the step since the previous event, which is why lastAt_ is updated on every
        // move.
        projection_.Pan(at - lastAt_);
        userMoved_ = true;
        Refresh();
    } else if (pressed_ == Qt::LeftButton && Selecting() && (at - pressAt_).manhattanLength() > kClickSlop) {
        rubber_ = QRect(pressAt_, at).normalized();
        update();
    }
    lastAt_ = at;
}

void DrawingView::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    // Pressing another button during a left drag overwrites pressed_, so the release then selects
    // nothing.
    const bool wasLeft = pressed_ == Qt::LeftButton && event->button() == Qt::LeftButton;
    pressed_ = Qt::NoButton;
    if (!wasLeft)
        return;
    // Across and down are added: 2 and 1 make 3, still a click, while 2 and 2 make a drag. A drag
    // at a point or face prompt picks nothing.
    if ((at - pressAt_).manhattanLength() <= kClickSlop) {
        Click(at);
    } else if (Selecting()) {
        Box(QRect(pressAt_, at).normalized(), at.x() < pressAt_.x());
    }
    rubber_ = QRect();
    update();
}

void DrawingView::wheelEvent(QWheelEvent *event)
{
    // A usual wheel notch reports 120, one step and a factor of 1.2; -240 is two steps back, about
    // 0.69. Finer deltas give fractional steps.
    const double steps = event->angleDelta().y() / 120.0;
    projection_.ZoomAt(event->position(), std::pow(1.2, steps));
    userMoved_ = true;
    Refresh();
}

void DrawingView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        emit EscapePressed();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        emit EnterPressed();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void DrawingView::ClickAt(const ax::Point3 &point)
{
    Click(projection_.ToScreen(point).toPoint());
}

void DrawingView::Click(QPoint pixel)
{
    switch (mode_) {
    case Mode::Point: {
        emit PointPicked(WorldPointAt(pixel));
        return;
    }
    case Mode::Look:
    case Mode::Select: {
        const Hit hit = HitAt(pixel);
        // A click on empty space leaves the selection as it is. The hit's index belongs to the
        // rendering HitAt() just used, so it must be resolved before another one is made.
        if (!hit.IsNone())
            Toggle(renderer_.Drawn().at(hit.entity)->Handle());
        return;
    }
    case Mode::Face: {
        // A miss, a hit without a face or an entity other than a solid emits nothing, so the mode
        // stays and the user can click again.
        const Hit hit = HitAt(pixel);
        if (hit.IsNone() || hit.face < 0)
            return;
        const auto &entity = renderer_.Drawn().at(hit.entity);
        if (entity->EntityType() == acad::kSolid3D)
            emit FacePicked(entity->Handle(), hit.face);
        return;
    }
    }
}

void DrawingView::Box(const QRect &rectangle, bool crossing)
{
    Shown(); // the boxes on screen are enough
    QStringList selected = Selection();
    // A box only adds, so an unchanged count means nothing new, and neither a redraw nor
    // SelectionChanged follows.
    const qsizetype before = selected.size();
    for (const QString &handle : renderer_.InRectangle(QRectF(rectangle), crossing))
        if (!selected.contains(handle))
            selected.append(handle);
    if (selected.size() != before)
        Select(selected);
}

void DrawingView::Toggle(const QString &handle)
{
    QStringList selected = Selection();
    // removeOne() reports whether the handle was there, so one call both deselects and tells when
    // to add.
    if (!selected.removeOne(handle))
        selected.append(handle);
    Select(selected);
}

} // namespace acadhost
