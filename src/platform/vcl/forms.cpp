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
    const QRect frame = window.frameGeometry();
    const QRect inside = window.geometry();
    QSize margins(frame.width() - inside.width(), frame.height() - inside.height());
    if (margins.isNull()) // not framed yet: a title bar and thin borders
        margins = QSize(8, TitleFontMetrics().height() + 16);
    size = size.boundedTo(area.size() - margins);
    window.resize(size);
    // The frame's corner: move() places the frame.
    window.move(std::clamp(window.x(), area.left(), area.right() + 1 - size.width() - margins.width()),
                std::clamp(window.y(), area.top(), area.bottom() + 1 - size.height() - margins.height()));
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
