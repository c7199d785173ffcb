// The main window's timer: one tick per tickSeconds of run time, and a
// look at the hook library's list every few seconds, from one timer that
// is set each time for whichever of the two is due first. A server with
// minute ticks so wakes every few seconds instead of every second.
#pragma once

#include <cstdint>

namespace vg {

// How often the server looks whether it is still listed and hooked.
constexpr uint64_t kHookCheckMs = 5000;
// A timer message this close before a due time counts as on time: timers
// come in steps of the system's clock tick, now and then a little early.
constexpr uint64_t kTimerSlackMs = 16;
// The shortest delay a window timer takes.
constexpr uint32_t kLeastTimerDelayMs = 10;

struct TickSchedule {
    uint64_t periodMs = 1000;
    uint64_t nextTick = 0;   // due times on a millisecond clock
    uint64_t nextCheck = 0;
};

struct TimerWake {
    bool tick = false;   // hand one tick to the worker
    bool check = false;  // look at the list and the desktop window
};

// The first tick is due tickSeconds after now (a length of 0 counts as 1).
void StartTickSchedule(TickSchedule& s, uint64_t now, uint32_t tickSeconds);

// A timer message at now. A tick falls due once per period, counted from
// the start, so timer messages that come late do not make the ticks drift;
// one more than a whole period late (the machine slept or stalled) hands
// one tick and counts the next period from now, as a timer that fires
// once per second loses the seconds it could not deliver.
// The hook check falls due kHookCheckMs after the last one, or comes early
// with a tick when it would otherwise fall due before the next tick.
TimerWake OnTimerMessage(TickSchedule& s, uint64_t now);

// Milliseconds from now to the earlier due time, at least the shortest
// timer delay.
uint32_t NextTimerDelay(const TickSchedule& s, uint64_t now);

// A millisecond clock of 64 bits from one of 32 bits that wraps (as
// GetTickCount does every 49.7 days); called at least once per wrap.
class WideClock {
public:
    uint64_t Widen(uint32_t now);

private:
    uint32_t last_ = 0;
    uint64_t high_ = 0;
};

}  // namespace vg
