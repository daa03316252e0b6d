#pragma once
// The boundary of every command of the user: whatever a command throws ends there. The silent
// abort ends it without a word (a rule has already said why); any other failure is shown once.
#include <QApplication>
#include <exception>
#include <functional>

// The text shown for a failure that reached a command's boundary.
QString ExceptionText(std::exception_ptr error);
// Shows one message for the failure, nothing for a silent abort.
void HandleException(std::exception_ptr error);
// Runs the command; nothing it throws leaves this call.
void RunCommand(const std::function<void()> &command);

// The application object of the program: an exception that escapes any event handler is caught
// here and shown, so that none reaches Qt's event loop.
class TApplication : public QApplication {
public:
    TApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
