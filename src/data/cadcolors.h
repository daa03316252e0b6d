#pragma once
// The screen colour of every AutoCAD colour index the program paints: 0 is "by layer", 1..9 the
// standard colours, 10..249 the palette of 24 hues at five brightness levels, each with a paler
// shade.
#include <QColor>
#include <QtGlobal>
#include <array>

constexpr int CadColorCount = 250;

// The platform's colour values: red in the lowest byte, then green, then blue.
extern const std::array<quint32, CadColorCount> CadColorTable;

// True for an index the table has (0..249).
bool IsCadColorIndex(int index);
// The table's value of the index; an index outside the table reads as entry 0 ("by layer"), so
// a stray number in the data never reads past the table.
quint32 CadColorValue(int index);
QColor CadColor(int index);
