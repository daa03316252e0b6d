#pragma once
// Screen colours of the drawing program's colour indices, as its window shows them on a dark
// background, and the index nearest to a colour of a model brought in.
#include <QColor>

namespace acad {

// 1..255; 7 shows white. Anything else (by layer, by block) has to be resolved by the caller.
QColor AciColor(int index);
// The index 1..255 whose screen colour lies nearest (red, green and blue apart); the lower
// index where two lie equally near, so white gives 7.
int NearestAciColor(const QColor &color);

} // namespace acad
