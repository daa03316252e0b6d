#pragma once
// Numbers as the user's desktop writes them, for what the user sees (never for files or commands).
// The decimal separator is that of Qt's default locale, QLocale() (the system's: LC_ALL,
// LC_NUMERIC or LANG); money is that of the C library's LC_MONETARY, which the programs take from
// the environment at start and leave as it is.
#include <QString>

namespace win {

// A number text written with "." (the locale-free forms of sysutils.h, the display patterns) with
// the user's decimal separator in its place: "8.5" -> "8,5" for a user in Russia.
QString WithUserDecimalSeparator(const QString &number);
// Back again: the user's decimal separator as ".", for a number typed as it was shown.
QString WithPointDecimalSeparator(const QString &number);

// Money in the format of the one locale the C library's LC_MONETARY names: its currency symbol and
// where it stands, its sign, its currency's decimals, its grouping and its separators, all from the
// category's own data ("1.234,56 €" for de_DE whatever the language; "1234.50" for C). The value
// is rounded to those decimals with halves to even, and a value that rounds to zero shows no sign.
// A value that is not finite is shown as the shortest number text.
QString FormatMoney(double value);

} // namespace win
