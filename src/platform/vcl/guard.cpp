/*
 * Turns whatever a user's action throws into one message box, by capturing the exception,
 * rethrowing it and choosing its text by type.
 */
#include "platform/vcl/guard.h"
#include "platform/db/error.h"
#include "platform/vcl/dialogs.h"
#include "platform/win/sysutils.h"

namespace vcl {

void ShowException(const std::exception_ptr &error)
{
    try {
        // Handlers are tried from top to bottom, so the specific types must stay above
        // std::exception. The pointer must not be null.
        std::rethrow_exception(error);
    } catch (const win::SilentAbort &) {
        // Nothing to show: the rule that raised it has said why.
    } catch (const db::Error &e) {
        ShowError(e.Message());
    } catch (const win::FileError &e) {
        ShowError(e.Message());
    } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowError(QStringLiteral("Unknown error"));
    }
}

bool Guarded(const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (...) {
        ShowException(std::current_exception());
        return false;
    }
}

} // namespace vcl
