#pragma once
// What the program writes about one detail into the drawing as text: the column value codes
// 0..29, their names, and the detail cut size every cutting-list export reports.
#include <QStringList>

// Number of column value codes; any other code gives a blank.
inline constexpr int ColumnValueCount = 30;

// The 30 names in code order, so that an item's index is its code.
void GetTableValueNames(QStringList &strings);

// The cut size of the current row of the details table; the values passed in are not read.
// Always 0.
int GetDetailCutSize(double &length, double &width);

// The cut size of a length and width with the band thicknesses of table edges 0..3, by the
// settings (correctface and the precision).
void CutSize(double length, double width, const double (&bandThickness)[4], double &cutLength, double &cutWidth);

// A length or width with the size mask of the precision: at most that many decimals, trailing
// zeros left out.
QString FormatSize(double value);
// The shortest decimal form with up to 15 significant digits.
QString FormatGeneral(double value);
