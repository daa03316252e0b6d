#include "platform/vcl/forms.h"

#include "platform/vcl/guard.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLayout>
#include <QShowEvent>
#include <QPointer>
#include <QScreen>
#include <QSpacerItem>
#include <algorithm>
#include <cmath>

namespace vcl {

namespace {
QPointer<QWidget> &MainFormPointer()
{
    static QPointer<QWidget> window;
    return window;
}

// Window managers draw titles bold, in the desktop's title font.
QFontMetrics TitleFontMetrics()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    return QFontMetrics(font);
}

// What the frame adds to the window's size: as the window manager drew it, or before it is
// framed, a title bar and thin borders.
QSize FrameMargins(const QWidget &window)
{
    const QRect frame = window.frameGeometry();
    const QRect inside = window.geometry();
    const QSize margins(frame.width() - inside.width(), frame.height() - inside.height());
    return margins.isNull() ? QSize(8, TitleFontMetrics().height() + 16) : margins;
}

// How much of a title bar must lie on a screen for the user to take hold of it.
constexpr qint64 kTitleBarGrip = 100;

// The distance between two spans of one axis, 0 where they overlap.
qint64 Gap(qint64 low1, qint64 high1, qint64 low2, qint64 high2)
{
    return std::max<qint64>({0, low2 - high1, low1 - high2});
}

// An empty item of a window's layout (it adds no spacing) as wide as the title needs. Found again
// by its type: some windows make their layout anew (a message box whenever its text changes).
class TitleStrut : public QSpacerItem {
public:
    TitleStrut() : QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed) {}
};

TitleStrut *StrutIn(QLayout &layout)
{
    for (int i = 0; i < layout.count(); ++i)
        if (auto *strut = dynamic_cast<TitleStrut *>(layout.itemAt(i)))
            return strut;
    auto *strut = new TitleStrut;
    if (auto *grid = qobject_cast<QGridLayout *>(&layout))
        grid->addItem(strut, grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
    else
        layout.addItem(strut);
    return strut;
}

void FitTitle(QWidget &window)
{
    const int width = TitleBarWidth(window);
    if (QLayout *layout = window.layout()) {
        const QMargins margins = layout->contentsMargins();
        const int strutWidth = std::max(0, width - margins.left() - margins.right());
        TitleStrut *strut = StrutIn(*layout);
        if (strut->sizeHint().width() != strutWidth) {
            strut->changeSize(strutWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
            layout->invalidate();
        }
        layout->activate();
    }
    // A size the window set itself is not the layout's to change.
    if (window.minimumWidth() >= width)
        return;
    if (window.minimumWidth() == window.maximumWidth())
        window.setFixedWidth(width);
    else
        window.setMinimumWidth(width);
}

class TitleKeeper : public QObject {
public:
    explicit TitleKeeper(QWidget *window) : QObject(window) { setObjectName(Name()); }
    static QString Name() { return QStringLiteral("TitleKeeper"); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::Show || (event->type() == QEvent::WindowTitleChange && window->isVisible()))
            FitTitle(*window);
        return false;
    }
};

} // namespace

TForm::TForm(QWidget *parent) : QDialog(parent) { KeepTitleWhole(*this); }

void TForm::showEvent(QShowEvent *event)
{
    if (!event->spontaneous())
        Guarded([this] { FormShow(); });
    QDialog::showEvent(event);
}

bool TForm::CloseQuery()
{
    return Guarded([this] { FormClose(); });
}

void TForm::done(int result)
{
    setResult(result);
    if (CloseQuery())
        QDialog::done(this->result());
}

void SetMainForm(QWidget *window)
{
    MainFormPointer() = window;
}

QWidget *MainForm()
{
    return MainFormPointer().data();
}

void CentreOn(QWidget &window, const QWidget *owner)
{
    if (!owner) {
        CentreOnScreen(window);
        return;
    }
    const QRect frame = owner->frameGeometry();
    const QSize size = window.frameGeometry().size();
    window.move(frame.left() + (frame.width() - size.width()) / 2, frame.top() + (frame.height() - size.height()) / 2);
}

void CentreOnScreen(QWidget &window)
{
    const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize size = window.frameGeometry().size();
    window.move(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2);
}

int ScreenWidth(const QWidget &window)
{
    const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().width() : 1024;
}

void FixSize(QWidget &window, QSize design)
{
    const QSize size = window.sizeHint().expandedTo(design);
    window.setFixedSize(std::min(size.width(), ScreenWidth(window)), size.height());
}

void FitOnScreen(QWidget &window, QSize size)
{
    const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QSize margins = FrameMargins(window);
    size = size.boundedTo(area.size() - margins);
    window.resize(size);
    // The frame's corner: move() places the frame.
    window.move(std::clamp(window.x(), area.left(), area.right() + 1 - size.width() - margins.width()),
                std::clamp(window.y(), area.top(), area.bottom() + 1 - size.height() - margins.height()));
}

std::optional<QRect> PlaceOnScreens(QPoint corner, QSize size, int titleBarHeight, const QList<QRect> &screens)
{
    // In 64 bits: a hand-edited place may lie near the end of int's range.
    const qint64 left = corner.x(), top = corner.y(), width = size.width();
    const qint64 grip = std::min(kTitleBarGrip, width);
    const QRect *nearest = nullptr;
    double nearestDistance = 0;
    for (const QRect &area : screens) {
        // The part of the title bar on this screen, and its distance from it.
        const qint64 across = std::min<qint64>(left + width, area.x() + qint64(area.width())) - std::max<qint64>(left, area.x());
        const qint64 down = std::min<qint64>(top + titleBarHeight, area.y() + qint64(area.height())) - std::max<qint64>(top, area.y());
        if (across >= grip && 2 * down >= titleBarHeight)
            return std::nullopt;
        const qint64 dx = Gap(left, left + width, area.x(), area.x() + qint64(area.width()));
        const qint64 dy = Gap(top, top + titleBarHeight, area.y(), area.y() + qint64(area.height()));
        const double distance = std::hypot(double(dx), double(dy));
        if (!nearest || distance < nearestDistance) {
            nearest = &area;
            nearestDistance = distance;
        }
    }
    if (!nearest)
        return std::nullopt;
    const QRect &area = *nearest;
    const QSize fitting = size.boundedTo(area.size());
    return QRect(int(std::clamp<qint64>(left, area.x(), area.x() + qint64(area.width()) - fitting.width())),
                 int(std::clamp<qint64>(top, area.y(), area.y() + qint64(area.height()) - fitting.height())),
                 fitting.width(), fitting.height());
}

void KeepOnScreen(QWidget &window)
{
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    const QSize margins = FrameMargins(window);
    // The frame's corner is the window's position: move() places the frame.
    const QSize frame = window.size() + margins;
    const std::optional<QRect> placed = PlaceOnScreens(window.pos(), frame, margins.height(), screens);
    if (!placed)
        return;
    window.resize(placed->size() - margins);
    window.move(placed->topLeft());
}

int TitleBarWidth(const QWidget &window)
{
    // Qt puts the application's name after a window's own title, as in "Language — Kortelo".
    QString title = window.windowTitle();
    const QString application = QGuiApplication::applicationDisplayName();
    if (!title.endsWith(application))
        title += (title.isEmpty() ? QString() : QStringLiteral(" \u2014 ")) + application;
    const QFontMetrics metrics = TitleFontMetrics();
    // The icon at the left and minimise, maximise and close at the right, each about a square of
    // the bar's height, and a margin at either end of the title.
    const int bar = metrics.height() + 8;
    const int needed = metrics.horizontalAdvance(title) + 4 * bar + 2 * metrics.height();
    return std::min(needed, ScreenWidth(window));
}

void KeepTitleWhole(QWidget &window)
{
    if (!window.findChild<QObject *>(TitleKeeper::Name(), Qt::FindDirectChildrenOnly))
        window.installEventFilter(new TitleKeeper(&window));
}

} // namespace vcl
