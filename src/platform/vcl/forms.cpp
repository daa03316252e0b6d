#include "platform/vcl/forms.h"

#include "platform/vcl/guard.h"

#include <QGuiApplication>
#include <QShowEvent>
#include <QPointer>
#include <QScreen>

namespace vcl {

namespace {
QPointer<QWidget> &MainFormPointer()
{
    static QPointer<QWidget> window;
    return window;
}
} // namespace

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

} // namespace vcl
