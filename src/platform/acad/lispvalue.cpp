/*
 * Builds, walks, prints and compares Lisp values. A value is a type tag plus the field that
 * belongs to it; the factories start from a default nil and fill in just those. Conses point to
 * shared constant pairs, so copying a list or putting an element on its front leaves the existing
 * pairs untouched. Walks along a list follow cdr in a loop and stop at the first value that is not
 * a cons, which is nil for a proper list.
 */
#include "platform/acad/lispvalue.h"

namespace acad {

LispValue LispValue::Integer(qint32 value)
{
    LispValue v;
    v.type_ = Type::Integer;
    v.integer_ = value;
    return v;
}

LispValue LispValue::Real(double value)
{
    LispValue v;
    v.type_ = Type::Real;
    v.real_ = value;
    return v;
}

LispValue LispValue::String(const QString &text)
{
    LispValue v;
    v.type_ = Type::String;
    v.text_ = text;
    return v;
}

// The name nil in any case becomes the Nil value and not a symbol, so isNil() holds for a nil that
// was read from text.
LispValue LispValue::Symbol(const QString &name)
{
    const QString lower = name.toLower();
    if (lower == QLatin1String("nil"))
        return LispValue();
    LispValue v;
    v.type_ = Type::Symbol;
    v.text_ = lower;
    return v;
}

LispValue LispValue::Cons(const LispValue &car, const LispValue &cdr)
{
    LispValue v;
    v.type_ = Type::Cons;
    v.pair_ = std::make_shared<const Pair>(Pair{car, cdr});
    return v;
}

// Built from the back, since a cons needs its finished tail: for 1, 2, 3 the list grows from nil
// to (3), (2 3) and (1 2 3). No items give nil.
LispValue LispValue::List(const QList<LispValue> &items)
{
    LispValue list;
    for (auto it = items.crbegin(); it != items.crend(); ++it)
        list = Cons(*it, list);
    return list;
}

LispValue LispValue::Builtin(const QString &name, LispBuiltin function)
{
    LispValue v;
    v.type_ = Type::Builtin;
    v.text_ = name.toLower();
    v.builtin_ = std::make_shared<const LispBuiltin>(std::move(function));
    return v;
}

LispValue LispValue::Function(std::shared_ptr<const LispUserFunction> function)
{
    LispValue v;
    v.type_ = Type::UserFunction;
    // The name must be copied before the pointer is moved away on the next step. The function must
    // not be null.
    v.text_ = function->name;
    v.function_ = std::move(function);
    return v;
}

bool LispValue::isList() const
{
    const LispValue *v = this;
    while (v->type_ == Type::Cons)
        v = &v->pair_->cdr;
    return v->isNil();
}

// Gives nil for anything but a cons. The static object is there because a reference is returned; a
// reference into a pair lasts only while some value still holds that pair. The same goes for
// cdr().
const LispValue &LispValue::car() const
{
    static const LispValue nil;
    return type_ == Type::Cons ? pair_->car : nil;
}

const LispValue &LispValue::cdr() const
{
    static const LispValue nil;
    return type_ == Type::Cons ? pair_->cdr : nil;
}

// An atom such as 5 fails too: the loop does not run and the value left over is not nil. nil
// itself gives an empty list.
QList<LispValue> LispValue::items() const
{
    QList<LispValue> result;
    const LispValue *v = this;
    while (v->type_ == Type::Cons) {
        result.append(v->pair_->car);
        v = &v->pair_->cdr;
    }
    if (!v->isNil())
        throw LispError(QStringLiteral("bad list: ") + print());
    return result;
}

static QString PrintReal(double value)
{
    // Six significant digits may leave no sign of a real: 2.0 comes out as "2" and gets ".0"
    // added. 1234567.0 becomes "1.23457e+06" and stays so, and the test for "n" spares "inf" and
    // "nan".
    QString text = QString::number(value, 'g', 6);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n')))
        text += QLatin1String(".0");
    return text;
}

QString LispValue::print() const
{
    switch (type_) {
    case Type::Nil:
        return QStringLiteral("nil");
    case Type::Integer:
        return QString::number(integer_);
    case Type::Real:
        return PrintReal(real_);
    case Type::String:
        return LispStringLiteral(text_);
    case Type::Symbol:
        return text_.toUpper();
    case Type::Builtin:
        return QStringLiteral("<Subr: #%1>").arg(text_.toUpper());
    case Type::UserFunction:
        return QStringLiteral("<USUBR: #%1>").arg(text_.toUpper());
    case Type::Cons:
        break;
    }
    QString text = QStringLiteral("(");
    const LispValue *v = this;
    bool first = true;
    while (v->type_ == Type::Cons) {
        if (!first)
            text += QLatin1Char(' ');
        text += v->pair_->car.print();
        first = false;
        v = &v->pair_->cdr;
    }
    // A tail other than nil is printed after a dot, so 1 and 2 consed onto 3 give (1 2 . 3).
    if (!v->isNil())
        text += QLatin1String(" . ") + v->print();
    return text + QLatin1Char(')');
}

bool LispValue::operator==(const LispValue &other) const
{
    // There is no numeric conversion: the integer 1 and the real 1.0 are unequal.
    if (type_ != other.type_)
        return false;
    switch (type_) {
    case Type::Nil:
        return true;
    case Type::Integer:
        return integer_ == other.integer_;
    case Type::Real:
        return real_ == other.real_;
    case Type::String:
    case Type::Symbol:
        return text_ == other.text_;
    case Type::Cons:
        // The pointer test settles shared pairs at once; otherwise both halves are compared in
        // depth.
        return pair_ == other.pair_ || (pair_->car == other.pair_->car && pair_->cdr == other.pair_->cdr);
    // Functions are equal only when they share the same stored object, as copies of one value do.
    case Type::Builtin:
        return builtin_ == other.builtin_;
    case Type::UserFunction:
        return function_ == other.function_;
    }
    return false;
}

QString LispStringLiteral(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '"': out += QLatin1String("\\\""); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case 27: out += QLatin1String("\\e"); break;
        default: out += c;
        }
    }
    return out + QLatin1Char('"');
}

} // namespace acad
