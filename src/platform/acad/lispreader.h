#pragma once
// The reader of the drawing program's Lisp: integers, reals, strings, symbols, quote and lists,
// with ";" comments. Strings take the escapes \\ \" \n \r \t \e and \nnn (octal); any other
// backslash sequence is an error, so a text whose escaping went wrong is caught on reading.
#include "platform/acad/lispvalue.h"

#include <QString>

namespace acad {

class LispReader {
public:
    explicit LispReader(const QString &text, int position = 0);

    // Skips blanks and comments; true when nothing but them is left.
    bool AtEnd();
    // Reads the next expression; throws LispError on malformed input or a text that ends early.
    LispValue Read();
    int position() const { return pos_; }

    // Where the expression that starts at `from` (after blanks and comments) ends: the index just
    // past it, or -1 when the text ends first (an open list or string). Throws LispError on a
    // closing parenthesis with no opening one.
    static int ExpressionEnd(const QString &text, int from);
    // Every expression of a whole text (a file, a complete command-line input).
    static QList<LispValue> ReadAll(const QString &text);

private:
    void SkipBlanks();
    LispValue ReadList();
    LispValue ReadString();
    LispValue ReadAtom();

    QString text_;
    int pos_ = 0;
};

} // namespace acad
