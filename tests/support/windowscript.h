#pragma once
// Answers the program's modal windows in a test as a user would: each step names the window (by
// its object name) expected next and what the user does in it. A window that shows up out of
// turn, or when no step is left, fails the test and is closed, so a wrong script never hangs.
#include <QObject>
#include <QStringList>
#include <deque>
#include <functional>

class QWidget;

namespace testsupport {

class WindowScript : public QObject {
public:
    WindowScript();
    ~WindowScript() override;

    void Then(const QString &window, std::function<void(QWidget &)> action);
    template <class Window>
    void Then(const QString &window, std::function<void(Window &)> action)
    {
        Then(window, [action](QWidget &w) { action(static_cast<Window &>(w)); });
    }

    // Steps not yet run.
    int Pending() const { return int(steps_.size()); }
    // Object names of the windows shown so far, in order.
    QStringList shown;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Step {
        QString window;
        std::function<void(QWidget &)> action;
    };
    void Run(QWidget *window);
    std::deque<Step> steps_;
};

} // namespace testsupport
