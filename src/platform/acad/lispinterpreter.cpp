/*
 * Evaluates Lisp expressions against one table of global symbols that holds variables and
 * functions alike. EvalText reads an expression and passes it to Eval, which looks up symbols,
 * sends lists to EvalList and returns other values unchanged. EvalList handles the special forms
 * itself; for the rest it evaluates the arguments and goes through Call to a built-in or to
 * CallUser, which evaluates the body with Eval again. Failures are thrown as LispError, and the
 * call depth and the bound symbols are put back while the error passes through.
 */
#include "platform/acad/lispinterpreter.h"

#include "platform/acad/lispreader.h"

namespace acad {

namespace {

// Deep enough for any routine; a runaway recursion ends with an error instead of a crash. A level
// takes about 4 KB of stack in a sanitizer build (far less otherwise), so the limit stays well
// inside a thread's 8 MB.
constexpr int MaxDepth = 1000;

LispValue List(LispInterpreter &, const LispArgs &args)
{
    return LispValue::List(args);
}

LispValue Cons(LispInterpreter &, const LispArgs &args)
{
    // The second value may be a non-list: (cons 1 2) gives the pair (1 . 2), while (cons 1 (list
    // 2)) gives (1 2).
    LispInterpreter::CheckCount(args, 2, 2);
    return LispValue::Cons(args[0], args[1]);
}

LispValue Strcat(LispInterpreter &, const LispArgs &args)
{
    // With no arguments the result is an empty string. Numbers are not converted; StringArg throws
    // on them.
    QString text;
    for (const LispValue &arg : args)
        text += LispInterpreter::StringArg(arg);
    return LispValue::String(text);
}

} // namespace

LispInterpreter::LispInterpreter()
{
    // These names are ordinary entries of the global table, so setq or defun in a routine can
    // replace them.
    SetValue(QStringLiteral("t"), LispValue::True());
    // The value the command function takes as "let the user answer this prompt".
    SetValue(QStringLiteral("pause"), LispValue::String(QStringLiteral("\\")));
    DefineBuiltin(QStringLiteral("list"), List);
    DefineBuiltin(QStringLiteral("cons"), Cons);
    DefineBuiltin(QStringLiteral("strcat"), Strcat);
}

LispValue LispInterpreter::Value(const QString &symbol) const
{
    // Lower-casing here and in SetValue makes symbols case-insensitive. A missing entry yields a
    // default LispValue, which is nil.
    return globals_.value(symbol.toLower());
}

void LispInterpreter::SetValue(const QString &symbol, const LispValue &value)
{
    const QString name = symbol.toLower();
    // Nil is kept as absence, so setting a symbol to nil and never having set it are the same
    // state.
    if (value.isNil())
        globals_.remove(name);
    else
        globals_.insert(name, value);
}

void LispInterpreter::DefineBuiltin(const QString &name, LispBuiltin function)
{
    SetValue(name, LispValue::Builtin(name, std::move(function)));
}

void LispInterpreter::CheckCount(const LispArgs &args, int minimum, int maximum)
{
    // A negative maximum means no upper limit.
    if (args.size() < minimum)
        throw LispError(QStringLiteral("too few arguments"));
    if (maximum >= 0 && args.size() > maximum)
        throw LispError(QStringLiteral("too many arguments"));
}

QString LispInterpreter::StringArg(const LispValue &value)
{
    if (value.type() != LispValue::Type::String)
        throw LispError(QStringLiteral("bad argument type: stringp ") + value.print());
    return value.text();
}

qint32 LispInterpreter::IntegerArg(const LispValue &value)
{
    // A real is refused even when it is whole: 2.0 is not turned into 2.
    if (value.type() != LispValue::Type::Integer)
        throw LispError(QStringLiteral("bad argument type: fixnump: ") + value.print());
    return value.integer();
}

LispValue LispInterpreter::EvalText(const QString &text)
{
    LispReader reader(text);
    LispValue result;
    // Each expression is evaluated before the next is read, so when a later one is malformed, the
    // earlier ones have already taken effect.
    while (!reader.AtEnd())
        result = Eval(reader.Read());
    return result;
}

LispValue LispInterpreter::Eval(const LispValue &form)
{
    switch (form.type()) {
    case LispValue::Type::Symbol:
        return Value(form.text());
    case LispValue::Type::Cons:
        return EvalList(form);
    default:
        return form;
    }
}

LispValue LispInterpreter::EvalList(const LispValue &form)
{
    const QList<LispValue> items = form.items();
    const LispValue &head = items.first();
    const QList<LispValue> rest = items.mid(1);
    if (head.type() == LispValue::Type::Symbol) {
        // Special forms are matched before any function lookup because they take their arguments
        // unevaluated. Defining a function under one of these names therefore does not change
        // them.
        const QString &name = head.text();
        if (name == QLatin1String("quote")) {
            if (rest.size() != 1)
                throw LispError(rest.isEmpty() ? QStringLiteral("too few arguments") : QStringLiteral("too many arguments"));
            return rest.first();
        }
        if (name == QLatin1String("setq"))
            return Setq(rest);
        if (name == QLatin1String("defun"))
            return Defun(rest);
        if (name == QLatin1String("progn")) {
            // Stays nil when progn has no expressions.
            LispValue result;
            for (const LispValue &f : rest)
                result = Eval(f);
            return result;
        }
    }
    // The function is fetched before the arguments are evaluated and kept as a copy, so an
    // argument or body that redefines the symbol does not affect this call.
    const LispValue function = head.type() == LispValue::Type::Symbol ? Value(head.text()) : Eval(head);
    if (!function.isFunction()) {
        if (head.type() == LispValue::Type::Symbol)
            throw LispError(QStringLiteral("no function definition: ") + head.text().toUpper());
        throw LispError(QStringLiteral("bad function: ") + head.print());
    }
    LispArgs args;
    for (const LispValue &arg : rest)
        args.append(Eval(arg));
    return Call(function, args);
}

LispValue LispInterpreter::Call(const LispValue &function, const LispArgs &args)
{
    // Checked before counting, so a refused call leaves depth_ as it was. With 1000 calls in
    // progress the next one throws.
    if (depth_ >= MaxDepth)
        throw LispError(QStringLiteral("stack overflow"));
    // Lowers the count on return and on an error alike; otherwise each failed call would
    // permanently use up a level.
    struct Depth {
        int &d;
        explicit Depth(int &depth) : d(depth) { ++d; }
        ~Depth() { --d; }
    } guard(depth_);
    if (function.type() == LispValue::Type::Builtin)
        return function.builtin()(*this, args);
    if (function.type() == LispValue::Type::UserFunction)
        return CallUser(function.function(), args);
    throw LispError(QStringLiteral("bad function: ") + function.print());
}

LispValue LispInterpreter::Setq(const QList<LispValue> &args)
{
    // An odd count is refused before anything is assigned.
    if (args.isEmpty() || args.size() % 2 != 0)
        throw LispError(QStringLiteral("too few arguments in SETQ"));
    LispValue value;
    for (int i = 0; i < args.size(); i += 2) {
        if (args[i].type() != LispValue::Type::Symbol)
            throw LispError(QStringLiteral("bad argument type: symbolp ") + args[i].print());
        // Pairs are handled left to right, so (setq a 1 b a) sets b to 1 and returns 1. If a later
        // pair fails, the earlier assignments remain.
        value = Eval(args[i + 1]);
        SetValue(args[i].text(), value);
    }
    return value;
}

LispValue LispInterpreter::Defun(const QList<LispValue> &args)
{
    if (args.size() < 2)
        throw LispError(QStringLiteral("too few arguments"));
    if (args[0].type() != LispValue::Type::Symbol)
        throw LispError(QStringLiteral("bad argument type: symbolp ") + args[0].print());
    if (!args[1].isList())
        throw LispError(QStringLiteral("bad argument list: ") + args[1].print());
    auto function = std::make_shared<LispUserFunction>();
    function->name = args[0].text();
    bool afterSlash = false;
    for (const LispValue &p : args[1].items()) {
        // In (defun f (a b / c) ...) the slash makes a and b parameters and c a local.
        if (p.isSymbol(QStringLiteral("/"))) {
            afterSlash = true;
            continue;
        }
        if (p.type() != LispValue::Type::Symbol)
            throw LispError(QStringLiteral("bad argument list: ") + args[1].print());
        (afterSlash ? function->locals : function->parameters).append(p.text());
    }
    // The body is stored unevaluated; an empty one makes the function return nil.
    function->body = args.mid(2);
    SetValue(function->name, LispValue::Function(function));
    return LispValue::Symbol(function->name);
}

LispValue LispInterpreter::CallUser(const LispUserFunction &function, const LispArgs &args)
{
    if (args.size() < function.parameters.size())
        throw LispError(QStringLiteral("too few arguments"));
    if (args.size() > function.parameters.size())
        throw LispError(QStringLiteral("too many arguments"));
    // Dynamic binding: the symbols' outer values come back when the call ends, also on an error.
    QList<QPair<QString, LispValue>> saved;
    // All outer values are saved before any symbol is bound. A name listed twice thus has its
    // outer value saved both times, not the first binding.
    const QStringList bound = function.parameters + function.locals;
    for (const QString &name : bound)
        saved.append({name, Value(name)});
    // Declared after `saved`, so it is destroyed first and the list it refers to still exists.
    struct Restore {
        LispInterpreter &lisp;
        const QList<QPair<QString, LispValue>> &saved;
        ~Restore()
        {
            for (const auto &s : saved)
                lisp.SetValue(s.first, s.second);
        }
    } restore{*this, saved};
    // The counts match by now, so only locals lie beyond args: for (a b / c) called with 1 and 2,
    // c becomes nil.
    for (int i = 0; i < bound.size(); ++i)
        SetValue(bound[i], i < args.size() ? args[i] : LispValue());
    LispValue result;
    for (const LispValue &form : function.body)
        result = Eval(form);
    return result;
}

} // namespace acad
