#pragma once
// Text sent to the drawing program's command line runs after the sender's call has returned, in
// the order it came, as the drawing program does it: SendCommand answers at once, and the program
// stays busy (not quiescent) until the text has run.
#include "platform/acad/interaction.h"

#include <QList>
#include <QObject>
#include <memory>

namespace acad {
class Document;
}

namespace acadhost {

class CommandQueue : public QObject, public acad::CommandProcessor {
    Q_OBJECT
public:
    explicit CommandQueue(std::shared_ptr<acad::CommandProcessor> line, QObject *parent = nullptr);

    void Feed(acad::Document &document, const QString &text) override;
    // Busy while text waits or runs, and while the command line itself is busy.
    bool IsBusy() override;

    // Runs what waits, in order. The event loop calls it; a call while a text runs (from a
    // prompt's event loop) leaves the rest to the running one.
    void RunWaiting();
    int Waiting() const { return int(waiting_.size()); }
    bool Running() const { return running_; }

signals:
    void Received(const QString &text);
    // After each text ran; `error` is what escaped the command line, if anything.
    void Ran(const QString &error);

private:
    struct Sent {
        std::weak_ptr<acad::Document> document;
        QString text;
    };
    std::shared_ptr<acad::CommandProcessor> line_;
    QList<Sent> waiting_;
    bool running_ = false;
    bool scheduled_ = false;
};

} // namespace acadhost
