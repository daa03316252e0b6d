#pragma once
// The command line of the host window: what the drawing program received and answered, the
// prompt that waits, and a line to type into (an answer to the prompt, or a command).
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace acadhost {

class CommandPane : public QWidget {
    Q_OBJECT
public:
    explicit CommandPane(QWidget *parent = nullptr);

    void Append(const QString &line);
    QStringList Lines() const;
    // A prompt of the window's user, also added to the history ("": none waits).
    void SetPrompt(const QString &prompt);
    // The question a command of the command line waits at; its text is in the history already.
    void ShowPrompt(const QString &prompt);
    QString Prompt() const;
    QLineEdit *Input() const { return input_; }

signals:
    // Enter in the typing line, with what was typed ("" for a bare Enter).
    void Entered(const QString &text);
    void EscapePressed();
    // Every line added to the history.
    void LineAdded(const QString &line);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPlainTextEdit *history_;
    QLabel *prompt_;
    QLineEdit *input_;
};

} // namespace acadhost
