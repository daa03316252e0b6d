/*
 * Shows a read-only history above a prompt label and a typing field, and turns Enter and Escape in
 * that field into signals. Entered text is only handed on through a signal; it reaches the history
 * when a caller appends it. SetPrompt goes through ShowPrompt and then records the question, while
 * ShowPrompt leaves the history alone.
 */
#include "acadhost/commandpane.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace acadhost {

namespace {
const char *const kIdlePrompt = "Command:";
}

CommandPane::CommandPane(QWidget *parent)
    : QWidget(parent), history_(new QPlainTextEdit(this)), prompt_(new QLabel(this)), input_(new QLineEdit(this))
{
    setObjectName(QStringLiteral("CommandPane"));
    history_->setReadOnly(true);
    // Beyond 5000 blocks the oldest ones are dropped, so Lines() gives the recent tail of a long
    // session.
    history_->setMaximumBlockCount(5000);
    history_->setFont(QFont(QStringLiteral("Monospace")));
    input_->setObjectName(QStringLiteral("CommandInput"));
    input_->installEventFilter(this);
    prompt_->setText(QString::fromLatin1(kIdlePrompt));

    auto *line = new QHBoxLayout;
    line->addWidget(prompt_);
    line->addWidget(input_, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(history_, 1);
    layout->addLayout(line);

    connect(input_, &QLineEdit::returnPressed, this, [this] {
        // Copied before the field is emptied and emitted last, so a slot that shows a new prompt
        // finds the field already empty.
        const QString text = input_->text();
        // Unlike clear(), this leaves Ctrl+Z in the field nothing to bring back: what was entered
        // is the drawing program's now.
        input_->setText(QString());
        emit Entered(text);
    });
}

void CommandPane::Append(const QString &line)
{
    history_->appendPlainText(line);
    emit LineAdded(line);
}

QStringList CommandPane::Lines() const
{
    // Blank lines are skipped, so the result can hold fewer entries than were appended.
    return history_->toPlainText().split(u'\n', Qt::SkipEmptyParts);
}

void CommandPane::SetPrompt(const QString &prompt)
{
    ShowPrompt(prompt);
    if (!prompt.isEmpty())
        Append(prompt);
}

void CommandPane::ShowPrompt(const QString &prompt)
{
    const QString shown = prompt.isEmpty() ? QString::fromLatin1(kIdlePrompt) : prompt;
    // Showing the same text again leaves the field's undo steps untouched.
    if (shown == prompt_->text())
        return;
    prompt_->setText(shown);
    // Ctrl+Z in the field takes back only what is typed for this question (setting the text
    // forgets what came before).
    input_->setText(input_->text());
}

QString CommandPane::Prompt() const
{
    return prompt_->text();
}

bool CommandPane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == input_ && event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        input_->clear();
        emit EscapePressed();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace acadhost
