#pragma once
// The boundary of a user's action in a widget: what the action throws is shown here and goes no
// further (nothing escapes into Qt's event loop). A silent abort shows nothing: the rule that
// raised it has already said why.
#include <exception>
#include <functional>

namespace vcl {

// Shows the exception as the toolkit's error box would: one message with its text.
void ShowException(const std::exception_ptr &error);

// Runs the action; true when it finished, false when it threw (after showing what it threw).
bool Guarded(const std::function<void()> &action);

} // namespace vcl
