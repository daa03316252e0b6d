/*
 * Puts a queue in front of another command processor: Feed stores the text with a weak reference
 * to its drawing and returns, and a zero timer lets RunWaiting pass the texts on in order. One
 * timer at most is pending, and a nested run returns at once.
 */
#include "acadhost/commandqueue.h"

#include "platform/acad/document.h"

#include <QTimer>

namespace acadhost {

CommandQueue::CommandQueue(std::shared_ptr<acad::CommandProcessor> line, QObject *parent)
    : QObject(parent), line_(std::move(line))
{
}

void CommandQueue::Feed(acad::Document &document, const QString &text)
{
    waiting_.append({acad::SharedAs<acad::Document>(&document), text});
    emit Received(text);
    if (!scheduled_) {
        scheduled_ = true;
        QTimer::singleShot(0, this, [this] {
            scheduled_ = false;
            RunWaiting();
        });
    }
}

bool CommandQueue::IsBusy()
{
    return running_ || !waiting_.isEmpty() || line_->IsBusy();
}

void CommandQueue::RunWaiting()
{
    if (running_)
        return;
    running_ = true;
    while (!waiting_.isEmpty()) {
        // Taken off before it runs, so text fed meanwhile lines up behind it for this same loop.
        const Sent sent = waiting_.takeFirst();
        const auto document = sent.document.lock();
        if (!document)
            continue; // the drawing was closed meanwhile
        QString error;
        // An exception leaving the loop would keep running_ true and block later runs.
        try {
            line_->Feed(*document, sent.text);
        } catch (const ax::AutomationError &e) {
            error = e.Text();
        } catch (const std::exception &e) {
            error = QString::fromLocal8Bit(e.what());
        }
        emit Ran(error);
    }
    running_ = false;
}

} // namespace acadhost
