// Time advance: clock and calendar, care and use of the pot, the element
// pass, the start-up and shutdown rules, health, and determinism.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

#include "server/plant_file.h"
#include "simulation/advance.h"
#include "tools/species/sample_plant.h"
#include "tests/native/sim_species.h"

namespace vg {
namespace {

using namespace simtest;

// Sets TZ for the life of the object (the C library reads it at tzset).
class ScopedTimeZone {
public:
    // Switches TZ and remembers what was there, so a test can fix the zone that local calendar
    // dates are worked out in. The change is process-wide, so objects of this type must end in
    // reverse order of their making, which scoping gives.
    explicit ScopedTimeZone(const char* tz) {
        const char* old = std::getenv("TZ");
        // An unset TZ and an empty one are different settings to the C library, hence a flag
        // besides the string.
        hadOld_ = old != nullptr;
        // Copied before setenv, because the pointer from getenv may go stale once the environment
        // changes.
        if (hadOld_) old_ = old;
        setenv("TZ", tz, 1);
        // setenv alone is not enough: the C library takes over the new zone at tzset.
        tzset();
    }
    ~ScopedTimeZone() {
        // A variable that was unset before is removed again rather than left empty, since an empty
        // TZ would select a zone of its own.
        if (hadOld_) setenv("TZ", old_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    bool hadOld_;
    std::string old_;
};

// Root and one neutral growing element.
struct AdvancePlant {
    PlantBuilder b;
    int32_t profile, kind;
    // The order matters: the kind needs the profile's handle, and both elements need the kind. The
    // root becomes element 0 and the growing element, attached to it, element 1, which are the
    // indices the tests below use.
    AdvancePlant() {
        SetNeutralHeader(b);
        profile = AddNeutralProfile(b);
        kind = AddKind(b, profile, 0, 0);
        AddRoot(b, kind);
        AddGrowing(b, 0, kind);
    }
    uint8_t* H() { return b.Header(); }
};

// --- calendar ------------------------------------------------------------------

struct DayCase {
    const char* name;
    const char* tz;
    // The day must come from the clock after the tick: NewYearIs0 starts its tick at 23:59 on 31
    // December and still expects day 0.
    int64_t moment;  // clock after the tick
    int32_t dayOfYear;
};

// Days count from 0, and a leap year gives the same numbers as a common one. 29 February 2024 is
// raw day 59 and folds to 58; 1 March is raw 60 and becomes 59. The year 2100 has no leap day, yet
// the rule treats it as divisible by four, so 1 March, raw day 59, gives 58.
const DayCase kDayCases[] = {
    {"LeapYear28February", "UTC0", 1709121600, 58},
    {"LeapDayFoldsOnto28February", "UTC0", 1709208000, 58},
    {"LeapYear1MarchIs59", "UTC0", 1709294400, 59},
    {"CommonYear1MarchIs59", "UTC0", 1740830400, 59},
    {"LeapYear31DecemberIs364", "UTC0", 1735646400, 364},
    {"CommonYear31DecemberIs364", "UTC0", 1767182400, 364},
    {"NewYearIs0", "UTC0", 1735689600, 0},
    {"LocalTimeDecidesTheDay", "EST5", 1735700400, 364},  // 31 Dec 2024, 22:00 local
    {"After2038TheClockGoesOn", "UTC0", 2224713600, 181},  // 1 Jul 2040, a leap year
    {"Year2100FoldsByTheWrittenRule", "UTC0", 4107585600, 58},  // 1 Mar 2100
};

class DayOfYearTest : public ::testing::TestWithParam<DayCase> {};

TEST_P(DayOfYearTest, FollowsTheLocalCalendarWithTheLeapDayFolded) {
    const DayCase& c = GetParam();
    // Set before the advance, which is where the local date is worked out.
    ScopedTimeZone tz(c.tz);
    AdvancePlant g;
    // Starts one 60-second tick early so that a single tick lands on the moment. The cast through
    // uint32_t keeps the low 32 bits, so moments past January 2038 are stored as negative numbers,
    // and PlantClock below must still return them in full.
    Set(g.H(), PlantHeader::clock, int32_t(uint32_t(c.moment - 60)));
    Plant plant = g.b.Build();
    advancePlant(plant, 1);
    EXPECT_EQ(Get(HeaderBytes(plant), PlantHeader::dayOfYear), c.dayOfYear);
    EXPECT_EQ(PlantClock(plant), c.moment);
}

INSTANTIATE_TEST_SUITE_P(Advance, DayOfYearTest, ::testing::ValuesIn(kDayCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AdvanceTest, ClockAndTickCountWrapAs32BitValues) {
    ScopedTimeZone tz("UTC0");
    AdvancePlant g;
    // 0xFFFFFFF0 is 16 seconds short of the wrap, so a 60-second tick leaves 60 - 16 = 44. The
    // tick count is at its last value and goes to 0.
    Set(g.H(), PlantHeader::clock, int32_t(0xFFFFFFF0u));
    Set(g.H(), PlantHeader::tickCount, 0xFFFFFFFFu);
    Plant plant = g.b.Build();
    advancePlant(plant, 1);
    EXPECT_EQ(uint32_t(Get(HeaderBytes(plant), PlantHeader::clock)), 44u);
    EXPECT_EQ(Get(HeaderBytes(plant), PlantHeader::tickCount), 0u);
}

// --- care and use --------------------------------------------------------------

TEST(AdvanceTest, AutoCareRestoresTheIdealConditionsEveryTick) {
    AdvancePlant g;
    // The starting values lie on both sides of the ideal, water too low and fertilizer too high,
    // so care has to lower levels as well as raise them.
    Set(g.H(), PlantHeader::flags, AutoCare);
    Set(g.H(), PlantHeader::waterLevel, 0.1);
    Set(g.H(), PlantHeader::fertilizerLevel, 0.9);
    Set(g.H(), PlantHeader::temperature, 40.0);
    Set(g.H(), PlantHeader::light, 0.0);
    // Use of 0.05 a tick is switched on to show that it leaves no mark: the level must end at
    // exactly 0.6, not 0.55.
    SetConstant(g.b, 0, PlantHeader::waterUseByCount, 0.05);
    Plant plant = g.b.Build();
    advancePlant(plant, 3);
    const uint8_t* h = HeaderBytes(plant);
    EXPECT_EQ(Get(h, PlantHeader::waterLevel), 0.6);
    EXPECT_EQ(Get(h, PlantHeader::fertilizerLevel), 0.5);
    EXPECT_EQ(Get(h, PlantHeader::temperature), 21.0);
    EXPECT_EQ(Get(h, PlantHeader::light), 0.7);
    // The water content follows the restored level and not the 0.1 the pot began with.
    EXPECT_EQ(Get(h, PlantHeader::waterTarget), 0.6);
    EXPECT_EQ(Get(h, PlantHeader::tickCount), 3u);
}

TEST(AdvanceTest, UseDrawsThePotDownWithoutAFloor) {
    AdvancePlant g;
    // The pot starts nearly empty so that it runs below zero within five ticks. Water loses 1.5 *
    // 0.02 * 0.5 = 0.015 a tick and goes from 0.05 to about -0.025; fertilizer loses 0.005 a tick
    // and goes from 0.02 to about -0.005.
    Set(g.H(), PlantHeader::waterLevel, 0.05);
    Set(g.H(), PlantHeader::fertilizerLevel, 0.02);
    SetCurve(g.b, 0, PlantHeader::waterUseByCount, {{0, 0}, {10, 0.1}});     // 2 elements: 0.02
    SetConstant(g.b, 0, PlantHeader::waterUseByTemperature, 1.5);
    SetCurve(g.b, 0, PlantHeader::fertilizerUseByCount, {{0, 0}, {10, 0.05}});  // 0.01
    SetConstant(g.b, 0, PlantHeader::useBySeason, 0.5);
    SetCurve(g.b, 0, PlantHeader::waterContentByLevel, {{0, 0.2}, {1, 1}});
    Plant plant = g.b.Build();
    double water = 0.05, fertilizer = 0.02;
    for (int t = 0; t < 5; t++) {
        advancePlant(plant, 1);
        // Written factor by factor in the order the simulation multiplies, because the comparison
        // below is exact and another grouping could round differently. The 2 is the element count,
        // root included.
        water = water - 1.5 * (2 * (0.1 / 10)) * 0.5;
        fertilizer = fertilizer - (2 * (0.05 / 10)) * 0.5;
        ASSERT_EQ(Get(HeaderBytes(plant), PlantHeader::waterLevel), water);
        ASSERT_EQ(Get(HeaderBytes(plant), PlantHeader::fertilizerLevel), fertilizer);
    }
    EXPECT_LT(water, 0);
    EXPECT_EQ(Get(HeaderBytes(plant), PlantHeader::waterTarget), 0.2) << "flat below the first point";
}

// --- the element pass ----------------------------------------------------------

TEST(AdvanceTest, ChildrenBornInAPassAreSteppedInTheSameTick) {
    AdvancePlant g;
    int32_t kind = AddKind(g.b, g.profile, 1, 1);
    // Gives element 1 a rule that bears an element of the neutral kind, so the pass lengthens the
    // list it is walking.
    SetRule(g.b, kind, 0, g.kind, 1, 2, AddTipPlacement(g.b));
    Set(g.b.Element(1), ElementRecord::kind, kind);
    Set(g.H(), PlantHeader::capacityStep, 1u);
    Plant plant = g.b.Build();
    advancePlant(plant, 1);
    ASSERT_EQ(ElementCount(plant), 3u);
    // The newborn sits at index 2 and already has the stage of one tick. A pass that stopped at
    // the two elements it began with would leave it unstepped.
    EXPECT_EQ(Get(ElementAt(plant, 2), ElementRecord::stage), 1.0);
}

TEST(AdvanceTest, ElementAfterARemovedOneIsSteppedInTheSameTick) {
    AdvancePlant g;
    int32_t dying = AddNeutralProfile(g.b);
    // This raised minimum is what makes the element at index 1 go in the first tick; the rest of
    // its profile is neutral.
    Set(g.b.Table(dying), KindProfile::waterMin, 0.7);
    Set(g.b.Element(1), ElementRecord::kind, AddKind(g.b, dying, 0, 0));
    AddGrowing(g.b, 0, g.kind);
    Plant plant = g.b.Build();
    advancePlant(plant, 1);
    ASSERT_EQ(ElementCount(plant), 2u);
    // The element added last moves from index 2 to index 1 when the dying one goes. The pass must
    // visit index 1 again, or the moved element would miss its tick and keep its old stage.
    EXPECT_EQ(Get(ElementAt(plant, 1), ElementRecord::stage), 1.0);
}

TEST(AdvanceTest, ZeroTicksChangeNothingButPlaceTheGeometry) {
    AdvancePlant g;
    Set(g.b.Element(1), ElementRecord::sizeZ, 7.0);  // stale
    Plant plant = g.b.Build();
    // A full copy, so the comparison covers every header byte, clock and tick count included.
    std::vector<uint8_t> header = plant.header;
    advancePlant(plant, 0);
    EXPECT_EQ(plant.header, header);
    EXPECT_EQ(Get(ElementAt(plant, 1), ElementRecord::sizeZ), 1.0);
    EXPECT_TRUE(plant.geometryPlaced);
}

// --- start-up and shutdown -----------------------------------------------------

struct StartupCase {
    const char* name;
    uint32_t flags;
    uint32_t tickSeconds;
    int64_t clock, now;
    uint32_t ticks;
    // StartupCatchUpTicks only counts the ticks and does not run them. When ticks are owed the
    // clock therefore stays at its old value, and the later advance carries it forward; without a
    // catch-up for want of the flags it jumps to now.
    int64_t clockAfter;
};

const int64_t kNow = 1780272000;
const int64_t kLate = 2147483648LL + 1000;  // past January 2038

// The tick count is the whole part of the gap: 3630 / 60 gives 60 and 7199 / 3600 gives 1.
// Across2038 spans 1200 seconds around the 32-bit limit and must give 20, so the gap has to be
// taken between full 64-bit times. A tick length of zero yields no ticks instead of a division by
// zero.
const StartupCase kStartupCases[] = {
    {"CleanAndGrowingCatchesUp", CleanShutdown | GrowWhileOff, 60, kNow - 3630, kNow, 60, kNow - 3630},
    {"NotCleanStartsFromNow", GrowWhileOff, 60, kNow - 3630, kNow, 0, kNow},
    {"NotGrowingWhileOffStartsFromNow", CleanShutdown, 60, kNow - 3630, kNow, 0, kNow},
    {"ClockInTheFutureGetsNothing", CleanShutdown | GrowWhileOff, 60, kNow + 10, kNow, 0, kNow + 10},
    {"RemainderIsDropped", CleanShutdown | GrowWhileOff, 3600, kNow - 7199, kNow, 1, kNow - 7199},
    {"ZeroTickSecondsGetsNothing", CleanShutdown | GrowWhileOff, 0, kNow - 3600, kNow, 0, kNow - 3600},
    {"After2038", CleanShutdown | GrowWhileOff, 60, kLate - 900, kLate, 15, kLate - 900},
    {"Across2038", CleanShutdown | GrowWhileOff, 60, 2147483648LL - 600, 2147483648LL + 600, 20,
     2147483648LL - 600},
};

class StartupTest : public ::testing::TestWithParam<StartupCase> {};

TEST_P(StartupTest, CatchUpOnlyAfterACleanShutdownWithGrowWhileOff) {
    const StartupCase& c = GetParam();
    AdvancePlant g;
    // The two extra bits have no part in the rule and must come through unchanged.
    Set(g.H(), PlantHeader::flags, c.flags | WelcomeShown | 0x100u);
    Set(g.H(), PlantHeader::tickSeconds, c.tickSeconds);
    Plant plant = g.b.Build();
    SetPlantClock(plant, c.clock);
    EXPECT_EQ(StartupCatchUpTicks(plant, c.now), c.ticks);
    EXPECT_EQ(PlantClock(plant), c.clockAfter);
    // CleanShutdown is cleared in every case, whether or not ticks are owed. ApplyShutdownRule
    // sets it again, so a run that ends without that call is seen as not clean at the next start.
    EXPECT_EQ(Get(HeaderBytes(plant), PlantHeader::flags),
              (c.flags & ~CleanShutdown) | WelcomeShown | 0x100u);
}

INSTANTIATE_TEST_SUITE_P(Advance, StartupTest, ::testing::ValuesIn(kStartupCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AdvanceTest, ShutdownMarksCleanAndStampsTheClock) {
    AdvancePlant g;
    // ApplyShutdownRule must add its bit to the flags and not replace them, so an unrelated bit is
    // set here too.
    Set(g.H(), PlantHeader::flags, GrowWhileOff | 0x200u);
    Plant plant = g.b.Build();
    ApplyShutdownRule(plant, kLate);
    EXPECT_EQ(Get(HeaderBytes(plant), PlantHeader::flags), GrowWhileOff | CleanShutdown | 0x200u);
    EXPECT_EQ(PlantClock(plant), kLate);
    // kLate does not fit a signed 32-bit field: 2147484648 is stored as -2147482648, and
    // PlantClock turns it back into the full time.
    EXPECT_EQ(Get(HeaderBytes(plant), PlantHeader::clock), int32_t(uint32_t(kLate)));
}

// --- health --------------------------------------------------------------------

struct HealthCase {
    const char* name;
    // Per element: counted (waterRateDownBase != 0) and wilting.
    std::vector<std::pair<bool, bool>> elements;
    // Health is -1 when no element counts, which keeps "unknown" apart from the 0 of a plant whose
    // counted elements all wilt.
    double expected;
};

// A growing counted element adds (0.8 + 0.6) * 0.5 = 0.7. Two of them average 0.7, one growing
// beside one wilting gives 0.7 / 2 = 0.35, and an uncounted neighbour leaves the divisor at 1. The
// sums are spelled out because the comparison is exact.
const HealthCase kHealthCases[] = {
    {"RootAloneIsUnknown", {}, -1},
    {"NothingCountedIsUnknown", {{false, false}, {false, true}}, -1},
    {"AllWiltingIsDead", {{true, true}, {true, true}}, 0},
    {"AllGrowingAverageBothTerms", {{true, false}, {true, false}}, (0.8 + 0.6 + (0.8 + 0.6)) * 0.5 / 2},
    {"WiltingCountsAsZero", {{true, false}, {true, true}}, (0.8 + 0.6) * 0.5 / 2},
    {"UncountedAreLeftOut", {{true, false}, {false, false}}, (0.8 + 0.6) * 0.5 / 1},
};

class HealthTest : public ::testing::TestWithParam<HealthCase> {};

TEST_P(HealthTest, AveragesGrowthTermsOverCountedElements) {
    PlantBuilder b;
    SetNeutralHeader(b);
    int32_t counted = AddNeutralProfile(b);
    SetConstant(b, counted, KindProfile::growthByWater, 0.8);
    SetConstant(b, counted, KindProfile::growthByNutrient, 0.6);
    int32_t uncounted = AddNeutralProfile(b);
    // A zero base rate is the whole difference between the two profiles as far as health goes: it
    // takes an element out of both the sum and the divisor.
    Set(b.Table(uncounted), KindProfile::waterRateDownBase, 0.0);
    int32_t countedKind = AddKind(b, counted, 0, 0);
    int32_t uncountedKind = AddKind(b, uncounted, 0, 0);
    // The root has the counted kind on purpose: RootAloneIsUnknown still expects -1, so the root
    // must be left out for being the root.
    AddRoot(b, countedKind);
    bool alternate = false;
    for (auto [isCounted, wilting] : GetParam().elements) {
        uint32_t i = AddGrowing(b, 0, isCounted ? countedKind : uncountedKind);
        // Either drift below zero makes an element wilt. The choice switches with each element, so
        // in AllWiltingIsDead the first wilts by water and the second by nutrient.
        if (wilting) Set(b.Element(i), alternate ? ElementRecord::nutrientDrift : ElementRecord::waterDrift, int8_t(-1));
        alternate = !alternate;
    }
    Plant plant = b.Build();
    EXPECT_EQ(plantHealth(plant), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Advance, HealthTest, ::testing::ValuesIn(kHealthCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- determinism ---------------------------------------------------------------

uint64_t Fnv1a(const uint8_t* p, size_t n, uint64_t h = 1469598103934665603ull) {
    // Each byte is mixed in by xor and then spread by the multiplication, which wraps at 64 bits.
    // Passing an earlier result as h continues that hash over the next block.
    for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

uint64_t StateHash(const Plant& plant) {
    uint64_t h = Fnv1a(plant.header.data(), plant.header.size());
    // Takes in just the elements in use, so spare room behind the last one cannot change the hash.
    h = Fnv1a(plant.elements.data(), size_t(ElementCount(plant)) * ElementSize(plant), h);
    // The generator state belongs to the hash: two plants that look alike but would draw different
    // numbers next are not the same state.
    const uint8_t* s = reinterpret_cast<const uint8_t*>(&plant.randomState);
    return Fnv1a(s, sizeof plant.randomState, h);
}

uint64_t GrowSeedling(uint32_t seed, uint32_t ticks) {
    Plant plant = BuildSeedling();
    plant.randomState = seed;
    advancePlant(plant, ticks);
    return StateHash(plant);
}

TEST(DeterminismTest, SameSeedAndTicksGiveTheSameBytes) {
    // The zone is fixed because the header holds the local day of the year, which goes into the
    // hash.
    ScopedTimeZone tz("UTC0");
    uint64_t first = GrowSeedling(12345, 3000);
    EXPECT_EQ(GrowSeedling(12345, 3000), first);
    // Shows that the seed reaches the result, without which the equality above would prove little.
    EXPECT_NE(GrowSeedling(12346, 3000), first);
    // Recorded from this implementation: a change here means plant files
    // grow differently than before.
    EXPECT_EQ(first, 13278929065810110261ull) << first;
}

TEST(DeterminismTest, OneAdvanceOfNTicksEqualsNAdvancesOfOne) {
    // Holds because the geometry refresh is keyed to tickCount.
    ScopedTimeZone tz("UTC0");
    Plant a = BuildSeedling(), b = BuildSeedling();
    a.randomState = b.randomState = 99;
    advancePlant(a, 1500);
    for (int t = 0; t < 1500; t++) advancePlant(b, 1);
    // Guards against an empty success: two plants that never grew would also be equal.
    EXPECT_GT(ElementCount(a), 10u);
    EXPECT_EQ(StateHash(a), StateHash(b));
}

// The server advances a catch-up in parts, with the plant lock free between
// them: any split gives the bytes of one advance.
class AdvanceInPartsTest : public ::testing::TestWithParam<uint32_t> {};

TEST_P(AdvanceInPartsTest, GivesTheBytesOfOneAdvance) {
    ScopedTimeZone tz("UTC0");
    const uint32_t part = GetParam();
    Plant whole = BuildSeedling(), parts = BuildSeedling();
    whole.randomState = parts.randomState = 4242;
    advancePlant(whole, 1500);
    for (uint32_t done = 0; done < 1500; done += part) {
        // The last part is cut to what remains: parts of 7 make 214 full ones and a last one of 2
        // ticks.
        AdvanceTicks(parts, std::min(part, 1500 - done));
        // What the main thread reads between two parts leaves no trace.
        (void)plantHealth(parts);
    }
    // Called once after all parts; together with AdvanceTicks it must add up to what advancePlant
    // does in one call.
    FinishAdvance(parts);
    EXPECT_GT(ElementCount(whole), 10u);
    EXPECT_EQ(parts.header, whole.header);
    EXPECT_EQ(parts.elements, whole.elements);
}

// The sizes cover single ticks, an uneven split, an even one, a lone tick left at the end, and
// everything in one part.
INSTANTIATE_TEST_SUITE_P(Parts, AdvanceInPartsTest, ::testing::Values(1u, 7u, 100u, 1499u, 1500u));

// Numbers an advance leaves that are not finite become 0: the plant the
// server saves after it is one the loader takes again.
TEST(AdvanceTest, ElementNumbersThatAreNotFiniteBecomeZero) {
    SamplePlant s = BuildSamplePlant();
    uint8_t* e = ElementAt(s.plant, 2);
    Set(e, ElementRecord::waterRateUp, HUGE_VAL);
    Set(e, ElementRecord::nutrientRateDown, std::nan(""));
    // Only the y component is infinite, so the test can tell whether x and z survive when y is set
    // to 0.
    Set(ElementAt(s.plant, 0), ElementRecord::attachOffset, Vec3{1, -HUGE_VAL, 2});
    const double rateDown = Get(e, ElementRecord::waterRateDown);
    // No tick is needed: even an advance of zero ticks has to replace such numbers.
    advancePlant(s.plant, 0);
    // Fetched again, so the checks do not lean on a pointer taken before the advance.
    e = ElementAt(s.plant, 2);
    EXPECT_EQ(Get(e, ElementRecord::waterRateUp), 0.0);
    EXPECT_EQ(Get(e, ElementRecord::nutrientRateDown), 0.0);
    EXPECT_EQ(Get(e, ElementRecord::waterRateDown), rateDown);
    Vec3 offset = Get(ElementAt(s.plant, 0), ElementRecord::attachOffset);
    EXPECT_EQ(offset.x, 1.0);
    EXPECT_EQ(offset.y, 0.0);
    EXPECT_EQ(offset.z, 2.0);
    std::string reason;
    EXPECT_EQ(ValidatePlant(s.plant, &reason), 0) << reason;
}

}  // namespace
}  // namespace vg
