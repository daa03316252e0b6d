#pragma once
// The evaluator of the drawing program's Lisp. Symbols hold one global value each (unbound
// symbols read as nil); defun makes functions whose parameters and locals are bound for the
// call and given back afterwards, as AutoLISP does. Special forms: quote, setq, defun, progn.
// Built-in functions: list, cons, strcat; the command line adds load, command and the routines.
#include "platform/acad/lispvalue.h"

#include <QHash>

namespace acad {

class LispInterpreter {
public:
    LispInterpreter();

    LispValue Eval(const LispValue &form);
    // Evaluates every expression of a text in order and gives the last value.
    LispValue EvalText(const QString &text);
    LispValue Call(const LispValue &function, const LispArgs &args);

    LispValue Value(const QString &symbol) const;
    void SetValue(const QString &symbol, const LispValue &value);
    void DefineBuiltin(const QString &name, LispBuiltin function);

    // Argument checks for built-in functions, with the drawing program's error texts.
    static void CheckCount(const LispArgs &args, int minimum, int maximum);
    static QString StringArg(const LispValue &value);
    static qint32 IntegerArg(const LispValue &value);

private:
    LispValue EvalList(const LispValue &form);
    LispValue Setq(const QList<LispValue> &args);
    LispValue Defun(const QList<LispValue> &args);
    LispValue CallUser(const LispUserFunction &function, const LispArgs &args);

    QHash<QString, LispValue> globals_;
    int depth_ = 0;
};

} // namespace acad
