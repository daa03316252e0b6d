#pragma once
// The message table: every text the program builds at run time, referred to by entry, never by text.
// A loaded language replaces the whole table.
#include <QHash>
#include <QString>

namespace msg {
enum Id : int {
    // Fixed entries.
    LanguageId,   // "$409"
    ProductTitle, // "Kortelo"
    HelpFile,     // "kortelo_help_eng.chm"
    // Default headings and the template's end.
    Pcs,
    ColDetail,
    ColLength,
    ColWidth,
    ColQuantity,
};
} // namespace msg

// The text of an entry in the table now in use (built-in English unless a language was loaded).
QString LoadStr(msg::Id id);
