/*
 * Formats a number by reading the pattern once into counts of digits, letting Qt round to the
 * largest number of decimals, and then trimming or padding that text. The sign is left out until
 * the end, so trimming and padding work on digits alone.
 */
#include "platform/db/formatfloat.h"
#include "platform/db/error.h"
#include "platform/win/sysutils.h"
#include <algorithm>
#include <cmath>

namespace db {

QString FormatFloat(const QString &format, double value)
{
    if (format.isEmpty())
        return win::FloatToStr(value);

    int integerZeros = 0;
    int fixedDecimals = 0;
    int optionalDecimals = 0;
    bool decimals = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('.') && !decimals) {
            decimals = true;
        } else if (c == QLatin1Char('0') && !decimals) {
            ++integerZeros;
        } else if (c == QLatin1Char('#') && !decimals) {
            // an optional integer digit: digits are shown anyway when the number has them
        } else if (c == QLatin1Char('0') && decimals && optionalDecimals == 0) {
            ++fixedDecimals;
        } else if (c == QLatin1Char('#') && decimals) {
            ++optionalDecimals;
        } else {
            // Also reached by a second point and by a "0" after an optional decimal, as in "0.#0".
            throw Error(QStringLiteral("Unsupported display format '%1'").arg(format));
        }
    }

    const int places = fixedDecimals + optionalDecimals;
    QString text = QString::number(std::fabs(value), 'f', places);
    // Zeros are cut back to the fixed decimals: 600.5 with "0.##" goes from "600.50" to "600.5",
    // and 600 loses its point too and gives "600".
    if (optionalDecimals > 0) {
        const int dot = text.indexOf(QLatin1Char('.'));
        int end = text.size();
        while (end > dot + 1 + fixedDecimals && text.at(end - 1) == QLatin1Char('0'))
            --end;
        if (end == dot + 1)
            end = dot;
        text.truncate(end);
    }
    QString integerPart = text.section(QLatin1Char('.'), 0, 0);
    const QString decimalPart = text.contains(QLatin1Char('.')) ? text.section(QLatin1Char('.'), 1) : QString();
    // Without a "0" before the point, 0.5 with "#.00" shows as ".50".
    if (integerPart == QLatin1String("0") && integerZeros == 0)
        integerPart.clear();
    while (integerPart.size() < integerZeros)
        integerPart.prepend(QLatin1Char('0'));

    QString result = integerPart;
    if (!decimalPart.isEmpty())
        result += QLatin1Char('.') + decimalPart;
    // No minus sign in front of a value that shows as zero.
    const bool showsZero = std::none_of(result.cbegin(), result.cend(), [](QChar c) {
        return c >= QLatin1Char('1') && c <= QLatin1Char('9');
    });
    // Tested on the rounded text: -0.004 with "0.00" gives "0.00".
    if (value < 0 && !showsZero)
        result.prepend(QLatin1Char('-'));
    return result;
}

} // namespace db
