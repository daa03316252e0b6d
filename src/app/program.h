#pragma once
// The program's run: the long-lived windows and data modules, created in a fixed order and
// destroyed in reverse, and the message loop that runs until the main window closes.
#include "platform/win/application.h"

#include <QApplication>
#include <functional>
#include <vector>

// The application object of the program: an exception that escapes any event handler is shown
// here (a silent abort shows nothing), so that none reaches Qt's event loop.
class TApplication : public win::Application<QApplication> {
public:
    TApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

class TProgram {
public:
    // Sets the two data-module globals to nil and creates the long-lived objects in their order;
    // creating the main window runs its creation step before any other object exists.
    TProgram();
    // Destroys them in reverse order: the program database module writes columns.ini, and the
    // main window, last, writes kd.ini.
    ~TProgram();
    TProgram(const TProgram &) = delete;
    TProgram &operator=(const TProgram &) = delete;

    // Shows the main window (which opens the databases) and processes messages until it closes.
    // The exit status: 1 when faces.mdb could not be opened, else 0.
    int Run();

private:
    template <class T, class... Args>
    void Create(T *&global, Args &&...args);

    std::vector<std::function<void()>> destroy_; // in creation order
};
