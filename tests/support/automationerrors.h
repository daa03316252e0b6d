#pragma once
// The text of the automation error a call raises, or empty text when it raises none.
#include "platform/automation/automation.h"

#include <QString>
#include <functional>

namespace testsupport {

inline QString ErrorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const ax::AutomationError &e) {
        return e.Text();
    }
    return QString();
}

} // namespace testsupport
