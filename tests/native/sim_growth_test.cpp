// The growth step: contents, wilting, viability, growth, the child limit,
// the rule loop and the creation of children with its draws in order.
#include <gtest/gtest.h>

#include <cmath>

#include "simulation/advance.h"
#include "simulation/curves.h"
#include "simulation/growth.h"
#include "tests/native/sim_species.h"

namespace vg {
namespace {

using namespace simtest;

// Builds small plants through the shared test builder, runs single growth steps on them and
// compares the resulting elements and generator state with hand-computed values. A test adjusts
// the neutral GrowthPlant through its builder first and then calls Build; the built Plant is what
// stepElement changes. The generator state is part of the result: counting or replaying the
// numbers drawn pins down which chances were tested and in what order. Many expected values are
// compared exactly, so their expressions must keep the same operand order and grouping as the
// simulation's arithmetic.
const double kPi = 3.14159265358979323846;
const uint32_t kSeed = 20261218;

// Root (0) and the element E (1) under test, neutral unless a test says
// otherwise. The root's kind is E's kind; the root is never stepped.
struct GrowthPlant {
    // Everything is written here before Build. Changes made to the builder afterwards are not what
    // the tests step, so each test finishes its Set calls first.
    PlantBuilder b;
    int32_t profile, kind;
    uint32_t e;

    // The order follows the indices: the kind needs the profile, and both elements need the kind.
    // The root is added first, so E gets index 1, which the tests then write as a literal.
    explicit GrowthPlant(uint8_t ruleCount = 0, uint32_t maxChildren = 0) {
        SetNeutralHeader(b);
        profile = AddNeutralProfile(b);
        kind = AddKind(b, profile, maxChildren, ruleCount);
        AddRoot(b, kind);
        e = AddGrowing(b, 0, kind);
    }
    uint8_t* Profile() { return b.Table(profile); }
    uint8_t* E() { return b.Element(e); }
    // Gives each plant the same starting state, so that DrawsBetween(kSeed, plant.randomState)
    // counts just what the steps consumed.
    Plant Build() {
        Plant p = b.Build();
        p.randomState = kSeed;
        return p;
    }
};

// Numbers drawn from the generator between two states (at most 1000).
int DrawsBetween(uint32_t from, uint32_t to) {
    // A scratch plant that only carries the generator state; NextRandom advances it without
    // touching the plant under test.
    Plant p;
    p.randomState = from;
    for (int n = 0; n <= 1000; n++) {
        // Compared before drawing, so equal states give 0. The first match is returned.
        if (p.randomState == to) return n;
        NextRandom(p);
    }
    // -1 matches no expected count, so a state that was not reached fails the test instead of
    // passing as a number.
    return -1;
}

// A step of E with no wilting chance draws 3 x 2 water and 2 nutrient numbers.
const int kQuietStepDraws = 8;

// --- contents ------------------------------------------------------------------

struct ContentCase {
    // The name becomes the suffix of the generated test name, so it must be unique in its table
    // and hold only letters and digits, as gtest requires.
    const char* name;
    int8_t drift;
    double target;
    double expected;  // E starts at 0.6 with rates -0.01 / +0.01
};

// With drift 0 the target picks the direction and the stage rate 0.5 scales the element's own
// rate: 0.6 + 0.5 * 0.01 = 0.605. With a drift the target is ignored: drift -1 falls to 0.6 + 3 *
// -0.01 = 0.57 although the target 0.9 lies above.
const ContentCase kContentCases[] = {
    {"EqualTargetKeepsContent", 0, 0.6, 0.6},
    {"LowerTargetFallsAtStageRate", 0, 0.2, 0.6 + 0.5 * -0.01},
    {"HigherTargetRisesAtStageRate", 0, 0.9, 0.6 + 0.5 * 0.01},
    {"FallingDriftRunsAtDriftSpeed", -1, 0.9, 0.6 + 3 * -0.01},
    {"RisingDriftRunsAtDriftSpeed", 1, 0.2, 0.6 + 3 * 0.01},
};

class ContentTest : public ::testing::TestWithParam<ContentCase> {};

// Water and nutrient get the same content, target, drift and speed, so one expected value serves
// both and a difference between the two code paths shows up.
TEST_P(ContentTest, WaterAndNutrientFollowTheSameRule) {
    const ContentCase& c = GetParam();
    GrowthPlant g;
    // The stage rate 0.5 and the drift speed 3 differ from each other and from 1, so using the
    // wrong one, or neither, changes the result.
    SetConstant(g.b, g.profile, KindProfile::rateByStage, 0.5);
    Set(g.Profile(), KindProfile::waterDriftSpeed, 3.0);
    Set(g.Profile(), KindProfile::nutrientDriftSpeed, 3.0);
    Set(g.E(), ElementRecord::nutrientContent, 0.6);
    Set(g.E(), ElementRecord::waterDrift, c.drift);
    Set(g.E(), ElementRecord::nutrientDrift, c.drift);
    Set(g.b.Header(), PlantHeader::waterTarget, c.target);
    Set(g.b.Header(), PlantHeader::nutrientTarget, c.target);
    Plant plant = g.Build();
    // The return value is the index to step next. E survives and has no children, so it is 2, one
    // past E.
    EXPECT_EQ(stepElement(plant, 1), 2u);
    EXPECT_EQ(Get(ElementAt(plant, 1), ElementRecord::waterContent), c.expected);
    EXPECT_EQ(Get(ElementAt(plant, 1), ElementRecord::nutrientContent), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Growth, ContentTest, ::testing::ValuesIn(kContentCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- viability -----------------------------------------------------------------

struct ViabilityCase {
    const char* name;
    // Holds which profile field to set, so a single test body can cover all four bounds.
    Field<double> bound;
    double value;
    bool removed;
};

// The bound moves and the content stays: water is 0.6 and nutrient 0.5 throughout. A minimum of
// nextafter(0.6, 1.0) is the smallest double above 0.6, so the content lies below it by the least
// possible amount and E must go, while a minimum of exactly 0.6 keeps it.
const ViabilityCase kViabilityCases[] = {
    {"WaterAtMinLives", KindProfile::waterMin, 0.6, false},
    {"WaterJustBelowMinDies", KindProfile::waterMin, std::nextafter(0.6, 1.0), true},
    {"WaterAtMaxLives", KindProfile::waterMax, 0.6, false},
    {"WaterJustAboveMaxDies", KindProfile::waterMax, std::nextafter(0.6, 0.0), true},
    {"NutrientAtMinLives", KindProfile::nutrientMin, 0.5, false},
    {"NutrientJustBelowMinDies", KindProfile::nutrientMin, std::nextafter(0.5, 1.0), true},
    {"NutrientAtMaxLives", KindProfile::nutrientMax, 0.5, false},
    {"NutrientJustAboveMaxDies", KindProfile::nutrientMax, std::nextafter(0.5, 0.0), true},
};

class ViabilityTest : public ::testing::TestWithParam<ViabilityCase> {};

TEST_P(ViabilityTest, BoundsAreInclusive) {
    const ViabilityCase& c = GetParam();
    GrowthPlant g;
    AddGrowing(g.b, 0, g.kind);  // a sibling that moves into place 1 on removal
    Set(g.Profile(), c.bound, c.value);
    Plant plant = g.Build();  // targets equal the contents: nothing moves
    uint32_t next = stepElement(plant, 1);
    // After a removal the same index comes back, because the sibling now sits in place 1 and has
    // not been stepped yet. Returning 2 there would skip it for this tick.
    EXPECT_EQ(next, c.removed ? 1u : 2u);
    EXPECT_EQ(ElementCount(plant), c.removed ? 2u : 3u);
    if (!c.removed) {
        EXPECT_EQ(Get(ElementAt(plant, 1), ElementRecord::stage), 1.0) << "grew";
    }
}

INSTANTIATE_TEST_SUITE_P(Growth, ViabilityTest, ::testing::ValuesIn(kViabilityCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- wilting -------------------------------------------------------------------

struct WiltCase {
    const char* name;
    double byStage, bySeason, byWater;
    double idealWater;  // reference content = idealWater (identity curve)
    int8_t drift;
    // Each chance costs two numbers, so this tells how many of the three water tests ran: 2, 4 or
    // 6.
    int waterDraws;
};

// A chance of 2 always succeeds and 0 never does. A success stops the later tests, so their draws
// are missing. Content 0.6 equal to the ideal gives a falling drift; with the ideal at 0.5 the
// content is above it and the drift rises.
const WiltCase kWiltCases[] = {
    {"NoChanceDrawsAllThree", 0, 0, 0, 0.6, 0, 6},
    {"StageSucceedsFirst", 2, 2, 2, 0.6, -1, 2},
    {"SeasonSucceedsSecond", 0, 2, 2, 0.6, -1, 4},
    {"WaterSucceedsThird", 0, 0, 2, 0.6, -1, 6},
    {"AboveIdealContentRises", 2, 0, 0, 0.5, 1, 2},
};

class WiltTest : public ::testing::TestWithParam<WiltCase> {};

TEST_P(WiltTest, TestsStopAtTheFirstSuccess) {
    const WiltCase& c = GetParam();
    GrowthPlant g;
    SetConstant(g.b, g.profile, KindProfile::wiltByStage, c.byStage);
    SetConstant(g.b, g.profile, KindProfile::wiltBySeason, c.bySeason);
    SetConstant(g.b, g.profile, KindProfile::wiltByWater, c.byWater);
    // Moving the ideal rather than the content decides the direction, so the content and its
    // target can stay as they are.
    Set(g.b.Header(), PlantHeader::idealWater, c.idealWater);
    Plant plant = g.Build();
    stepElement(plant, 1);
    EXPECT_EQ(Get(ElementAt(plant, 1), ElementRecord::waterDrift), c.drift);
    // The 2 added here are the nutrient chance, which is drawn whether or not water started to
    // wilt.
    EXPECT_EQ(DrawsBetween(kSeed, plant.randomState), c.waterDraws + 2);
}

INSTANTIATE_TEST_SUITE_P(Growth, WiltTest, ::testing::ValuesIn(kWiltCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GrowthTest, NutrientWiltingTakesItsDirectionFromTheIdealContent) {
    // E's nutrient content is 0.5, so these values put the ideal below, at and above it. Only 0.4
    // gives a rising drift; the tie at 0.5 falls, as it does for water.
    for (double ideal : {0.4, 0.5, 0.6}) {
        GrowthPlant g;
        SetConstant(g.b, g.profile, KindProfile::nutrientWiltByNutrient, 2);
        Set(g.b.Header(), PlantHeader::idealFertilizer, ideal);
        Plant plant = g.Build();
        stepElement(plant, 1);
        EXPECT_EQ(Get(ElementAt(plant, 1), ElementRecord::nutrientDrift), ideal < 0.5 ? 1 : -1) << ideal;
    }
}

struct ThresholdCase {
    const char* name;
    double low, high;
    int8_t drift;
};

// Both contents are 0.6 and both thresholds are inclusive. In the overlapping case 0.6 <= 0.7 and
// 0.6 >= 0.5 hold together, and the low one decides, so the drift is -1.
const ThresholdCase kThresholdCases[] = {
    {"AtHighRises", -10, 0.6, 1},
    {"AtLowFalls", 0.6, 10, -1},
    {"OverlappingLowWins", 0.7, 0.5, -1},
    {"BetweenKeepsGrowing", 0.5, 0.7, 0},
};

class ThresholdTest : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P(ThresholdTest, SetsTheDriftOfEachContent) {
    const ThresholdCase& c = GetParam();
    GrowthPlant g;
    Set(g.E(), ElementRecord::nutrientContent, 0.6);
    // The target follows the changed content, so that nothing pulls the nutrient away from 0.6,
    // the value the thresholds are chosen around.
    Set(g.b.Header(), PlantHeader::nutrientTarget, 0.6);
    Set(g.Profile(), KindProfile::waterWiltLow, c.low);
    Set(g.Profile(), KindProfile::waterWiltHigh, c.high);
    Set(g.Profile(), KindProfile::nutrientWiltLow, c.low);
    Set(g.Profile(), KindProfile::nutrientWiltHigh, c.high);
    Plant plant = g.Build();
    stepElement(plant, 1);
    EXPECT_EQ(Get(ElementAt(plant, 1), ElementRecord::waterDrift), c.drift);
    EXPECT_EQ(Get(ElementAt(plant, 1), ElementRecord::nutrientDrift), c.drift);
}

INSTANTIATE_TEST_SUITE_P(Growth, ThresholdTest, ::testing::ValuesIn(kThresholdCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GrowthTest, WiltingPassesToTheChildInTheSameTick) {
    // E (1) falls below its low threshold; its child C (2), far from any
    // threshold, takes the drift in the same pass and draws no water chance.
    GrowthPlant g;
    // The child needs a profile of its own: its certain stage chance and its drift speed must not
    // apply to E.
    int32_t childProfile = AddNeutralProfile(g.b);
    int32_t childKind = AddKind(g.b, childProfile, 0, 0);
    // Equal to E's water content, which is enough because the threshold is inclusive.
    Set(g.Profile(), KindProfile::waterWiltLow, 0.6);
    SetConstant(g.b, childProfile, KindProfile::wiltByStage, 2);  // would wilt by chance
    Set(g.b.Table(childProfile), KindProfile::waterDriftSpeed, 2.0);
    uint32_t c = AddGrowing(g.b, 1, childKind);
    Plant plant = g.Build();
    // The parent must be stepped before the child. In the other order the child would meet a
    // parent without drift and would run its own chances.
    EXPECT_EQ(stepElement(plant, 1), 2u);
    EXPECT_EQ(stepElement(plant, 2), 3u);
    const uint8_t* child = ElementAt(plant, c);
    EXPECT_EQ(Get(child, ElementRecord::waterDrift), -1);
    EXPECT_EQ(Get(child, ElementRecord::nutrientDrift), 0);
    // The inherited drift already moves the content in this step, at the child's own drift speed:
    // 0.6 + 2 * -0.01 = 0.58.
    EXPECT_EQ(Get(child, ElementRecord::waterContent), 0.6 + 2.0 * -0.01);
    // E uses its full 8 numbers although a threshold sets its drift; the child adds only the 2 of
    // its nutrient chance.
    EXPECT_EQ(DrawsBetween(kSeed, plant.randomState), kQuietStepDraws + 2);
}

TEST(GrowthTest, StageGrowsByWaterFactorTimesTheProductG) {
    GrowthPlant g;
    SetConstant(g.b, g.profile, KindProfile::growthByWater, 0.3);
    SetConstant(g.b, g.profile, KindProfile::growthByNutrient, 0.7);
    // Table 0 is the plant header, so the temperature and light curves belong to the whole plant,
    // while the other three factors come from the profile of the kind.
    SetConstant(g.b, 0, PlantHeader::growthByTemperature, 0.9);
    SetConstant(g.b, 0, PlantHeader::growthByLight, 0.11);
    SetConstant(g.b, g.profile, KindProfile::growthBySeason, 1.3);
    Set(g.E(), ElementRecord::stage, 2.5);
    Plant plant = g.Build();
    stepElement(plant, 1);
    // The grouping matters for the exact comparison: the four other factors are multiplied first,
    // and the water factor is applied to their product. The stage grows by about 0.027 to about
    // 2.527.
    EXPECT_EQ(Get(ElementAt(plant, 1), ElementRecord::stage), 2.5 + 0.3 * (0.7 * 0.9 * 0.11 * 1.3));
}

// --- children ------------------------------------------------------------------

// E with three rules making E's kind at its tip, each always succeeding.
struct BranchingPlant : GrowthPlant {
    int32_t placement;
    // The base is built with room for three rules before they are filled in here. maxPerParent
    // defaults to 1, so without an earlier count each rule can fire once and E gets at most three
    // children.
    explicit BranchingPlant(uint32_t maxChildren, uint8_t maxPerParent = 1) : GrowthPlant(3, maxChildren) {
        placement = AddTipPlacement(b);
        for (uint32_t j = 0; j < 3; j++) SetRule(b, kind, j, kind, maxPerParent, 2, placement);
        // Lets the element array grow when it is full. With a step of 0 no child could be stored.
        Set(b.Header(), PlantHeader::capacityStep, 4u);
    }
};

struct LimitCase {
    const char* name;
    uint32_t maxChildren;
    double limitFactor;  // childLimitByGrowth
    uint8_t maxPerParent;
    uint32_t children;
    int birthDraws;  // numbers drawn by the rule loop
};

// Ten uniform values of one number each (two scales, four rates, the attachment scale, three
// angles) and three flip chances of two numbers each: 10 + 6 = 16.
const int kCreationDraws = 16;

// The limit is maxChildren times the factor, cut to a whole number: 5 * 0.19 = 0.95 gives 0.
// Reaching it ends the loop before the next rule's chance is drawn, so a limit of 1 costs 2 + 16 =
// 18 numbers. A rule whose count is already at maxPerParent is passed over without drawing.
const LimitCase kLimitCases[] = {
    {"LimitZeroMakesNothingAndDrawsNothing", 5, 0, 1, 0, 0},
    {"FractionalLimitTruncates", 5, 0.19, 1, 0, 0},
    {"LoopEndsWhenLimitIsReached", 1, 1, 1, 1, 2 + kCreationDraws},
    {"LimitOfTwoStopsAfterTwo", 2, 1, 1, 2, 2 * (2 + kCreationDraws)},
    {"EveryRuleOnceUnderAHighLimit", 9, 1, 1, 3, 3 * (2 + kCreationDraws)},
    {"MaxPerParentZeroNeverFires", 9, 1, 0, 0, 0},
};

class ChildLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(ChildLimitTest, RuleLoopStopsAtTheLimit) {
    const LimitCase& c = GetParam();
    BranchingPlant g(c.maxChildren, c.maxPerParent);
    SetConstant(g.b, g.profile, KindProfile::childLimitByGrowth, c.limitFactor);
    Plant plant = g.Build();
    // Newborns are appended behind E, so the next index 2 is the first child when there is one,
    // and it is stepped in the same tick.
    EXPECT_EQ(stepElement(plant, 1), 2u);
    EXPECT_EQ(ElementCount(plant), 2 + c.children);
    EXPECT_EQ(Get(ElementAt(plant, 1), ElementRecord::childCount), c.children);
    for (uint32_t k = 0; k < c.children; k++) {
        // Slots are numbered from 0 in order of birth. The rules fire in order too, so child k
        // comes from rule k and only that rule's count goes up.
        EXPECT_EQ(Get(ElementAt(plant, 2 + k), ElementRecord::slot), uint8_t(k));
        EXPECT_EQ(Get(ElementAt(plant, 1), ElementRecord::ruleCount(k)), 1);
    }
    EXPECT_EQ(DrawsBetween(kSeed, plant.randomState), kQuietStepDraws + c.birthDraws);
}

INSTANTIATE_TEST_SUITE_P(Growth, ChildLimitTest, ::testing::ValuesIn(kLimitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every newborn gives birth at once, and its children in the same tick:
// without a bound the tick would never end. One tick adds at most
// kMostNewElementsPerTick elements, and the next tick goes on.
TEST(GrowthTest, NewbornsGivingBirthAtOnceStopAtTheLimitOfTheTick) {
    BranchingPlant g(9);
    SetConstant(g.b, g.profile, KindProfile::childLimitByGrowth, 1);
    // A large step, since this test adds far more elements than the others.
    Set(g.b.Header(), PlantHeader::capacityStep, 1024u);
    Plant plant = g.Build();
    advancePlant(plant, 1);
    EXPECT_EQ(ElementCount(plant), 2 + kMostNewElementsPerTick);
    // The second call shows that the bound is counted anew for each tick and does not cap the size
    // of the plant.
    advancePlant(plant, 1);
    EXPECT_EQ(ElementCount(plant), 2 + 2 * kMostNewElementsPerTick);
}

TEST(GrowthTest, RuleCountsCompareAsSignedBytes) {
    // An entry of -1 (0xFF) is below maxPerParent 1: the rule may fire.
    BranchingPlant g(1);
    // Read as unsigned this would be 255, not below 1, and rule 0 would be blocked. With a limit
    // of one child, only the first rule that fires can make one, so the count going from -1 to 0
    // shows that it was rule 0.
    Set(g.E(), ElementRecord::ruleCount(0), int8_t(-1));
    Plant plant = g.Build();
    stepElement(plant, 1);
    EXPECT_EQ(ElementCount(plant), 3u);
    EXPECT_EQ(Get(ElementAt(plant, 1), ElementRecord::ruleCount(0)), 0);
}

TEST(GrowthTest, FullArrayThatCannotGrowMakesNoChildButDrawsEveryChance) {
    BranchingPlant g(9);
    // With a step of 0 the array stays at its built size, which has no room beyond the root and E.
    Set(g.b.Header(), PlantHeader::capacityStep, 0u);
    Plant plant = g.Build();
    std::vector<uint8_t> parentBefore(ElementAt(plant, 1), ElementAt(plant, 1) + ElementSize(plant));
    EXPECT_EQ(stepElement(plant, 1), 2u);
    EXPECT_EQ(ElementCount(plant), 2u);
    EXPECT_EQ(Get(ElementAt(plant, 1), ElementRecord::childCount), 0u);
    // A birth that finds no room must leave the parent's counts alone; otherwise the rules would
    // be used up without a child.
    for (uint32_t j = 0; j < 3; j++) EXPECT_EQ(Get(ElementAt(plant, 1), ElementRecord::ruleCount(j)), 0);
    // Each of the three chances succeeds, but room is checked before any creation number is drawn,
    // so only 3 * 2 = 6 numbers are added. As no child is counted, the limit does not end the loop
    // early.
    EXPECT_EQ(DrawsBetween(kSeed, plant.randomState), kQuietStepDraws + 3 * 2);
}

TEST(GrowthTest, BirthChanceIsTheProductOfItsFiveFactors) {
    // p = 0.5 * 0.8 * 0.25 * 0.9 * 0.6 = 0.054: replay the chance.
    for (uint32_t seed = 1; seed < 40; seed++) {
        GrowthPlant g(1, 1);
        int32_t childProfile = AddNeutralProfile(g.b);
        int32_t childKind = AddKind(g.b, childProfile, 0, 0);
        SetRule(g.b, g.kind, 0, childKind, 1, 0.8, AddTipPlacement(g.b));
        // Four of the factors are read from the profile of the kind to be born, not from the
        // parent's; the fifth, 0.8, is the rule's own chance.
        SetConstant(g.b, childProfile, KindProfile::birthBySeason, 0.5);
        SetConstant(g.b, childProfile, KindProfile::birthByPlantAge, 0.25);
        SetConstant(g.b, childProfile, KindProfile::birthByParentWater, 0.9);
        SetConstant(g.b, childProfile, KindProfile::birthByGrowth, 0.6);
        Plant plant = g.Build();
        plant.randomState = seed * 7919u;
        // Copied after the seed is set, so both start from the same state. Skipping the 8 numbers
        // of the quiet step brings the copy to the point where the birth chance is drawn.
        Plant replay = plant;
        for (int k = 0; k < kQuietStepDraws; k++) NextRandom(replay);
        bool born = chance(replay, 0.5 * 0.8 * 0.25 * 0.9 * 0.6);
        stepElement(plant, 1);
        // Over 39 seeds about two births are expected (39 * 0.054), so both outcomes should occur.
        // Comparing the decision seed by seed is stricter than comparing a frequency.
        EXPECT_EQ(ElementCount(plant) > 2, born) << seed;
    }
}

TEST(GrowthTest, CreationDrawsScalesRatesAttachmentAnglesAndFlipsInOrder) {
    // One child at most: the loop ends after rule 0, which is redirected below to the child kind
    // and the placement under test.
    BranchingPlant g(1);
    int32_t childProfile = AddNeutralProfile(g.b);
    int32_t childKind = AddKind(g.b, childProfile, 0, 0);
    // Filled in by hand instead of with the tip placement, so that each range is distinct and a
    // swapped pair of draws gives a wrong value. The selectors are not set; the checks at the end
    // rely on them being 0.
    int32_t placement = g.b.Allocate(Placement::kSize);
    SetRule(g.b, g.kind, 0, childKind, 1, 2, placement);
    uint8_t* d = g.b.Table(childProfile);
    Set(d, KindProfile::crossScaleMin, 0.5);
    Set(d, KindProfile::crossScaleMax, 1.5);
    Set(d, KindProfile::lengthScaleMin, 2.0);
    Set(d, KindProfile::lengthScaleMax, 3.0);
    Set(d, KindProfile::waterRateJitter, 0.1);
    Set(d, KindProfile::nutrientRateJitter, 0.2);
    Set(d, KindProfile::waterRateDownBase, -0.03);
    Set(d, KindProfile::waterRateUpBase, 0.04);
    Set(d, KindProfile::nutrientRateDownBase, -0.05);
    Set(d, KindProfile::nutrientRateUpBase, 0.06);
    uint8_t* t = g.b.Table(placement);
    Set(t, Placement::attachRadius, 0.9);
    Set(t, Placement::attachPolar, 0.4);
    Set(t, Placement::attachAzimuth, 1.1);
    Set(t, Placement::attachScaleMin, 0.2);
    Set(t, Placement::attachScaleMax, 0.7);
    Set(t, Placement::marker, uint8_t(3));
    Set(t, Placement::polarMin, 0.1);
    Set(t, Placement::polarMax, 0.9);
    Set(t, Placement::polarFlipChance, 0.5);
    Set(t, Placement::azimuthMin, -2.0);
    Set(t, Placement::azimuthMax, 2.0);
    Set(t, Placement::azimuthFlipChance, 0.5);
    Set(t, Placement::rollMin, 0.3);
    Set(t, Placement::rollMax, 0.6);
    Set(t, Placement::rollFlipChance, 0.5);
    Set(g.b.Header(), PlantHeader::idealWater, 0.45);
    Set(g.b.Header(), PlantHeader::idealFertilizer, 0.35);
    Plant plant = g.Build();

    // The replay: each call below must stand in the order of the simulation, because every draw
    // depends on the state left by the one before.
    Plant r = plant;
    for (int k = 0; k < kQuietStepDraws; k++) NextRandom(r);
    ASSERT_TRUE(chance(r, 2));
    double crossScale = uniform(r, 0.5, 1.5);
    double lengthScale = uniform(r, 2.0, 3.0);
    // The jitter is relative to the base rate: a draw of 0.05 gives 1.05 * -0.03 = -0.0315. The
    // base carries the sign, so with a jitter below 1 a falling rate stays negative.
    double waterDown = (uniform(r, -0.1, 0.1) + 1) * -0.03;
    double waterUp = (uniform(r, -0.1, 0.1) + 1) * 0.04;
    double nutrientDown = (uniform(r, -0.2, 0.2) + 1) * -0.05;
    double nutrientUp = (uniform(r, -0.2, 0.2) + 1) * 0.06;
    // One draw scales the whole offset, so its direction is fixed and its length lies between 0.9
    // * 0.2 = 0.18 and 0.9 * 0.7 = 0.63.
    Vec3 attach = Scale(Spherical(0.9, 0.4, 1.1), uniform(r, 0.2, 0.7));
    double alpha = uniform(r, 0.1, 0.9);
    double beta = uniform(r, -2.0, 2.0);
    // The roll is drawn but its value is not checked here; the call keeps the replay in step for
    // the flips that follow.
    uniform(r, 0.3, 0.6);
    // The flips come after all three angles, not each after its own angle.
    if (chance(r, 0.5)) alpha = -alpha;
    if (chance(r, 0.5)) beta = -beta;
    // The roll's flip, drawn only so that the final states can be compared.
    chance(r, 0.5);

    stepElement(plant, 1);
    ASSERT_EQ(ElementCount(plant), 3u);
    const uint8_t* c = ElementAt(plant, 2);
    // Equal states mean the same count of draws. The order of the draws is shown by the exact
    // values below.
    EXPECT_EQ(plant.randomState, r.randomState);
    EXPECT_EQ(Get(c, ElementRecord::parent), 1);
    EXPECT_EQ(Get(c, ElementRecord::kind), childKind);
    EXPECT_EQ(Get(c, ElementRecord::marker), 3);
    EXPECT_EQ(Get(c, ElementRecord::crossScale), crossScale);
    EXPECT_EQ(Get(c, ElementRecord::lengthScale), lengthScale);
    // A newborn starts at the ideal contents of the plant, not at the contents of its parent.
    EXPECT_EQ(Get(c, ElementRecord::waterContent), 0.45);
    EXPECT_EQ(Get(c, ElementRecord::nutrientContent), 0.35);
    EXPECT_EQ(Get(c, ElementRecord::waterRateDown), waterDown);
    EXPECT_EQ(Get(c, ElementRecord::waterRateUp), waterUp);
    EXPECT_EQ(Get(c, ElementRecord::nutrientRateDown), nutrientDown);
    EXPECT_EQ(Get(c, ElementRecord::nutrientRateUp), nutrientUp);
    Vec3 got = Get(c, ElementRecord::attachOffset);
    EXPECT_EQ(got.x, attach.x);
    EXPECT_EQ(got.y, attach.y);
    EXPECT_EQ(got.z, attach.z);
    // All selectors 0: direction in the root's (world) frame.
    Vec3 dir = Get(c, ElementRecord::localDirection);
    // These three are compared with a tolerance because they are recomputed here by a formula of
    // their own with the C library's functions, so the last bits may differ.
    EXPECT_NEAR(dir.x, std::cos(beta) * std::sin(alpha), 1e-12);
    EXPECT_NEAR(dir.y, std::sin(beta) * std::sin(alpha), 1e-12);
    EXPECT_NEAR(dir.z, std::cos(alpha), 1e-12);
    EXPECT_EQ(Get(c, ElementRecord::frameRef), 0);
    EXPECT_EQ(Get(c, ElementRecord::axisRef), 0);
}

// Selectors, for a child of E at the end of the chain
// root(0, marker 0) - A(1, marker 1) - B(2, 0) - C(3, 1) - E(4, 0).
struct SelectorCase {
    const char* name;
    int32_t selector;
    int32_t expected;
};

// A negative selector counts steps up from the newborn: -1 is E, -2 is C, -5 the root. A positive
// one counts marked ancestors from the parent upwards, so 1 finds C and 2 finds A. Either way,
// running out of ancestors gives the root.
const SelectorCase kSelectorCases[] = {
    {"ZeroIsTheRoot", 0, 0},
    {"MinusOneIsTheParent", -1, 4},
    {"MinusTwoIsTheGrandparent", -2, 3},
    {"MinusThree", -3, 2},
    {"MinusFiveReachesTheRoot", -5, 0},
    {"DeeperThanTheTreeFallsBackToRoot", -6, 0},
    {"FirstMarkedAncestor", 1, 3},
    {"SecondMarkedAncestor", 2, 1},
    {"MoreMarkersThanThereAreIsTheRoot", 3, 0},
};

class SelectorTest : public ::testing::TestWithParam<SelectorCase> {};

TEST_P(SelectorTest, PicksTheAncestorByDepthOrMarkerCount) {
    GrowthPlant g(1, 1);
    int32_t placement = AddTipPlacement(g.b);
    Set(g.b.Table(placement), Placement::frameSelector, GetParam().selector);
    Set(g.b.Table(placement), Placement::axisSelector, GetParam().selector);
    Set(g.E(), ElementRecord::marker, uint8_t(1));
    uint32_t b2 = AddGrowing(g.b, 1, g.kind);
    uint32_t c3 = AddGrowing(g.b, int32_t(b2), g.kind);
    // A marker other than 1 shows that a marked ancestor counts once whatever its value. Were the
    // values added up, selector 2 would already stop here instead of going on to A.
    Set(g.b.Element(c3), ElementRecord::marker, uint8_t(7));
    uint32_t e4 = AddGrowing(g.b, int32_t(c3), g.kind);
    SetRule(g.b, g.kind, 0, g.kind, 1, 2, placement);
    // Only E may branch: its ancestors are already full.
    for (uint32_t a = 1; a < 4; a++) Set(g.b.Element(a), ElementRecord::ruleCount(0), int8_t(1));
    Plant plant = g.Build();
    // Only the end of the chain is stepped, so the newborn is sure to get index 5.
    stepElement(plant, e4);
    ASSERT_EQ(ElementCount(plant), 6u);
    EXPECT_EQ(Get(ElementAt(plant, 5), ElementRecord::frameRef), GetParam().expected);
    EXPECT_EQ(Get(ElementAt(plant, 5), ElementRecord::axisRef), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Growth, SelectorTest, ::testing::ValuesIn(kSelectorCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GrowthTest, MinusThreeUnderAChildOfTheRootMeetsOnlyParentAndRoot) {
    GrowthPlant g(1, 1);
    int32_t placement = AddTipPlacement(g.b);
    // From the newborn, -1 is E and -2 the root; -3 would lie above the root and so gives the root
    // as well.
    Set(g.b.Table(placement), Placement::frameSelector, -3);
    Set(g.b.Table(placement), Placement::directionSelector, -1);
    SetRule(g.b, g.kind, 0, g.kind, 1, 2, placement);
    // E points along world x, so a direction taken from E (polar 0) does too.
    Set(g.E(), ElementRecord::localDirection, Vec3{1, 0, 0});
    // The normal must be perpendicular to the direction, so that the two span a proper frame for
    // E.
    Set(g.E(), ElementRecord::localNormal, Vec3{0, 0, 1});
    Plant plant = g.Build();
    stepElement(plant, 1);
    ASSERT_EQ(ElementCount(plant), 3u);
    const uint8_t* c = ElementAt(plant, 2);
    EXPECT_EQ(Get(c, ElementRecord::frameRef), 0);
    Vec3 dir = Get(c, ElementRecord::localDirection);
    EXPECT_NEAR(dir.x, 1, 1e-12);
    EXPECT_NEAR(dir.y, 0, 1e-12);
    EXPECT_NEAR(dir.z, 0, 1e-12);
}

// Side and roll: the child's normal with roll 0 is the side vector.
struct SideCase {
    const char* name;
    double polar;         // of the direction, from the root's z
    double attachRadius;  // the attachment point along the parent's x
    Vec3 normal;
};

// The side is the cross product of a reference and the direction. Direction x gives z cross x =
// (0, 1, 0). Direction z is parallel to the reference, so the line to the attachment point along x
// is used: x cross z = (0, -1, 0). With radius 0 that line gives no side either, and the y axis is
// taken.
const SideCase kSideCases[] = {
    {"AcrossTheSideReferenceZ", kPi / 2, 1, {0, 1, 0}},
    {"AlongZFallsBackToTheLineFromB", 0, 1, {0, -1, 0}},
    {"AlongTheLineToo", 0, 0, {0, 1, 0}},  // falls back to B's y axis
};

class SideTest : public ::testing::TestWithParam<SideCase> {};

TEST_P(SideTest, NormalIsTheSideVectorAtRollZero) {
    const SideCase& s = GetParam();
    GrowthPlant g(1, 1);
    int32_t placement = AddTipPlacement(g.b);
    uint8_t* t = g.b.Table(placement);
    Set(t, Placement::attachRadius, s.attachRadius);
    Set(t, Placement::attachPolar, kPi / 2);
    Set(t, Placement::polarMin, s.polar);
    // Equal ends make the polar angle independent of the number drawn, so the expected normal
    // needs no replay.
    Set(t, Placement::polarMax, s.polar);
    SetRule(g.b, g.kind, 0, g.kind, 1, 2, placement);
    Plant plant = g.Build();
    stepElement(plant, 1);
    ASSERT_EQ(ElementCount(plant), 3u);
    Vec3 n = Get(ElementAt(plant, 2), ElementRecord::localNormal);
    // kPi / 2 is a rounded value, so its cosine is about 6e-17 and not 0; the tolerance absorbs
    // that.
    EXPECT_NEAR(n.x, s.normal.x, 1e-12);
    EXPECT_NEAR(n.y, s.normal.y, 1e-12);
    EXPECT_NEAR(n.z, s.normal.z, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Growth, SideTest, ::testing::ValuesIn(kSideCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vg
