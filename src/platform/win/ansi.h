#pragma once
// The "ANSI code page" of the program's files: windows-1251, from a table of our own so that
// reading and writing never depend on which codecs the Qt build happens to carry.
#include <QByteArray>
#include <QString>

namespace win {

// Every byte maps to one character; the one byte that windows-1251 leaves undefined (0x98)
// maps to U+0098, so any file survives a read and a write unchanged.
QString FromAnsi(const QByteArray &bytes);
// Characters that windows-1251 cannot hold become '?'.
QByteArray ToAnsi(const QString &text);
// How many characters ToAnsi writes as '?' because windows-1251 has no byte for them.
int NonAnsiCount(const QString &text);
// True when every character of the text has a windows-1251 byte.
bool IsAnsiText(const QString &text);

} // namespace win
