// Curve evaluation and the random draws.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "simulation/curves.h"
#include "tests/native/sim_species.h"

namespace vg {
namespace {

using simtest::Points;

struct CurveCase {
    const char* name;
    Points points;
    // With a repeat, whole multiples of repeatEnd - repeatStart are taken off the input, at most
    // repeatCount of them.
    double repeatCount, repeatStart, repeatEnd;
    // The input is divided by divisor before the lookup, and the y found is multiplied by factor.
    double divisor, factor;
    double x;
    double expected;
};

const Points kTriangle = {{0, 0}, {1, 1}, {2, 0}};
// Two points share x = 1, which makes a jump; the input exactly there belongs to the first of
// them.
const Points kStep = {{0, 0}, {1, 0}, {1, 1}, {2, 1}};

// DivisorAndFactorInside looks up 10 / 2 = 5, finds 0.5 and returns 0.5 * 3 = 1.5. The triangle
// has a period of 2: 6.5 less three periods is 0.5. At 9 the cap of three leaves 3, past the last
// point, so the result is 0, where a fourth would have given 1. A count of 1.5 allows one period:
// 4.5 becomes 2.5, also past the end.
const CurveCase kCurveCases[] = {
    {"SinglePointBelow", {{2, 5}}, 0, 0, 0, 1, 1, -100, 5},
    {"SinglePointAt", {{2, 5}}, 0, 0, 0, 1, 1, 2, 5},
    {"SinglePointAbove", {{2, 5}}, 0, 0, 0, 1, 1, 1e9, 5},
    {"DivisorAndFactorInside", {{0, 0}, {10, 1}}, 0, 0, 0, 2, 3, 10, 1.5},
    {"FlatBelowFirstPoint", {{0, 0}, {10, 1}}, 0, 0, 0, 2, 3, -4, 0},
    {"FlatAboveLastPoint", {{0, 0}, {10, 1}}, 0, 0, 0, 2, 3, 100, 3},
    {"RepeatK0", kTriangle, 3, 0, 2, 1, 1, 0.5, 0.5},
    {"RepeatK1", kTriangle, 3, 0, 2, 1, 1, 2.5, 0.5},
    {"RepeatK2", kTriangle, 3, 0, 2, 1, 1, 4.5, 0.5},
    {"RepeatK3", kTriangle, 3, 0, 2, 1, 1, 6.5, 0.5},
    {"RepeatK3FallingHalf", kTriangle, 3, 0, 2, 1, 1, 7.5, 0.5},
    {"RepeatKCappedAtR", kTriangle, 3, 0, 2, 1, 1, 9, 0},
    {"RepeatNotBeforeStart", kTriangle, 3, 1, 2, 1, 1, 0.5, 0.5},
    {"RepeatCountFractionalCapsToWhole", kTriangle, 1.5, 0, 2, 1, 1, 4.5, 0},
    {"StepAtItsXTakesFirstY", kStep, 0, 0, 0, 1, 1, 1, 0},
    {"StepJustPastTakesSecondY", kStep, 0, 0, 0, 1, 1, 1.0001, 1},
    {"StepBeforeIt", kStep, 0, 0, 0, 1, 1, 0.5, 0},
};

class CurveTest : public ::testing::TestWithParam<CurveCase> {};

TEST_P(CurveTest, EvaluatesAsWritten) {
    const CurveCase& c = GetParam();
    PlantBuilder b;
    int32_t table = b.AddCurveTable(c.points, c.repeatCount, c.repeatStart, c.repeatEnd);
    Plant plant = b.Build();
    EXPECT_DOUBLE_EQ(evaluateCurve(plant, CurveRef{table, c.divisor, c.factor}, c.x), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Curves, CurveTest, ::testing::ValuesIn(kCurveCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CurveTest, PackedRefTakesWholeDivisorAndFactor) {
    PlantBuilder b;
    int32_t table = b.AddCurveTable({{0, 0}, {10, 1}});
    Plant plant = b.Build();
    EXPECT_DOUBLE_EQ(evaluateCurve(plant, PackedCurveRef{table, 2, 3}, 10), 1.5);
    // Unsigned: 0xFFFFFFFF is 4294967295, not -1.
    EXPECT_DOUBLE_EQ(evaluateCurve(plant, PackedCurveRef{table, 0xFFFFFFFFu, 1}, 4294967295.0 * 5), 0.5);
}

TEST(CurveTest, InterpolationRoundsLikeTheWrittenFormula) {
    // y(lo) + (u - x(lo)) * slope, then times the factor: bit for bit.
    PlantBuilder b;
    int32_t table = b.AddCurveTable({{0.1, 0.3}, {0.7, 0.9}});
    Plant plant = b.Build();
    // About 0.285, which lies between the two points, so the slope is really used.
    double u = 0.37 / 1.3;
    double slope = (0.9 - 0.3) / (0.7 - 0.1);
    double expected = 0.77 * (0.3 + (u - 0.1) * slope);
    // EXPECT_EQ and not EXPECT_DOUBLE_EQ, which would let a few last-place units pass. Regrouping
    // the arithmetic in evaluateCurve can break this line.
    EXPECT_EQ(evaluateCurve(plant, CurveRef{table, 1.3, 0.77}, 0.37), expected);
}

TEST(CurveTest, TableWithoutPointsYieldsZero) {
    PlantBuilder b;
    int32_t table = b.AddCurveTable({});
    Plant plant = b.Build();
    EXPECT_EQ(evaluateCurve(plant, CurveRef{table, 1, 1}, 3), 0.0);
}

TEST(CurveTest, FlatPartsStayFiniteForInfiniteInputs) {
    PlantBuilder b;
    int32_t table = b.AddCurveTable({{0, 2}, {10, 4}});
    Plant plant = b.Build();
    const double inf = std::numeric_limits<double>::infinity();
    // Past the ends the end point's y must be returned directly; extending the slope would give
    // infinity.
    EXPECT_EQ(evaluateCurve(plant, CurveRef{table, 1, 1}, inf), 4.0);
    EXPECT_EQ(evaluateCurve(plant, CurveRef{table, 1, 1}, -inf), 2.0);
    // The quotient of these two finite numbers overflows to infinity, so the same flat rule has to
    // catch it.
    EXPECT_EQ(evaluateCurve(plant, CurveRef{table, 1e-320, 1}, 1e300), 4.0);
}

// --- random draws ----------------------------------------------------------------

TEST(RandomTest, GeneratorFollowsItsRecurrence) {
    Plant plant;
    plant.randomState = 1;
    // Each step multiplies the state by 214013 and adds 2531011, modulo 2^32; the draw is bits 16
    // to 30. From state 1 the first step gives 2745024, and 2745024 / 65536 is 41 in whole
    // numbers.
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int e : expected) EXPECT_EQ(NextRandom(plant), e);
    // The five steps written out as one closed form. Unsigned arithmetic wraps just as the
    // generator does.
    EXPECT_EQ(plant.randomState, 1u * 214013u * 214013u * 214013u * 214013u * 214013u +
                                     2531011u * (1u + 214013u + 214013u * 214013u +
                                                 214013u * 214013u * 214013u +
                                                 214013u * 214013u * 214013u * 214013u));
}

struct DrawCase {
    const char* name;
    double p;
    bool expected;
};

// The value compared with p runs from 0 to 1 + 1/32767, and the test is strictly less than p. So 0
// can't succeed even on the lowest draw, while a p of exactly 1 would not be certain; the last
// case sits just above the top.
const DrawCase kChanceCases[] = {
    {"ZeroNeverHappens", 0.0, false},
    {"NegativeNeverHappens", -1.0, false},
    {"TwoAlwaysHappens", 2.0, true},
    {"JustAboveTheTopAlwaysHappens", 1.0 + 1.0 / 32767 + 1e-12, true},
};

class ChanceTest : public ::testing::TestWithParam<DrawCase> {};

TEST_P(ChanceTest, HoldsForEveryState) {
    Plant plant;
    for (uint32_t seed = 0; seed < 200000; seed += 7) {
        // Multiplying by an odd constant spreads the small seeds over the whole 32-bit range
        // without making two of them equal.
        plant.randomState = seed * 2654435761u;
        ASSERT_EQ(chance(plant, GetParam().p), GetParam().expected) << "state " << plant.randomState;
    }
}

INSTANTIATE_TEST_SUITE_P(Draws, ChanceTest, ::testing::ValuesIn(kChanceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RandomTest, ChanceDrawsTwoNumbersR2WeighsMost) {
    Plant plant;
    plant.randomState = 1;  // next draws: 41, then 18467
    // The second draw over 32767 is the main part, and the first over 32767 squared fills in the
    // fine steps.
    double v = 18467 / 32767.0 + 41 / 1073676289.0;
    Plant probe = plant;
    // p equal to the value fails, and the next double above it succeeds further down, which pins
    // the comparison as strict.
    EXPECT_FALSE(chance(probe, v));
    // Exactly two draws must be used up, even when the answer is no; otherwise all later draws
    // would shift.
    EXPECT_EQ(probe.randomState, [] {
        Plant q;
        q.randomState = 1;
        NextRandom(q);
        NextRandom(q);
        return q.randomState;
    }());
    probe = plant;
    EXPECT_TRUE(chance(probe, std::nextafter(v, 2.0)));
}

TEST(RandomTest, UniformDrawsOneNumberAndKeepsDegenerateRange) {
    Plant plant;
    plant.randomState = 1;  // next draw: 41
    Plant probe = plant;
    EXPECT_EQ(uniform(probe, 3, 3), 3.0);
    probe = plant;
    // The draw of 41 is scaled by 32767, not 32768, which is what lets the upper end be reached.
    EXPECT_EQ(uniform(probe, -1, 5), -1 + (41 / 32767.0) * 6);
    Plant once = plant;
    NextRandom(once);
    // One draw per call is part of the contract, since growth from a given seed depends on how
    // many numbers are taken.
    EXPECT_EQ(probe.randomState, once.randomState);
}

TEST(RandomTest, UniformReachesBothEnds) {
    // Find states whose next draw is 0 and 32767.
    bool sawLow = false, sawHigh = false;
    Plant plant;
    for (uint32_t s = 0; s < 5000000 && !(sawLow && sawHigh); s++) {
        plant.randomState = s * 977u;
        uint32_t start = plant.randomState;
        int r = NextRandom(plant);
        // Puts the state back after the peek, so that uniform makes the very draw just seen in r.
        plant.randomState = start;
        double u = uniform(plant, 2, 4);
        if (r == 0) { EXPECT_EQ(u, 2.0); sawLow = true; }
        if (r == 32767) { EXPECT_EQ(u, 4.0); sawHigh = true; }
    }
    // Without this the test would pass even if the search met neither end.
    EXPECT_TRUE(sawLow && sawHigh);
}

}  // namespace
}  // namespace vg
