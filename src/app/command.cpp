/*
 * Whatever a command or a Qt event handler throws ends here as at most one message box. RunCommand
 * and TApplication::notify catch it and pass the exception in flight to HandleException, which
 * rethrows it to sort it by type and asks ExceptionText for the words.
 */
#include "app/command.h"

#include "platform/db/error.h"
#include "platform/vcl/dialogs.h"
#include "platform/win/sysutils.h"
#include "settings/messages.h"

QString ExceptionText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const db::Error &e) {
        return e.Message();
    } catch (const win::FileError &e) {
        return e.Message();
    } catch (const std::exception &e) {
        const QString text = QString::fromUtf8(e.what());
        // An empty what() would give a blank message box, so the general text stands in for it.
        return text.isEmpty() ? LoadStr(msg::ErrUnexpected) : text;
    } catch (...) {
        return LoadStr(msg::ErrUnexpected);
    }
}

void HandleException(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const win::SilentAbort &) {
    } catch (...) {
        try {
            vcl::ShowError(ExceptionText(std::current_exception()));
        } catch (...) {
            // A message box that cannot be shown has nowhere left to report to.
        }
    }
}

void RunCommand(const std::function<void()> &command)
{
    try {
        command();
    } catch (...) {
        HandleException(std::current_exception());
    }
}

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException(std::current_exception());
        // The handler did not run to its end, so the event counts as not handled.
        return false;
    }
}
