/*
 * Turns Lisp source text into LispValue objects and finds where an expression ends without
 * building it. Read looks at the first character after blanks and comments and chooses a list, a
 * quoted form, a string or an atom; lists and quotes call Read again for their parts. These
 * methods share the position pos_, which moves past whatever has been read. ExpressionEnd works on
 * plain text with its own index, and reports an unfinished expression as -1 where Read would
 * throw.
 */
#include "platform/acad/lispreader.h"

#include <QRegularExpression>

namespace acad {

namespace {

// An atom needs no blank after it: ab'c reads as the symbol ab followed by a quoted c.
bool IsDelimiter(QChar c)
{
    return c.isSpace() || c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char('"')
        || c == QLatin1Char(';') || c == QLatin1Char('\'');
}

// Index just past the blanks and comments from `pos`; a block comment ";| ... |;" that is not
// closed runs to the end.
int SkipBlanksAndComments(const QString &text, int pos)
{
    const int n = text.size();
    while (pos < n) {
        if (text[pos].isSpace()) {
            ++pos;
        } else if (text[pos] == QLatin1Char(';')) {
            if (pos + 1 < n && text[pos + 1] == QLatin1Char('|')) {
                // The search starts after the opening ";|" so that its bar cannot also serve as
                // the closing one: ";|;" is still open.
                const int end = text.indexOf(QLatin1String("|;"), pos + 2);
                pos = end < 0 ? n : end + 2;
            } else {
                const int end = text.indexOf(QLatin1Char('\n'), pos);
                pos = end < 0 ? n : end + 1;
            }
        } else {
            break;
        }
    }
    return pos;
}

// Index just past the closing quote of the string opening at `pos`, or -1 when it is not closed.
int StringEnd(const QString &text, int pos)
{
    for (int i = pos + 1; i < text.size(); ++i) {
        // Steps over the escaped character, so \" does not end the string. Whether the escape is
        // valid is not checked here; ReadString does that.
        if (text[i] == QLatin1Char('\\'))
            ++i;
        else if (text[i] == QLatin1Char('"'))
            return i + 1;
    }
    return -1;
}

} // namespace

LispReader::LispReader(const QString &text, int position) : text_(text), pos_(position) {}

void LispReader::SkipBlanks()
{
    pos_ = SkipBlanksAndComments(text_, pos_);
}

bool LispReader::AtEnd()
{
    // Moves the position past blanks and comments, so a loop on AtEnd stops after the last
    // expression even when a comment follows it.
    SkipBlanks();
    return pos_ >= text_.size();
}

LispValue LispReader::Read()
{
    SkipBlanks();
    if (pos_ >= text_.size())
        throw LispError(QStringLiteral("malformed list on input"));
    const QChar c = text_[pos_];
    if (c == QLatin1Char('(')) {
        ++pos_;
        return ReadList();
    }
    if (c == QLatin1Char(')')) {
        // Steps past the parenthesis before throwing, so the reader does not stand on it for the
        // next Read.
        ++pos_;
        throw LispError(QStringLiteral("extra right paren on input"));
    }
    if (c == QLatin1Char('\'')) {
        ++pos_;
        // 'x becomes (quote x), which the evaluator handles as a special form.
        return LispValue::List({LispValue::Symbol(QStringLiteral("quote")), Read()});
    }
    if (c == QLatin1Char('"'))
        return ReadString();
    return ReadAtom();
}

LispValue LispReader::ReadList()
{
    QList<LispValue> items;
    LispValue tail;
    for (;;) {
        SkipBlanks();
        if (pos_ >= text_.size())
            throw LispError(QStringLiteral("malformed list on input"));
        if (text_[pos_] == QLatin1Char(')')) {
            ++pos_;
            break;
        }
        // A lone "." between items makes a dotted pair: one more item, then the closing parenthesis.
        if (text_[pos_] == QLatin1Char('.') && (pos_ + 1 >= text_.size() || IsDelimiter(text_[pos_ + 1]))) {
            // A dot needs an item before it. The enclosing test lets .5 through as an atom,
            // because the character after its dot is no delimiter.
            if (items.isEmpty())
                throw LispError(QStringLiteral("malformed list on input"));
            ++pos_;
            tail = Read();
            SkipBlanks();
            if (pos_ >= text_.size() || text_[pos_] != QLatin1Char(')'))
                throw LispError(QStringLiteral("malformed list on input"));
            ++pos_;
            break;
        }
        items.append(Read());
    }
    LispValue list = tail;
    // Built from the last item back, as each pair needs its rest first. (1 2 . 3) starts with tail
    // 3, makes (2 . 3), then puts 1 in front. Without a dot the tail is nil, and () gives nil
    // itself.
    for (auto it = items.crbegin(); it != items.crend(); ++it)
        list = LispValue::Cons(*it, list);
    return list;
}

LispValue LispReader::ReadString()
{
    QString out;
    int i = pos_ + 1;
    for (;;) {
        if (i >= text_.size())
            throw LispError(QStringLiteral("malformed string on input"));
        const QChar c = text_[i];
        if (c == QLatin1Char('"'))
            break;
        if (c != QLatin1Char('\\')) {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 >= text_.size())
            throw LispError(QStringLiteral("malformed string on input"));
        const QChar e = text_[i + 1];
        // Now i is just past the escape letter, so in the octal case text_[i] is the second digit.
        i += 2;
        switch (e.unicode()) {
        case '\\': out += QLatin1Char('\\'); break;
        case '"': out += QLatin1Char('"'); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'e': out += QChar(27); break;
        default:
            if (e >= QLatin1Char('0') && e <= QLatin1Char('7') && i + 1 < text_.size()
                && text_[i] >= QLatin1Char('0') && text_[i] <= QLatin1Char('7')
                && text_[i + 1] >= QLatin1Char('0') && text_[i + 1] <= QLatin1Char('7')) {
                // Takes the three digits starting at the one in e: \101 gives "101", octal for 65,
                // the letter A. Fewer than three octal digits end in the error below.
                out += QChar(text_.mid(i - 1, 3).toInt(nullptr, 8));
                i += 2;
                break;
            }
            throw LispError(QStringLiteral("bad escape sequence in string: \\") + e);
        }
    }
    pos_ = i + 1;
    return LispValue::String(out);
}

LispValue LispReader::ReadAtom()
{
    // Read has already dealt with the delimiters, so the token has at least one character and the
    // position moves forward.
    const int start = pos_;
    while (pos_ < text_.size() && !IsDelimiter(text_[pos_]))
        ++pos_;
    const QString token = text_.mid(start, pos_ - start);

    static const QRegularExpression integer(QStringLiteral("^[+-]?\\d+$"));
    static const QRegularExpression real(QStringLiteral("^[+-]?(\\d+\\.\\d*|\\.\\d+|\\d+)([eE][+-]?\\d+)?$"));
    // Tested before the real pattern, which also matches plain digits. So 12 is an integer, 12.
    // and 1e3 are reals, and 1+ or a lone - fits neither and becomes a symbol.
    if (integer.match(token).hasMatch()) {
        bool ok = false;
        const qlonglong value = token.toLongLong(&ok);
        // Like the drawing program, a whole number beyond 32 bits is read as a real.
        if (ok && value >= INT32_MIN && value <= INT32_MAX)
            return LispValue::Integer(qint32(value));
        // 2147483648, one above the 32-bit maximum, arrives here, as do numbers too long for 64
        // bits.
        return LispValue::Real(token.toDouble());
    }
    if (real.match(token).hasMatch())
        return LispValue::Real(token.toDouble());
    return LispValue::Symbol(token);
}

// Returns the index just past the first expression at or after `from`, or -1 when the text ends
// before it is complete. A closing parenthesis in first place throws, since more text could not
// complete it.
int LispReader::ExpressionEnd(const QString &text, int from)
{
    int pos = SkipBlanksAndComments(text, from);
    // Quote marks belong to the expression after them; a lone ' with nothing behind it counts as
    // incomplete.
    while (pos < text.size() && text[pos] == QLatin1Char('\''))
        pos = SkipBlanksAndComments(text, pos + 1);
    if (pos >= text.size())
        return -1;
    const QChar c = text[pos];
    if (c == QLatin1Char(')'))
        throw LispError(QStringLiteral("extra right paren on input"));
    if (c == QLatin1Char('"'))
        return StringEnd(text, pos);
    if (c != QLatin1Char('(')) {
        while (pos < text.size() && !IsDelimiter(text[pos]))
            ++pos;
        // An atom that reaches the end of the text counts as complete.
        return pos;
    }
    // Counts parentheses outside strings and comments. In (a (b) ")") c the depth goes 1, 2, 1,
    // the string is skipped whole, and the last parenthesis brings it to 0, giving index 11.
    int depth = 0;
    while (pos < text.size()) {
        const QChar ch = text[pos];
        if (ch == QLatin1Char('"')) {
            pos = StringEnd(text, pos);
            if (pos < 0)
                return -1;
            continue;
        }
        if (ch == QLatin1Char(';')) {
            // Skipped so that parentheses and quotes inside a comment are not counted. An unclosed
            // block comment runs to the end and gives -1.
            pos = SkipBlanksAndComments(text, pos);
            continue;
        }
        if (ch == QLatin1Char('('))
            ++depth;
        else if (ch == QLatin1Char(')') && --depth == 0)
            return pos + 1;
        ++pos;
    }
    return -1;
}

QList<LispValue> LispReader::ReadAll(const QString &text)
{
    LispReader reader(text);
    QList<LispValue> result;
    // An error in any expression leaves through the exception, so the caller gets none of the
    // values read before it.
    while (!reader.AtEnd())
        result.append(reader.Read());
    return result;
}

} // namespace acad
