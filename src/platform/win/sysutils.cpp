#include "platform/win/sysutils.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace win {

void Abort() { throw SilentAbort(); }

double RoundHalfEven(double value)
{
    if (!std::isfinite(value))
        return value;
    // nearbyint rounds halves to even in the default rounding mode.
    return std::nearbyint(value);
}

double RoundHalfEven(double value, int decimals)
{
    if (decimals <= 0)
        return RoundHalfEven(value);
    const double scale = std::pow(10.0, decimals);
    // Scaling 600.05 by 10 gives 600.4999...: nudge values that are a half within rounding noise.
    const double scaled = value * scale;
    const double nearest = std::round(scaled * 1e6) / 1e6;
    const double frac = nearest - std::floor(nearest);
    if (std::fabs(frac - 0.5) < 1e-9)
        return RoundHalfEven(nearest) / scale;
    return std::round(scaled) / scale;
}

int RoundToInt(double value)
{
    const double r = RoundHalfEven(value);
    if (!(r >= double(std::numeric_limits<int>::min())))
        return std::numeric_limits<int>::min();
    if (!(r <= double(std::numeric_limits<int>::max())))
        return std::numeric_limits<int>::max();
    return int(r);
}

QString FloatToStr(double value)
{
    if (value == 0.0)
        return QStringLiteral("0");
    // 15 significant digits, as the old run-time printed them, then trimmed.
    QString s = QString::number(value, 'g', 15);
    if (s.contains(QLatin1Char('e'))) {
        s = QString::number(value, 'f', 15);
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
    if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    value = int(v);
    return true;
}

} // namespace win
