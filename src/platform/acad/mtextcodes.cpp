/*
 * Converts between multiline text with formatting codes and the plain characters it shows.
 * MTextLines makes one pass from left to right, in which each branch leaves the index on the last
 * character it used up. MTextLiteral writes its escapes so that such a pass gives the original
 * characters back.
 */
#include "platform/acad/mtextcodes.h"

namespace acad {

namespace {

// "\U+XXXX" at text[i] (the backslash): the character, and i moved to its last digit.
bool ReadUnicode(const QString &text, int &i, QChar &c)
{
    // For "\U+00B0" the digits lie at i + 3 to i + 6, so the last of them must still be inside the
    // text. On failure i is unchanged and the caller treats the backslash as an ordinary code.
    if (i + 6 >= text.size() || text.mid(i + 1, 2) != QLatin1String("U+"))
        return false;
    bool ok = false;
    const uint code = text.mid(i + 3, 4).toUInt(&ok, 16);
    if (!ok)
        return false;
    c = QChar(char16_t(code));
    i += 6;
    return true;
}

} // namespace

QStringList MTextLines(const QString &text)
{
    QStringList lines{QString()};
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'{' || c == u'}')
            continue;
        // A caret at the very end has no partner and is shown as itself, as is a final backslash
        // below.
        if (c == u'^' && i + 1 < text.size()) {
            const QChar code = text[++i];
            if (code == u'J')
                lines.append(QString());
            else if (code == u'I')
                lines.last().append(u'\t');
            else if (code == u' ')
                lines.last().append(u'^');
            // Other control characters draw nothing.
            continue;
        }
        if (c != u'\\' || i + 1 >= text.size()) {
            lines.last().append(c);
            continue;
        }
        QChar unicode;
        // Must come before the one-letter codes: there the U would be dropped and "+00B0" would
        // show as text.
        if (ReadUnicode(text, i, unicode)) {
            lines.last().append(unicode);
            continue;
        }
        const QChar code = text[++i];
        if (code == u'P') {
            lines.append(QString());
        } else if (code == u'\\' || code == u'{' || code == u'}') {
            lines.last().append(code);
        } else if (QStringLiteral("fFHCcWQTApa").contains(code)) {
            // A code with an argument up to ";".
            const int end = text.indexOf(u';', i);
            // Stops on the semicolon, so "\H2.5;Ab" shows "Ab". Without a semicolon the rest of
            // the text counts as argument and nothing more is shown.
            i = end < 0 ? int(text.size()) : end;
        } else if (code == u'~') {
            lines.last().append(u' ');
        }
        // Other one-letter codes (underline, overline, strike on and off) draw nothing.
    }
    return lines;
}

QString MTextLiteral(const QString &text)
{
    QString literal;
    literal.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\\' || c == u'{' || c == u'}')
            literal += u'\\';
        // A caret takes its code number because MTextLines would read a bare one as the start of a
        // control code: "a^b" becomes "a\U+005Eb".
        if (c == u'^')
            literal += QStringLiteral("\\U+005E");
        else
            literal += c;
    }
    return literal;
}

} // namespace acad
