/*
 * Turns a detail's two sizes into screen coordinates and draws the sketch from them.
 * PaintBandSketch rounds the sizes, BandSketchBox scales them to whole pixels, and the outline is
 * centred in the square that starts at (15, 15). The dimension lines, arrowheads and edge marks
 * are placed from the outline's sides, so a change to the box moves them too.
 */
#include "ui/bandsketch.h"

#include "details/bandimages.h"
#include "platform/win/sysutils.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int X0 = 15;
constexpr int Y0 = 15;
constexpr int B = 162;

// A stored size as whole millimetres (halves to even); sizes no drawing can hold are capped so
// that the scaling stays in range.
long long WholeMillimetres(double value)
{
    // NaN passes through std::clamp unchanged, and converting it to an integer is undefined.
    if (!std::isfinite(value))
        return 0;
    // 1e12 times the 162 pixels is 1.62e14, well inside a long long.
    return static_cast<long long>(win::RoundHalfEven(std::clamp(value, -1e12, 1e12)));
}

QFont SketchFont(const QFont &windowFont, bool italic)
{
    QFont font(QStringLiteral("Tahoma"));
    // pixelSize() is -1 when the font was sized in points; 11 is used then.
    font.setPixelSize(windowFont.pixelSize() > 0 ? windowFont.pixelSize() : 11);
    font.setBold(windowFont.bold());
    font.setItalic(italic);
    font.setUnderline(windowFont.underline());
    font.setStrikeOut(windowFont.strikeOut());
    font.setStyleStrategy(QFont::PreferQuality);
    return font;
}

// Text with its top-left corner at (x, y), as the drawing program's canvas places text.
void TextOut(QPainter &p, int x, int y, const QString &text)
{
    // drawText wants the baseline, so the ascent turns the top y into it.
    p.drawText(x, y + p.fontMetrics().ascent(), text);
}

// Text turned 90 degrees (running upward) with its cell's top-left corner at (x, y).
void TextOutUpward(QPainter &p, int x, int y, const QString &text)
{
    p.save();
    p.translate(x, y);
    // After the turn, local x runs up the screen and local y to the right, so the ascent shifts
    // the text right.
    p.rotate(-90);
    p.drawText(0, p.fontMetrics().ascent(), text);
    p.restore();
}

} // namespace

TBandSketchBox BandSketchBox(long long length, long long width)
{
    const long long l = std::max(length, 0LL);
    const long long wd = std::max(width, 0LL);
    TBandSketchBox box;
    if (l <= 0 && wd <= 0)
        return box;
    if (l > wd) {
        box.W = B;
        // For 600 by 300 this gives 162 by 81. A thin side can round down to 0, and equal sides
        // take the other branch to give 162 by 162.
        box.H = int(wd * B / l);
    } else {
        box.H = B;
        box.W = int(l * B / wd);
    }
    return box;
}

void PaintBandSketch(QPainter &p, double fx, double fy, const QFont &windowFont)
{
    const long long l = WholeMillimetres(fx);
    const long long wd = WholeMillimetres(fy);
    const QString s1 = QString::number(l);
    const QString s2 = QString::number(wd);
    if (l <= 0 && wd <= 0)
        return;
    const auto [W, H] = BandSketchBox(l, wd);

    p.save();
    p.setClipRect(BandSketchArea);
    // With a box of 162 by 81, left is 15, right 177, top 55 and bottom 136.
    const int left = X0 + (B - W) / 2;
    const int right = X0 + (B + W) / 2;
    const int top = Y0 + (B - H) / 2;
    const int bottom = Y0 + (B + H) / 2;
    p.setPen(QPen(Qt::black, 2));
    p.drawRect(QRect(QPoint(left, top), QPoint(right, bottom)));
    p.setPen(QPen(Qt::black, 1));

    p.setFont(SketchFont(windowFont, false));
    if (H > 20 && W > 20)
        for (int y : {96 - 3, 96, 96 + 3})
            p.drawLine(X0 + (B - W / 2) / 2, y, X0 + (B + W / 2) / 2, y);

    // The length under the outline.
    int th = p.fontMetrics().height();
    p.drawLine(left - 1, bottom, left - 1, bottom + 5 * th / 2);
    p.drawLine(right - 1, bottom, right - 1, bottom + 5 * th / 2);
    p.drawLine(left - 1, bottom + 2 * th, right - 1, bottom + 2 * th);
    p.setFont(SketchFont(windowFont, true));
    int tw = p.fontMetrics().horizontalAdvance(s1);
    // A number wider than the outline goes beside it, starting half its own width past the right
    // side.
    if (tw < W)
        TextOut(p, (B + X0) / 2, bottom + th - 2, s1);
    else
        TextOut(p, X0 + (B + W + tw) / 2, bottom + th - 2, s1);
    // Each arrowhead is one text height long, so both are drawn only where they cannot meet.
    if (2 * th < W) {
        const int d = bottom + 2 * th;
        const int q = th / 4;
        p.drawPolyline(QPolygon({QPoint(left + th, d - q), QPoint(left - 1, d), QPoint(left + th, d + q)}));
        p.drawPolyline(QPolygon({QPoint(right - th, d - q), QPoint(right - 1, d), QPoint(right - th, d + q)}));
    }

    // The width right of the outline, its text running upward.
    th = p.fontMetrics().height();
    p.drawLine(right, top - 1, right + 5 * th / 2, top - 1);
    p.drawLine(right, bottom - 1, right + 5 * th / 2, bottom - 1);
    p.drawLine(right + 2 * th, top - 1, right + 2 * th, bottom - 1);
    tw = p.fontMetrics().horizontalAdvance(s2);
    if (tw < H)
        TextOutUpward(p, right + th - 2, Y0 + (B - th) / 2 + th, s2);
    else
        TextOutUpward(p, right + th - 2, Y0 + (B - H - th) / 2, s2);
    if (2 * th < H) {
        const int x = right + 2 * th;
        const int q = th / 4;
        p.drawPolyline(QPolygon({QPoint(x - q, top + th), QPoint(x, top), QPoint(x + q, top + th)}));
        p.drawPolyline(QPolygon({QPoint(x - q, bottom - th), QPoint(x, bottom), QPoint(x + q, bottom - th)}));
    }

    // Which side is which row.
    auto mark = [&p](int edge, QPoint from, QPoint to) {
        p.setPen(QPen(EdgeColor(edge), 2));
        p.drawLine(from, to);
    };
    // For a box of 162 by 81 the marks lie at y 48 and 144 and at x 7 and 184, 7 or 8 pixels
    // outside the outline.
    const int topY = (B + X0 - H) / 2;
    const int bottomY = (B + X0 + H) / 2 + X0;
    const int leftX = (B + X0 - W) / 2;
    const int rightX = (B + X0 + W) / 2 + X0;
    // Edge 1 is the top, 0 the bottom, 2 the left and 3 the right.
    mark(1, QPoint(left, topY), QPoint(right - 2, topY));
    mark(0, QPoint(left, bottomY), QPoint(right - 2, bottomY));
    mark(2, QPoint(leftX, top + 1), QPoint(leftX, bottom - 2));
    mark(3, QPoint(rightX, top), QPoint(rightX, bottom - 2));
    p.restore();
}
