#pragma once
// Values of the drawing program's Lisp: nil, integers, reals, strings, symbols, conses and
// functions. Values are immutable and cheap to copy (conses and functions are shared).
#include <QList>
#include <QStringList>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

namespace acad {

class LispInterpreter;
class LispValue;

// A Lisp error: its text is what the command line prints after "; error: ".
class LispError : public std::runtime_error {
public:
    explicit LispError(const QString &text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString &text() const { return text_; }

private:
    QString text_;
};

using LispArgs = QList<LispValue>;
using LispBuiltin = std::function<LispValue(LispInterpreter &, const LispArgs &)>;

// A function made by defun: parameters, local symbols and the body forms.
struct LispUserFunction {
    QString name;
    QStringList parameters;
    QStringList locals;
    QList<LispValue> body;
};

class LispValue {
public:
    enum class Type { Nil, Integer, Real, String, Symbol, Cons, Builtin, UserFunction };

    LispValue() = default; // nil
    static LispValue Integer(qint32 value);
    static LispValue Real(double value);
    static LispValue String(const QString &text);
    // Symbol names are kept in lower case: the reader and every look-up ignore case.
    static LispValue Symbol(const QString &name);
    static LispValue True() { return Symbol(QStringLiteral("t")); }
    static LispValue Cons(const LispValue &car, const LispValue &cdr);
    static LispValue List(const QList<LispValue> &items);
    static LispValue Builtin(const QString &name, LispBuiltin function);
    static LispValue Function(std::shared_ptr<const LispUserFunction> function);

    Type type() const { return type_; }
    bool isNil() const { return type_ == Type::Nil; }
    bool isNumber() const { return type_ == Type::Integer || type_ == Type::Real; }
    bool isSymbol(const QString &lowerName) const { return type_ == Type::Symbol && text_ == lowerName; }
    bool isFunction() const { return type_ == Type::Builtin || type_ == Type::UserFunction; }
    // A proper list: nil or conses ending in nil.
    bool isList() const;

    qint32 integer() const { return integer_; }
    double real() const { return type_ == Type::Integer ? double(integer_) : real_; }
    // The text of a string, the name of a symbol or of a function.
    const QString &text() const { return text_; }
    const LispValue &car() const;
    const LispValue &cdr() const;
    const LispBuiltin &builtin() const { return *builtin_; }
    const LispUserFunction &function() const { return *function_; }
    // The elements of a proper list; throws LispError on a dotted list.
    QList<LispValue> items() const;

    // The printed form, as the command line shows a result: strings quoted and escaped,
    // symbols in capitals, reals with at least one decimal.
    QString print() const;
    bool operator==(const LispValue &other) const;

private:
    struct Pair;
    Type type_ = Type::Nil;
    qint32 integer_ = 0;
    double real_ = 0;
    QString text_;
    std::shared_ptr<const Pair> pair_;
    std::shared_ptr<const LispBuiltin> builtin_;
    std::shared_ptr<const LispUserFunction> function_;
};

struct LispValue::Pair {
    LispValue car, cdr;
};

// The AutoLISP string form of a text: backslashes and double quotes escaped, in double quotes.
QString LispStringLiteral(const QString &text);

} // namespace acad
