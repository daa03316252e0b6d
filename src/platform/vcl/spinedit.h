#pragma once
// A whole-number edit with up and down arrows. The arrows keep within the range; typed text is
// any whole number of as many digits as the range needs (at least nine), and the change event sees
// it as typed, so a caller can say when it is out of range.
#include <QAbstractSpinBox>
#include <functional>

namespace vcl {

class SpinEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit SpinEdit(QWidget *parent = nullptr);

    void SetRange(int minValue, int maxValue);
    int MinValue() const { return min_; }
    int MaxValue() const { return max_; }
    // The number typed; false while the text is no whole number (empty, or a lone sign). A number
    // beyond a whole number's range reads as its nearest end.
    bool TryValue(int &value) const;
    void SetValue(int value);

    // Runs after every change of the text, typed or set.
    std::function<void()> OnChange;

    // Wide enough for every number of the range.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    void stepBy(int steps) override;
    QValidator::State validate(QString &input, int &pos) const override;

protected:
    StepEnabled stepEnabled() const override;

private:
    int min_ = 0;
    int max_ = 100;
};

} // namespace vcl
