#pragma once
// Screen colours of the drawing program's colour indices, as its window shows them on a dark
// background.
#include <QColor>

namespace acadhost {

// 1..255; 7 shows white. Anything else (by layer, by block) has to be resolved by the caller.
QColor AciColor(int index);

} // namespace acadhost
