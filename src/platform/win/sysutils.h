#pragma once
// Small run-time helpers every layer shares: the silent abort, rounding and number text.
#include <QString>
#include <exception>
#include <stdexcept>
#include <type_traits>

namespace win {

// Cancels the operation under way without showing anything; command boundaries swallow it.
class SilentAbort : public std::exception {
public:
    const char *what() const noexcept override { return "Operation aborted"; }
};

[[noreturn]] void Abort();

// Whatever is thrown, also what is no std::exception: for IgnoreFailure in destructors and in
// painting, where nothing may escape.
struct AnyFailure;

// Runs an action whose failure of that kind is ignored on purpose; `why` says why, for the
// reader. A silent abort still ends the command, unless AnyFailure is asked for.
template <class Failure = std::exception, class Action>
void IgnoreFailure([[maybe_unused]] const char *why, Action &&action)
{
    if constexpr (std::is_same_v<Failure, AnyFailure>) {
        try {
            action();
        } catch (...) {
        }
    } else {
        try {
            action();
        } catch (const SilentAbort &) {
            throw;
        } catch (const Failure &) {
        }
    }
}

// A file that cannot be read or written ("Cannot create file ..."); callers decide what to show.
// The reason, when given, is the system's alone ("No space left on device").
class FileError : public std::runtime_error {
public:
    explicit FileError(const QString &message, const QString &reason = QString())
        : std::runtime_error(message.toStdString()), message_(message), reason_(reason.isEmpty() ? message : reason) {}
    const QString &Message() const { return message_; }
    const QString &Reason() const { return reason_; }

private:
    QString message_;
    QString reason_;
};

// Keeps the C library's number conventions at "C" (a point, no grouping) whatever the user's
// locale, so that no printf or strtod, in the libraries we call (workbooks, dBASE tables, geometry)
// or in our own code, writes or reads a decimal comma. Qt's application object takes the C locale
// from the environment: win::Application (application.h) calls this right after it is made. What
// the user sees in the user's own format comes from QLocale, which this leaves alone.
void KeepCNumericLocale();

// Rounds to the nearest whole number, halves to the even neighbour (600.5 -> 600, 601.5 -> 602).
double RoundHalfEven(double value);
// The same at a number of decimals (0, 1 or 2 in practice).
double RoundHalfEven(double value, int decimals);
int RoundToInt(double value);

// Number text that never depends on the locale: "." as decimal separator, no grouping,
// shortest form that reads back to the same value ("2.45", "600", "-0.5").
QString FloatToStr(double value);
// Fixed number of decimals, "." as separator ("600.50").
QString FloatToStrF(double value, int decimals);
// Reads "2.45" or "2,45"; returns false on anything else (surrounding blanks allowed).
bool TryStrToFloat(const QString &text, double &value);
// The text with every control character (CR, LF, TAB, ...) made a blank, for outputs in which
// they would end a line, a field or an input.
QString BlankControlCharacters(const QString &text);
// Equal texts when the Latin letters a to z count as A to Z and every other character only as
// itself, whatever the user's locale: names from files (columns of a table) compare so, where the
// C library's case rules follow the locale (Turkish "i" is no lower-case "I" there).
bool SameText(const QString &a, const QString &b);
// Decimal or "$" hexadecimal ("$409" is 1033); returns false on anything else.
bool TryStrToInt(const QString &text, int &value);

} // namespace win
