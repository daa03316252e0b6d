#pragma once
// The sketch of the "Set bands" dialog: the detail's outline scaled into a square, its length
// and width as dimensions, and a mark in each edge's colour beside its side.
#include <QRect>

class QFont;
class QPainter;

// The area of the window the sketch paints in (client pixels).
constexpr QRect BandSketchArea(0, 0, 268, 217);

// The outline's drawn width (the length, horizontal) and height (the width, vertical) for
// whole-millimetre sizes; the longer side is 162 pixels. Sizes of 0 or less draw as 0, and when
// neither side is above 0 there is no outline (both 0).
struct TBandSketchBox {
    int W = 0;
    int H = 0;
};
TBandSketchBox BandSketchBox(long long length, long long width);

// Paints the sketch of a detail of length fx and width fy (rounded to whole millimetres) with
// the window's font; nothing leaves BandSketchArea. A detail without a positive size paints
// nothing.
void PaintBandSketch(QPainter &canvas, double fx, double fy, const QFont &windowFont);
