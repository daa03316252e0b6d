#pragma once
// The formatting codes of a multiline text, which table cells and multileaders share: what such
// a text shows, and plain text written so that it shows as itself.
#include <QStringList>

namespace acad {

// The lines a multiline text shows: "\P" starts a line; "\\", "\{", "\}" show the character;
// "\U+XXXX" shows that character; "^I" a tab, "^J" a line break, "^ " a caret; the codes with an
// argument up to ";" and the one-letter codes draw nothing; braces group.
QStringList MTextLines(const QString &text);
// Plain text as a multiline text shows it unchanged.
QString MTextLiteral(const QString &text);

} // namespace acad
