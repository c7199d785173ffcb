// The bound on a start-up catch-up: at most a year of plant time and at
// most 525,600 ticks; a cut catch-up moves the clock to where it ends now.
#include <gtest/gtest.h>

#include "server/catch_up.h"
#include "simulation/advance.h"
#include "tests/native/sim_species.h"

namespace vg {
namespace {

struct BoundCase {
    const char* name;
    uint32_t tickSeconds;
    int64_t secondsBack;
    uint32_t ticks;  // kept
};

const BoundCase kBoundCases[] = {
    {"AWeekOfMinutesIsKept", 60, 7 * 86400, 7 * 1440},
    {"AYearOfMinutesIsKept", 60, 365 * 86400, 525600},
    {"AClockIn1970KeepsOneYear", 60, int64_t(56) * 365 * 86400, 525600},
    {"SecondTicksKeep525600Ticks", 1, 30 * 86400, 525600},
    {"HourTicksKeepAYear", 3600, int64_t(10) * 365 * 86400, 365 * 24},
};

class CatchUpBoundTest : public ::testing::TestWithParam<BoundCase> {};

TEST_P(CatchUpBoundTest, KeepsTheTicksWithinTheBoundAndMovesTheClock) {
    const BoundCase& c = GetParam();
    Plant plant = simtest::BuildSeedling();
    uint8_t* h = HeaderBytes(plant);
    const int64_t now = 1780272000;
    Set(h, PlantHeader::tickSeconds, c.tickSeconds);
    Set(h, PlantHeader::flags, uint32_t(CleanShutdown | GrowWhileOff));
    SetPlantClock(plant, now - c.secondsBack);
    const uint32_t ticks = BoundCatchUp(plant, StartupCatchUpTicks(plant, now), now);
    EXPECT_EQ(ticks, c.ticks);
    // The kept ticks end at now, up to the remainder of one tick.
    const int64_t end = PlantClock(plant) + int64_t(ticks) * c.tickSeconds;
    EXPECT_LE(end, now);
    EXPECT_GT(end, now - int64_t(c.tickSeconds));
}

INSTANTIATE_TEST_SUITE_P(Cases, CatchUpBoundTest, ::testing::ValuesIn(kBoundCases),
                         [](const ::testing::TestParamInfo<BoundCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(CatchUpBound, ZeroTickSecondsGiveNoTicks) {
    Plant plant = simtest::BuildSeedling();
    Set(HeaderBytes(plant), PlantHeader::tickSeconds, 0u);
    EXPECT_EQ(BoundCatchUp(plant, 1000, 1780272000), 0u);
}

}  // namespace
}  // namespace vg
