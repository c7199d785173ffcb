// The Info tab's age and health texts.
#include <gtest/gtest.h>

#include "simulation/plant_texts.h"

namespace vg {
namespace {

struct AgeCase {
    const char* name;
    uint32_t tickCount, tickSeconds;
    const char* text;
};

// The age is tickCount * tickSeconds, shown in days of 24 hours, months of 30 days and years of 12
// such months. 725 days are 2 * 360 + 5, and the 5 days are dropped; 59 ticks of 60 s are 3540 s,
// short of an hour. In the last case 65536 / 3600 = 18.2 gives 18 hours.
const AgeCase kAgeCases[] = {
    {"NoTicksIsZeroHours", 0, 3600, "0 hours"},
    {"OneHour", 1, 3600, "1 hour"},
    {"TwentyThreeHours", 23, 3600, "23 hours"},
    {"OneDayZeroHours", 24, 3600, "1 day, 0 hours"},
    {"OneDayOneHour", 25, 3600, "1 day, 1 hour"},
    {"ThirtyDaysIsAMonth", 720, 3600, "1 month, 0 days"},
    {"MonthsAndOneDay", 24 * 61, 3600, "2 months, 1 day"},
    {"ThreeHundredSixtyDaysIsAYear", 24 * 360, 3600, "1 year, 0 months"},
    {"DaysAreNotShownBesideYears", 24 * 725, 3600, "2 years, 0 months"},
    {"YearsAndOneMonth", 24 * 390, 3600, "1 year, 1 month"},
    {"PartialHoursAreDropped", 59, 60, "0 hours"},
    {"SecondsWrapAt2To32", 65536, 65537, "18 hours"},  // 2^32 + 65536 s wraps to 65536 s
};

class AgeTextTest : public ::testing::TestWithParam<AgeCase> {};

TEST_P(AgeTextTest, ShowsTheLargestUnitAndTheNext) {
    EXPECT_EQ(FormatPlantAge(GetParam().tickCount, GetParam().tickSeconds), GetParam().text);
}

// The case names become test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Texts, AgeTextTest, ::testing::ValuesIn(kAgeCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct HealthTextCase {
    const char* name;
    double health;
    const char* text;
    int percent;
};

// Percent and text differ near zero: 0.005 is 0 percent yet alive, and exactly 0.0 reads Dead. A
// negative health gives Unknown with 0 percent. 0.875 is 87.5 and is cut, not rounded.
const HealthTextCase kHealthTextCases[] = {
    {"FullHealth", 1.0, "100 %", 100},
    {"TruncatesThePercent", 0.875, "87 %", 87},
    {"AliveButBelowOnePercent", 0.005, "0 %", 0},
    {"ExactlyZeroIsDead", 0.0, "Dead", 0},
    {"NegativeIsUnknown", -1.0, "Unknown", 0},
};

class HealthTextTest : public ::testing::TestWithParam<HealthTextCase> {};

TEST_P(HealthTextTest, FormatsPercentDeadOrUnknown) {
    EXPECT_EQ(FormatPlantHealth(GetParam().health), GetParam().text);
    EXPECT_EQ(HealthPercent(GetParam().health), GetParam().percent);
}

INSTANTIATE_TEST_SUITE_P(Texts, HealthTextTest, ::testing::ValuesIn(kHealthTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vg
