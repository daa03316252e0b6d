#pragma once
// Number text by a display pattern, independent of the locale.
#include <QString>

namespace db {

// Patterns: an integer part of "0" and "#" (each "0" a digit always shown), optionally "." and a
// decimal part of "0" (fixed decimals) followed by "#" (decimals shown only when not zero):
// "0" -> "601", "0.00" -> "600.50", "0.##" -> "600.5", "0.0" -> "0.4". An empty pattern gives
// the shortest exact text. Any other pattern throws db::Error.
QString FormatFloat(const QString &format, double value);

} // namespace db
