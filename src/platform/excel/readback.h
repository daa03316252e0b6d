#pragma once
// A workbook file read back right after it was written, so that one that came out damaged is
// never kept.
#include <QString>

namespace excel {

// What is wrong with the package `fileName`, read back whole: every part must unpack with the
// check sum it was stored with, and every XML part (.xml, .rels) must be well-formed ("its part
// xl/worksheets/sheet1.xml is cut short"). Empty when it is whole.
QString DamageOf(const QString &fileName);

} // namespace excel
