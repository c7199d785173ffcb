// The timer's schedule: see tick_schedule.h.
#include "server/tick_schedule.h"

namespace vg {

void StartTickSchedule(TickSchedule& s, uint64_t now, uint32_t tickSeconds) {
    s.periodMs = uint64_t(tickSeconds == 0 ? 1 : tickSeconds) * 1000;
    s.nextTick = now + s.periodMs;
    s.nextCheck = now + kHookCheckMs;
}

TimerWake OnTimerMessage(TickSchedule& s, uint64_t now) {
    TimerWake wake;
    if (now + kTimerSlackMs >= s.nextTick) {
        wake.tick = true;
        s.nextTick += s.periodMs;
        if (s.nextTick <= now) s.nextTick = now + s.periodMs;
    }
    // A check that would need a wake of its own before the next tick is
    // done now, with the tick.
    if (now + kTimerSlackMs >= s.nextCheck || (wake.tick && s.nextCheck <= s.nextTick)) {
        wake.check = true;
        s.nextCheck = now + kHookCheckMs;
    }
    return wake;
}

uint32_t NextTimerDelay(const TickSchedule& s, uint64_t now) {
    uint64_t due = s.nextTick < s.nextCheck ? s.nextTick : s.nextCheck;
    if (due <= now + kLeastTimerDelayMs) return kLeastTimerDelayMs;
    uint64_t delay = due - now;
    return delay > 0x7FFFFFFF ? 0x7FFFFFFFu : uint32_t(delay);
}

uint64_t WideClock::Widen(uint32_t now) {
    if (now < last_) high_ += uint64_t(1) << 32;
    last_ = now;
    return high_ | now;
}

}  // namespace vg
