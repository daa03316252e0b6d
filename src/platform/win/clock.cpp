/*
 * Pauses in real time or, with the manual clock, by adding to a counter, whichever clock is
 * current.
 */
#include "platform/win/clock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>

namespace win {

// A negative count would turn into a huge unsigned one, so it becomes 0; Wait relies on this when
// its loop has used up the time.
void SystemClock::Sleep(int milliseconds) { QThread::msleep(milliseconds > 0 ? ulong(milliseconds) : 0); }

void SystemClock::Wait(int milliseconds)
{
    const QCoreApplication *application = QCoreApplication::instance();
    if (!application || application->thread() != QThread::currentThread()) {
        Sleep(milliseconds);
        return;
    }
    QElapsedTimer waited;
    waited.start();
    QEventLoop loop;
    QTimer::singleShot(std::max(milliseconds, 0), &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // An application that is quitting runs no event loop: the rest is slept.
    Sleep(int(milliseconds - waited.elapsed()));
}

qint64 SystemClock::NowMs() { return QDateTime::currentMSecsSinceEpoch(); }

void ManualClock::Sleep(int milliseconds)
{
    // Count and time move before the hook runs, so the hook sees the time after the sleep.
    ++sleeps;
    now_ += milliseconds;
    if (onSleep)
        onSleep(milliseconds);
}

namespace {
SystemClock systemClock;
Clock *current = &systemClock;
} // namespace

Clock &CurrentClock() { return *current; }

void SetClock(Clock *clock) { current = clock ? clock : &systemClock; }

} // namespace win
