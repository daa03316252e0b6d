#include "platform/vcl/spinedit.h"
#include "platform/vcl/guard.h"
#include <QLineEdit>
#include <QRegularExpression>

namespace vcl {

SpinEdit::SpinEdit(QWidget *parent) : QAbstractSpinBox(parent)
{
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] {
        if (OnChange)
            Guarded(OnChange);
    });
}

void SpinEdit::SetRange(int minValue, int maxValue)
{
    min_ = minValue;
    max_ = std::max(minValue, maxValue);
}

bool SpinEdit::TryValue(int &value) const
{
    bool ok = false;
    const int number = text().trimmed().toInt(&ok);
    if (ok)
        value = number;
    return ok;
}

void SpinEdit::SetValue(int value)
{
    lineEdit()->setText(QString::number(value));
}

void SpinEdit::stepBy(int steps)
{
    int value = min_;
    if (!TryValue(value))
        value = min_;
    SetValue(std::clamp(value + steps, min_, max_));
    selectAll();
}

QValidator::State SpinEdit::validate(QString &input, int &) const
{
    static const QRegularExpression number(QStringLiteral("^-?[0-9]{0,9}$"));
    return number.match(input.trimmed()).hasMatch() ? QValidator::Acceptable : QValidator::Invalid;
}

QAbstractSpinBox::StepEnabled SpinEdit::stepEnabled() const
{
    int value = min_;
    if (!TryValue(value))
        return StepUpEnabled | StepDownEnabled;
    StepEnabled enabled = StepNone;
    if (value < max_)
        enabled |= StepUpEnabled;
    if (value > min_)
        enabled |= StepDownEnabled;
    return enabled;
}

} // namespace vcl
