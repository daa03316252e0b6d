/*
 * Turns numbers into text for the user's eyes. The two separator functions swap characters in a
 * finished text, while FormatMoney loads the monetary locale anew on each call, rounds the value
 * itself, lets strfmon_l lay it out and decodes the bytes into a QString.
 */
#include "platform/win/userformat.h"
#include "platform/win/sysutils.h"

#include <QLocale>
#include <QStringDecoder>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <memory>
#include <monetary.h>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace win {

QString WithUserDecimalSeparator(const QString &number)
{
    QString text = number;
    text.replace(QLatin1Char('.'), QLocale().decimalPoint());
    return text;
}

QString WithPointDecimalSeparator(const QString &number)
{
    QString text = number;
    // Grouping separators are not removed, so the text must hold none: "1.234,5" would become
    // "1.234.5".
    text.replace(QLocale().decimalPoint(), QStringLiteral("."));
    return text;
}

namespace {

using Locale = std::unique_ptr<std::remove_pointer_t<locale_t>, decltype(&freelocale)>;

// The locale LC_MONETARY names, with its characters' code set, in which its texts are written.
Locale MoneyLocale()
{
    const char *current = std::setlocale(LC_MONETARY, nullptr);
    // Copied, because a later setlocale call may overwrite the string it returned.
    const std::string name = current ? current : "C";
    Locale money(newlocale(LC_MONETARY_MASK | LC_CTYPE_MASK, name.c_str(), locale_t(0)), &freelocale);
    if (!money)
        throw std::runtime_error("Cannot load the money format of the locale " + name + ": " + std::strerror(errno));
    return money;
}

// The currency's decimals; a locale without a currency (C) gives two, as strfmon takes then.
int CurrencyDecimals(locale_t money)
{
    // CHAR_MAX is the C library's mark for "not specified".
    const char digits = *nl_langinfo_l(FRAC_DIGITS, money);
    return digits >= 0 && digits < CHAR_MAX ? digits : 2;
}

} // namespace

QString FormatMoney(double value)
{
    if (!std::isfinite(value))
        return FloatToStr(value);
    const Locale money = MoneyLocale();
    const int decimals = CurrencyDecimals(money.get());
    // With two decimals 0.125 becomes 0.12 here, so strfmon_l gets a value already rounded and its
    // own rounding rule does not decide halves.
    double rounded = RoundHalfEven(value, decimals);
    if (rounded == 0.0)
        rounded = 0.0; // also -0.0: no "-0,00 €"
    const std::string format = "%." + std::to_string(decimals) + "n";
    std::string text(64, '\0');
    ssize_t length = 0;
    // E2BIG means the buffer is too small: it doubles from 64 to 128 and so on until the text
    // fits.
    while ((length = strfmon_l(text.data(), text.size(), money.get(), format.c_str(), rounded)) < 0) {
        if (errno != E2BIG)
            throw std::runtime_error(std::string("Cannot write an amount of money: ") + std::strerror(errno));
        text.resize(text.size() * 2);
    }
    text.resize(std::size_t(length));
    QStringDecoder decode(nl_langinfo_l(CODESET, money.get()));
    if (!decode.isValid())
        throw std::runtime_error(std::string("Cannot read the code set ") + nl_langinfo_l(CODESET, money.get()));
    return decode(QByteArrayView(text.data(), qsizetype(text.size())));
}

} // namespace win
