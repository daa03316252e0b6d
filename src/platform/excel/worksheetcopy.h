#pragma once
// The worksheet copy: a sheet of the template with the cells written into it.
#include <QString>

namespace excel {
class Worksheet;
}

namespace excel::ooxml {

class XmlIn;
class XmlOut;

// The worksheet part read by `in` written to `out` with the cells of `cells` (null: none) put
// among the template's, shown first or not (`active`); `part` names it in a refusal.
void CopyWorksheet(XmlIn &in, XmlOut &out, const Worksheet *cells, bool active, const QString &part);

} // namespace excel::ooxml
