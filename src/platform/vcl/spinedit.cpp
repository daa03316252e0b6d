#include "platform/vcl/spinedit.h"
#include "platform/vcl/guard.h"
#include <QLineEdit>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionSpinBox>

#include <algorithm>
#include <cstdlib>
#include <limits>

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
    // Ten digits may pass a whole number's range: such a number reads as the nearest one it has.
    const qlonglong number = text().trimmed().toLongLong(&ok);
    if (ok)
        value = int(std::clamp<qlonglong>(number, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    return ok;
}

void SpinEdit::SetValue(int value)
{
    lineEdit()->setText(QString::number(value));
}

QSize SpinEdit::sizeHint() const
{
    ensurePolished();
    const QString low = QString::number(min_), high = QString::number(max_);
    // A blank beyond the text, as the spin boxes of the toolkit leave for the cursor.
    const int width = fontMetrics().horizontalAdvance((low.size() > high.size() ? low : high) + QLatin1Char(' ')) + 2;
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_SpinBox, &option, QSize(width, lineEdit()->sizeHint().height()), this);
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
    // As many digits as the range needs, and at least nine, so that a number out of range can be
    // typed and is then bound to the range on leaving.
    const int digits = std::max({9, int(QString::number(std::abs(qlonglong(min_))).size()),
                                 int(QString::number(std::abs(qlonglong(max_))).size())});
    const QRegularExpression number(QStringLiteral("^-?[0-9]{0,%1}$").arg(digits));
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
