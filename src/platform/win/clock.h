#pragma once
// Every sleep and poll of the program goes through this clock, so tests can make waiting free.
#include <QtGlobal>
#include <functional>

namespace win {

class Clock {
public:
    virtual ~Clock() = default;
    virtual void Sleep(int milliseconds) = 0;
    // A pause of the thread that owns windows: they stay painted meanwhile (its events are
    // handled, all but the user's input, which waits until the pause is over). Elsewhere a Sleep.
    virtual void Wait(int milliseconds) { Sleep(milliseconds); }
    virtual qint64 NowMs() = 0;
};

// The real clock: sleeps the calling thread.
class SystemClock : public Clock {
public:
    void Sleep(int milliseconds) override;
    void Wait(int milliseconds) override;
    qint64 NowMs() override;
};

// A clock for tests: Sleep (and Wait) only advance the time and call the optional hook.
class ManualClock : public Clock {
public:
    void Sleep(int milliseconds) override;
    qint64 NowMs() override { return now_; }
    void Advance(qint64 ms) { now_ += ms; }
    std::function<void(int)> onSleep;
    int sleeps = 0;

private:
    qint64 now_ = 0;
};

Clock &CurrentClock();
// Replaces the clock for the rest of the run (tests); nullptr restores the system clock.
void SetClock(Clock *clock);

} // namespace win
