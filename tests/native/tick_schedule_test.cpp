// The main window's timer schedule, run on a simulated clock: ticks keep
// to one per tickSeconds of run time over long runs whatever the timer's
// lateness, the hook check keeps its interval, and the server wakes far
// less often than once a second.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "server/tick_schedule.h"

namespace vg {
namespace {

struct TimerRun {
    std::vector<uint64_t> ticks;   // times at which a tick was handed
    std::vector<uint64_t> checks;  // times of the hook checks
    uint64_t wakes = 0;            // timer messages
};

// Timer messages come when asked, late by lateness(k) milliseconds (which
// may be negative: a little early), until the clock passes `until`.
template <typename Lateness>
TimerRun Simulate(uint32_t tickSeconds, uint64_t until, Lateness lateness) {
    TimerRun run;
    TickSchedule s;
    uint64_t now = 1000000;  // any start
    const uint64_t start = now;
    StartTickSchedule(s, now, tickSeconds);
    for (uint64_t k = 0;; k++) {
        now += int64_t(NextTimerDelay(s, now)) + lateness(k);
        if (now - start > until) break;
        TimerWake w = OnTimerMessage(s, now);
        run.wakes++;
        if (w.tick) run.ticks.push_back(now - start);
        if (w.check) run.checks.push_back(now - start);
    }
    return run;
}

int64_t Jitter(uint64_t k) {
    // Mostly a few milliseconds late, now and then early by up to 12 ms or
    // late by most of a second (a busy machine).
    uint32_t r = uint32_t(k * 2654435761u) >> 20;
    if (r % 17 == 0) return -int64_t(r % 13);
    if (r % 23 == 0) return int64_t(r % 900);
    return int64_t(r % 16);
}

struct HourCase {
    const char* name;
    uint32_t tickSeconds;
    uint64_t hours;
    uint64_t ticks;     // expected count
    uint64_t mostWakes;
};

class TickScheduleHour : public ::testing::TestWithParam<HourCase> {};

TEST_P(TickScheduleHour, OneTickPerPeriodOfRunTimeWithoutDrift) {
    const HourCase& c = GetParam();
    const uint64_t period = uint64_t(c.tickSeconds == 0 ? 1 : c.tickSeconds) * 1000;
    const uint64_t until = c.hours * 3600000 + 950;  // room for the last one's lateness
    TimerRun run = Simulate(c.tickSeconds, until, Jitter);
    ASSERT_EQ(run.ticks.size(), c.ticks);
    for (size_t k = 0; k < run.ticks.size(); k++) {
        const uint64_t due = (k + 1) * period;
        EXPECT_GE(run.ticks[k] + kTimerSlackMs, due) << "tick " << k << " early";
        EXPECT_LE(run.ticks[k], due + 950) << "tick " << k << " late: the ticks drift";
    }
    for (size_t k = 1; k < run.checks.size(); k++)
        EXPECT_LE(run.checks[k] - run.checks[k - 1], kHookCheckMs + 950) << "check " << k;
    EXPECT_GE(run.checks.size(), c.hours * 3600000 / (kHookCheckMs + 950));
    EXPECT_LE(run.wakes, c.mostWakes);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, TickScheduleHour,
    ::testing::Values(HourCase{"OneSecond", 1, 1, 3600, 3600},
                      HourCase{"ZeroCountsAsOneSecond", 0, 1, 3600, 3600},
                      // a wake per hook check (720 an hour) and per tick
                      HourCase{"OneMinute", 60, 1, 60, 720 + 60 + 5},
                      HourCase{"SevenSeconds", 7, 1, 514, 720 + 514 + 5},
                      HourCase{"OneDayOverTwoDays", 86400, 48, 2, 48 * 720 + 2 + 5}),
    [](const ::testing::TestParamInfo<HourCase>& info) { return std::string(info.param.name); });

TEST(TickSchedule, TimerMessagesBeforeTheTickIsDueHandNone) {
    TickSchedule s;
    StartTickSchedule(s, 0, 60);
    // Someone sends the window a burst of timer messages.
    for (int k = 0; k < 120; k++) EXPECT_FALSE(OnTimerMessage(s, 100).tick) << k;
    EXPECT_FALSE(OnTimerMessage(s, 60000 - kTimerSlackMs - 1).tick);
    EXPECT_TRUE(OnTimerMessage(s, 60000 - kTimerSlackMs).tick) << "a timer a little early is on time";
    EXPECT_FALSE(OnTimerMessage(s, 60001).tick) << "one tick per period";
    EXPECT_TRUE(OnTimerMessage(s, 120000).tick);
}

TEST(TickSchedule, AfterAStallOneTickAndTheNextPeriodFromThen) {
    TickSchedule s;
    StartTickSchedule(s, 0, 1);
    EXPECT_TRUE(OnTimerMessage(s, 1000).tick);
    // The machine slept for ten seconds: one tick, not ten at once.
    EXPECT_TRUE(OnTimerMessage(s, 12000).tick);
    EXPECT_FALSE(OnTimerMessage(s, 12010).tick);
    EXPECT_EQ(NextTimerDelay(s, 12010), 990u);
    EXPECT_TRUE(OnTimerMessage(s, 13000).tick);
}

TEST(TickSchedule, TheTimerIsSetForWhicheverIsDueFirst) {
    TickSchedule s;
    StartTickSchedule(s, 0, 60);
    EXPECT_EQ(NextTimerDelay(s, 0), kHookCheckMs);
    EXPECT_TRUE(OnTimerMessage(s, kHookCheckMs).check);
    EXPECT_EQ(NextTimerDelay(s, kHookCheckMs), kHookCheckMs);
    StartTickSchedule(s, 0, 2);
    EXPECT_EQ(NextTimerDelay(s, 0), 2000u);
    EXPECT_EQ(NextTimerDelay(s, 1995), kLeastTimerDelayMs) << "never a zero or negative delay";
    EXPECT_EQ(NextTimerDelay(s, 5000), kLeastTimerDelayMs);
}

TEST(TickSchedule, WideClockCarriesOverTheWrap) {
    struct Step {
        uint32_t in;
        uint64_t out;
    };
    const Step steps[] = {{0xFFFFFF00u, 0xFFFFFF00u}, {0xFFFFFFF0u, 0xFFFFFFF0u}, {0x10u, 0x100000010ull},
                          {0x20u, 0x100000020ull},     {0xFFFFFFFFu, 0x1FFFFFFFFull}, {5u, 0x200000005ull}};
    WideClock clock;
    for (const Step& step : steps) EXPECT_EQ(clock.Widen(step.in), step.out) << step.in;
}

}  // namespace
}  // namespace vg
