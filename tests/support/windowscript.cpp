/*
 * Watches the whole application for modal dialogs and answers them from a queue of steps. The
 * event filter sees a dialog's show event and sets a zero timer, and the timer runs the step at
 * the front of the queue. A step must therefore be queued before its window's turn comes, and
 * steps left over at destruction fail the test.
 */
#include "support/windowscript.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

namespace testsupport {

WindowScript::WindowScript() { qApp->installEventFilter(this); }

WindowScript::~WindowScript()
{
    qApp->removeEventFilter(this);
    EXPECT_TRUE(steps_.empty()) << steps_.size() << " window steps never ran, next: "
                                << (steps_.empty() ? "" : steps_.front().window.toStdString());
}

void WindowScript::Then(const QString &window, std::function<void(QWidget &)> action)
{
    steps_.push_back({window, std::move(action)});
}

bool WindowScript::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && !event->spontaneous()) {
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (dialog && dialog->isWindow() && dialog->isModal()) {
            shown << dialog->objectName();
            QPointer<QDialog> guard(dialog);
            // The show event comes before the dialog's own event loop runs, so the step waits for
            // that loop. With the dialog as context, the timer is dropped if the dialog is
            // destroyed first.
            QTimer::singleShot(0, dialog, [this, guard] {
                if (guard)
                    Run(guard);
            });
        }
    }
    return false;
}

void WindowScript::Run(QWidget *window)
{
    auto *dialog = static_cast<QDialog *>(window);
    if (steps_.empty() || steps_.front().window != window->objectName()) {
        ADD_FAILURE() << "window " << window->objectName().toStdString() << " shown out of turn (expected "
                      << (steps_.empty() ? std::string("none") : steps_.front().window.toStdString()) << ")";
        // The qualified call goes past an override of done() that might keep the window open.
        dialog->QDialog::done(QDialog::Rejected);
        return;
    }
    // Taken off the queue before it runs: the action may open another dialog, whose nested Run
    // must find the next step in front.
    const Step step = std::move(steps_.front());
    steps_.pop_front();
    // The action may delete the dialog; the guard is then null and nothing is left to close.
    QPointer<QDialog> guard(dialog);
    step.action(*window);
    if (guard && guard->isVisible()) {
        ADD_FAILURE() << "window " << window->objectName().toStdString() << " stayed open";
        guard->QDialog::done(QDialog::Rejected);
    }
}

} // namespace testsupport
