#include "platform/win/clock.h"

#include <QDateTime>
#include <QThread>

namespace win {

void SystemClock::Sleep(int milliseconds) { QThread::msleep(milliseconds > 0 ? ulong(milliseconds) : 0); }

qint64 SystemClock::NowMs() { return QDateTime::currentMSecsSinceEpoch(); }

void ManualClock::Sleep(int milliseconds)
{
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
