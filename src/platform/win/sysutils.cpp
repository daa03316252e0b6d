/*
 * Gathers the number and text helpers whose results must not vary with the user's locale, along
 * with the silent abort. The parsers report failure through their return value and set the output
 * only on success, so a caller's preset value survives bad input. RoundToInt rests on
 * RoundHalfEven and shares its treatment of halves.
 */
#include "platform/win/sysutils.h"

#include <QLocale>
#include <clocale>
#include <cmath>
#include <limits>

namespace win {

void Abort() { throw SilentAbort(); }

void KeepCNumericLocale() { std::setlocale(LC_NUMERIC, "C"); }

double RoundHalfEven(double value) { return RoundHalfEven(value, 0); }

double RoundHalfEven(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    const double scale = decimals > 0 ? std::pow(10.0, decimals) : 1.0;
    // Sizes measured on turned solids or scaled by 10 carry noise (16.5000000001, 600.4999...):
    // a value within a millionth of a half counts as that half, which goes to the even neighbour.
    const double scaled = value * scale;
    // 16.5000000001 snaps to 16.5 and goes to 16, while 16.51 stays off the half and rounds to 17
    // from the unsnapped value.
    const double snapped = std::round(scaled * 1e6) / 1e6;
    const double frac = snapped - std::floor(snapped);
    // nearbyint rounds halves to even in the default rounding mode.
    if (std::fabs(frac - 0.5) < 1e-9)
        return std::nearbyint(snapped) / scale;
    return std::nearbyint(scaled) / scale;
}

int RoundToInt(double value)
{
    const double r = RoundHalfEven(value);
    // The negated comparison also catches NaN, which compares false with everything and so gives
    // the smallest int. Values out of range are clamped, as converting them to int would be
    // undefined.
    if (!(r >= double(std::numeric_limits<int>::min())))
        return std::numeric_limits<int>::min();
    if (!(r <= double(std::numeric_limits<int>::max())))
        return std::numeric_limits<int>::max();
    return int(r);
}

QString FloatToStr(double value)
{
    // Negative zero equals 0.0 too, so "-0" is never printed.
    if (value == 0.0)
        return QStringLiteral("0");
    // 15 significant digits, as the old run-time printed them, then trimmed.
    QString s = QString::number(value, 'g', 15);
    if (s.contains(QLatin1Char('e'))) {
        s = QString::number(value, 'f', 15);
        // The loop stops once the point is gone, so zeros of the whole part stay: 1e20 keeps all
        // twenty.
        while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
            s.chop(1);
    }
    return s;
}

QString FloatToStrF(double value, int decimals)
{
    return QString::number(value, 'f', decimals < 0 ? 0 : decimals);
}

bool TryStrToFloat(const QString &text, double &value)
{
    QString t = text.trimmed();
    // A comma is always a decimal sign: "1,234" reads as 1.234, and "1,234.5" fails with its two
    // points.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.isEmpty())
        return false;
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool TryStrToInt(const QString &text, int &value)
{
    const QString t = text.trimmed();
    bool ok = false;
    qlonglong v = 0;
    if (t.startsWith(QLatin1Char('$')))
        v = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("-$")))
        v = -t.mid(2).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    // Parsing in 64 bits lets 2147483648 be recognised as too large for int instead of wrapping
    // round.
    if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    value = int(v);
    return true;
}

QString BlankControlCharacters(const QString &text)
{
    QString blanked = text;
    for (QChar &c : blanked)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char(' ');
    return blanked;
}

bool SameText(const QString &a, const QString &b)
{
    const auto upper = [](QChar c) {
        return c >= QLatin1Char('a') && c <= QLatin1Char('z') ? c.unicode() - 'a' + 'A' : c.unicode();
    };
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i]))
            return false;
    return true;
}

} // namespace win
