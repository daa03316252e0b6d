/*
 * Computes the colour of an index from fixed colours, a hue formula and a grey table, and answers
 * the reverse question by trying all 255 indices through that same function.
 */
#include "platform/acad/acicolors.h"

namespace acad {

QColor AciColor(int index)
{
    switch (index) {
    case 1: return QColor(255, 0, 0);
    case 2: return QColor(255, 255, 0);
    case 3: return QColor(0, 255, 0);
    case 4: return QColor(0, 255, 255);
    case 5: return QColor(0, 0, 255);
    case 6: return QColor(255, 0, 255);
    case 7: return QColor(255, 255, 255);
    case 8: return QColor(128, 128, 128);
    case 9: return QColor(192, 192, 192);
    default: break;
    }
    if (index >= 250 && index <= 255) {
        static const int greys[] = {51, 91, 132, 173, 214, 255};
        const int g = greys[index - 250];
        return QColor(g, g, g);
    }
    if (index < 10 || index > 249)
        return QColor(255, 255, 255);
    // 10..249: 24 hues of 15 degrees, each in five shades, full and half saturated.
    const int hue = (index - 10) / 10 * 15;
    // The last digit picks the shade and its parity the saturation. Index 35 gives hue 30, shade 2
    // (value 0.6) and, being odd, half saturation; 34 is the same at full saturation.
    const int shade = (index % 10) / 2;
    const bool pale = index % 2 == 1;
    static const double values[] = {1.0, 0.8, 0.6, 0.5, 0.3};
    return QColor::fromHsvF(hue / 360.0, pale ? 0.5 : 1.0, values[shade]);
}

int NearestAciColor(const QColor &color)
{
    int best = 1;
    long bestDistance = -1;
    for (int index = 1; index <= 255; ++index) {
        const QColor c = AciColor(index);
        const long dr = c.red() - color.red(), dg = c.green() - color.green(), db = c.blue() - color.blue();
        const long distance = dr * dr + dg * dg + db * db;
        // A negative bestDistance means nothing measured yet; the strict comparison keeps the
        // lower index on a tie.
        if (bestDistance < 0 || distance < bestDistance) {
            best = index;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace acad
