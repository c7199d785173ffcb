// vg::Sin, vg::Cos, vg::Atan and vg::Atan2 against the C library: exact
// results for the special cases, and an error below 1 ulp over a sampled
// sweep of a few million arguments. The reference is glibc's long double
// function (64-bit mantissa, so its own error is about 1/2000 of a double
// ulp); how often the results equal glibc's double functions is reported.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "simulation/plant_math.h"
#include "tests/plant_math_sweep.h"

namespace {

using vg::Atan;
using vg::Atan2;
using vg::Cos;
using vg::Sin;

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kPi = 3.141592653589793116;      // pi rounded to double
const double kHalfPi = 1.570796326794896558;  // pi/2 rounded
const double kQuarterPi = 0.7853981633974482790;

uint64_t Bits(double x) {
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

double FromBits(uint64_t b) {
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

// Same double, signed zeros told apart, any NaN equal to any NaN.
bool SameDouble(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return Bits(a) == Bits(b);
}

// (got - want) in units of the last place of want as a double.
double UlpError(double got, long double want) {
    if (std::isnan(got) || std::isnan(want)) return (std::isnan(got) && std::isnan(want)) ? 0 : 1e9;
    if (want == 0) return got == 0 ? 0 : 1e9;
    double rounded = double(want);
    int exponent = std::ilogb(rounded == 0 ? DBL_MIN : rounded);
    if (exponent < DBL_MIN_EXP - 1) exponent = DBL_MIN_EXP - 1;
    long double ulp = std::ldexp(1.0L, exponent - 52);
    return double((static_cast<long double>(got) - want) / ulp);
}

// ---------------------------------------------------------------------------
// Special cases

struct UnaryCase {
    const char* name;
    double x;
    double sin, cos, atan;
};

TEST(PlantMath, UnarySpecialCasesAreExact) {
    const double tiny = std::ldexp(1.0, -30);
    const double denormal = std::ldexp(1.0, -1070);
    const UnaryCase cases[] = {
        {"+0", 0.0, 0.0, 1.0, 0.0},
        {"-0", -0.0, -0.0, 1.0, -0.0},
        {"+inf", kInf, kNaN, kNaN, kHalfPi},
        {"-inf", -kInf, kNaN, kNaN, -kHalfPi},
        {"NaN", kNaN, kNaN, kNaN, kNaN},
        {"-NaN", -kNaN, kNaN, kNaN, kNaN},
        {"2^-30", tiny, tiny, 1.0, tiny},
        {"-2^-30", -tiny, -tiny, 1.0, -tiny},
        {"denormal", denormal, denormal, 1.0, denormal},
        {"-smallest denormal", -std::ldexp(1.0, -1074), -std::ldexp(1.0, -1074), 1.0,
         -std::ldexp(1.0, -1074)},
    };
    for (const UnaryCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(SameDouble(Sin(c.x), c.sin)) << Sin(c.x);
        EXPECT_TRUE(SameDouble(Cos(c.x), c.cos)) << Cos(c.x);
        EXPECT_TRUE(SameDouble(Atan(c.x), c.atan)) << Atan(c.x);
    }
}

struct BinaryCase {
    const char* name;
    double y, x, want;
};

TEST(PlantMath, Atan2AxesZerosInfinitiesAndNaN) {
    const BinaryCase cases[] = {
        {"+0, +0", 0.0, 0.0, 0.0},
        {"-0, +0", -0.0, 0.0, -0.0},
        {"+0, -0", 0.0, -0.0, kPi},
        {"-0, -0", -0.0, -0.0, -kPi},
        {"+0, positive", 0.0, 3.0, 0.0},
        {"-0, positive", -0.0, 3.0, -0.0},
        {"+0, negative", 0.0, -3.0, kPi},
        {"-0, negative", -0.0, -3.0, -kPi},
        {"+0, +inf", 0.0, kInf, 0.0},
        {"-0, -inf", -0.0, -kInf, -kPi},
        {"positive, +0", 2.0, 0.0, kHalfPi},
        {"positive, -0", 2.0, -0.0, kHalfPi},
        {"negative, +0", -2.0, 0.0, -kHalfPi},
        {"negative, -0", -2.0, -0.0, -kHalfPi},
        {"+inf, +inf", kInf, kInf, kQuarterPi},
        {"-inf, +inf", -kInf, kInf, -kQuarterPi},
        {"+inf, -inf", kInf, -kInf, 3.0 * kQuarterPi},
        {"-inf, -inf", -kInf, -kInf, -3.0 * kQuarterPi},
        {"positive, +inf", 5.0, kInf, 0.0},
        {"negative, +inf", -5.0, kInf, -0.0},
        {"positive, -inf", 5.0, -kInf, kPi},
        {"negative, -inf", -5.0, -kInf, -kPi},
        {"+inf, finite", kInf, -7.0, kHalfPi},
        {"-inf, finite", -kInf, 7.0, -kHalfPi},
        {"+inf, 0", kInf, 0.0, kHalfPi},
        {"NaN, 1", kNaN, 1.0, kNaN},
        {"1, NaN", 1.0, kNaN, kNaN},
        {"NaN, inf", kNaN, kInf, kNaN},
        {"0, NaN", 0.0, kNaN, kNaN},
        {"1, 1", 1.0, 1.0, kQuarterPi},
        {"-1, -1", -1.0, -1.0, -3.0 * kQuarterPi},
        {"1, -1", 1.0, -1.0, 3.0 * kQuarterPi},
        {"huge over tiny", 1e300, 1e-300, kHalfPi},
        {"huge over -tiny", 1e300, -1e-300, kHalfPi},
        {"-huge over -tiny", -1e300, -1e-300, -kHalfPi},
        {"tiny over -huge", 1e-300, -1e300, kPi},
        {"-tiny over -huge", -1e-300, -1e300, -kPi},
        {"tiny over huge", 1e-300, 1e300, 0.0},
        {"denormal over 1", std::ldexp(1.0, -1074), 1.0, std::ldexp(1.0, -1074)},
    };
    for (const BinaryCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(SameDouble(Atan2(c.y, c.x), c.want)) << Atan2(c.y, c.x);
        // glibc agrees on every one of them.
        EXPECT_TRUE(SameDouble(std::atan2(c.y, c.x), c.want)) << std::atan2(c.y, c.x);
    }
}

TEST(PlantMath, ArgumentsClosestToMultiplesOfHalfPiWithinOneUlp) {
    // The doubles whose distance to a multiple of pi/2 is smallest relative
    // to their size, and the doubles nearest small multiples of pi/2: the
    // reduction must keep the tiny remainder accurate.
    const double hard[] = {
        std::ldexp(6381956970095103.0, 797),  // the closest of all doubles
        1.5707963267948966, 3.1415926535897931, 4.7123889803846897, 6.2831853071795862,
        1.5707963267948966e5, 1647099.3291652855, 1647099.3291652853,  // the Cody-Waite limit
        std::ldexp(1.0, 66), DBL_MAX,
    };
    for (double x : hard) {
        for (double s : {x, -x}) {
            SCOPED_TRACE(s);
            EXPECT_LT(std::fabs(UlpError(Sin(s), sinl(static_cast<long double>(s)))), 1.0);
            EXPECT_LT(std::fabs(UlpError(Cos(s), cosl(static_cast<long double>(s)))), 1.0);
        }
    }
    // k * pi/2 (rounded) for every k up to 2^20, both sides of the Cody-Waite
    // limit included.
    for (int k = 1; k <= (1 << 20) + 64; k += (k < 4096 ? 1 : 61)) {
        double x = k * kHalfPi;
        for (double s : {x, std::nextafter(x, 0.0), std::nextafter(x, kInf)}) {
            ASSERT_LT(std::fabs(UlpError(Sin(s), sinl(static_cast<long double>(s)))), 1.0) << s;
            ASSERT_LT(std::fabs(UlpError(Cos(s), cosl(static_cast<long double>(s)))), 1.0) << s;
        }
    }
}

TEST(PlantMath, OddAndEvenSymmetryIsExact) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> exponent(-40.0, 40.0);
    for (int i = 0; i < 100000; i++) {
        double x = std::exp2(exponent(random));
        ASSERT_TRUE(SameDouble(Sin(-x), -Sin(x))) << x;
        ASSERT_TRUE(SameDouble(Cos(-x), Cos(x))) << x;
        ASSERT_TRUE(SameDouble(Atan(-x), -Atan(x))) << x;
        ASSERT_TRUE(SameDouble(Atan2(-x, 1.5), -Atan2(x, 1.5))) << x;
    }
}

// ---------------------------------------------------------------------------
// Sampled sweep

struct Range {
    const char* name;
    double lowExponent, highExponent;  // |x| = 2^u, u uniform in [low, high)
    int samples;
};

// Magnitudes spread evenly over their exponents, with random signs, and a
// share of plain uniform arguments where the simulation's angles lie.
template <typename Ours, typename Reference, typename Library>
void SweepUnary(const char* function, Ours ours, Reference reference, Library library) {
    const Range ranges[] = {
        {"angles of the simulation, uniform in [-2pi, 2pi]", 0, 0, 600000},
        {"tiny, 2^-60 to 2^-20", -60, -20, 100000},
        {"small, 2^-20 to 1", -20, 0, 300000},
        {"moderate, 1 to 2^21", 0, 21, 300000},
        {"large, 2^21 to 2^100", 21, 100, 100000},
        {"huge, 2^100 to 2^1024", 100, 1024, 100000},
    };
    std::mt19937_64 random(20261218);
    for (const Range& r : ranges) {
        SCOPED_TRACE(r.name);
        std::uniform_real_distribution<double> exponent(r.lowExponent, r.highExponent);
        std::uniform_real_distribution<double> angle(-2 * kPi, 2 * kPi);
        double worst = 0, worstAt = 0;
        int equalToLibrary = 0;
        for (int i = 0; i < r.samples; i++) {
            double x = r.highExponent > r.lowExponent ? std::exp2(exponent(random)) : angle(random);
            if (x > DBL_MAX || std::isinf(x)) x = DBL_MAX;
            if (random() & 1) x = -x;
            double got = ours(x);
            double error = std::fabs(UlpError(got, reference(static_cast<long double>(x))));
            if (error > worst) worst = error, worstAt = x;
            if (SameDouble(got, library(x))) equalToLibrary++;
        }
        EXPECT_LT(worst, 1.0) << function << " at " << worstAt;
        std::printf("  %s, %s: largest error %.3f ulp, equal to glibc in %.4f %% of %d\n", function,
                    r.name, worst, 100.0 * equalToLibrary / r.samples, r.samples);
    }
}

TEST(PlantMath, SinWithinOneUlpOverASweep) {
    SweepUnary("Sin", Sin, [](long double x) { return sinl(x); }, [](double x) { return std::sin(x); });
}

TEST(PlantMath, CosWithinOneUlpOverASweep) {
    SweepUnary("Cos", Cos, [](long double x) { return cosl(x); }, [](double x) { return std::cos(x); });
}

TEST(PlantMath, AtanWithinOneUlpOverASweep) {
    SweepUnary("Atan", Atan, [](long double x) { return atanl(x); }, [](double x) { return std::atan(x); });
}

TEST(PlantMath, AtanAtItsBreakpoints) {
    // Both sides of 7/16, 11/16, 19/16, 39/16 and 2^66, and of 2^-27.
    const double points[] = {7.0 / 16, 11.0 / 16, 19.0 / 16, 39.0 / 16, std::ldexp(1.0, 66),
                             std::ldexp(1.0, -27), 0.5, 1.0, 1.5};
    for (double p : points) {
        double x = p;
        for (int step = 0; step < 200; step++) x = std::nextafter(x, 0.0);
        for (int step = 0; step < 400; step++, x = std::nextafter(x, kInf)) {
            ASSERT_LT(std::fabs(UlpError(Atan(x), atanl(static_cast<long double>(x)))), 1.0) << x;
            ASSERT_LT(std::fabs(UlpError(Atan(-x), atanl(-static_cast<long double>(x)))), 1.0) << x;
        }
    }
}

TEST(PlantMath, Atan2WithinOneUlpOverASweep) {
    // Components as the geometry makes them (projections of unit vectors,
    // lengths) and over a wide exponent range, all four quadrants.
    std::mt19937_64 random(1218);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_real_distribution<double> exponent(-80.0, 80.0);
    const int kSamples = 1000000;
    double worst = 0, worstY = 0, worstX = 0;
    int equalToLibrary = 0;
    for (int i = 0; i < kSamples; i++) {
        double y, x;
        if (i % 2 == 0) {
            y = unit(random);
            x = unit(random);
        } else {
            y = std::exp2(exponent(random)) * ((random() & 1) ? 1 : -1);
            x = std::exp2(exponent(random)) * ((random() & 1) ? 1 : -1);
        }
        double got = Atan2(y, x);
        double error = std::fabs(UlpError(got, atan2l(static_cast<long double>(y), static_cast<long double>(x))));
        if (error > worst) worst = error, worstY = y, worstX = x;
        if (SameDouble(got, std::atan2(y, x))) equalToLibrary++;
    }
    EXPECT_LT(worst, 1.0) << "at (" << worstY << ", " << worstX << ")";
    std::printf("  Atan2: largest error %.3f ulp, equal to glibc in %.4f %% of %d\n", worst,
                100.0 * equalToLibrary / kSamples, kSamples);
}

TEST(PlantMath, RandomBitPatternsGiveTheLibrarysClassOfResult) {
    // Any 64 bits: NaN where glibc gives NaN, within 1 ulp elsewhere.
    std::mt19937_64 random(99);
    for (int i = 0; i < 200000; i++) {
        double x = FromBits(random());
        double y = FromBits(random());
        ASSERT_EQ(std::isnan(Sin(x)), std::isnan(std::sin(x))) << x;
        ASSERT_EQ(std::isnan(Cos(x)), std::isnan(std::cos(x))) << x;
        ASSERT_EQ(std::isnan(Atan2(y, x)), std::isnan(std::atan2(y, x))) << y << ", " << x;
        if (std::isnan(x) || std::isnan(y)) continue;
        ASSERT_LT(std::fabs(UlpError(Sin(x), sinl(static_cast<long double>(x)))), 1.0) << x;
        ASSERT_LT(std::fabs(UlpError(Cos(x), cosl(static_cast<long double>(x)))), 1.0) << x;
        ASSERT_LT(std::fabs(UlpError(Atan2(y, x), atan2l(static_cast<long double>(y), static_cast<long double>(x)))),
                  1.0)
            << y << ", " << x;
    }
}

// ---------------------------------------------------------------------------
// Same bits everywhere

TEST(PlantMath, ResultsOverAFixedArgumentSetHashAsRecorded) {
    // Recorded from this implementation; the Windows build expects it too.
    EXPECT_EQ(vg::sweep::HashOfResults(vg::sweep::kArguments), vg::sweep::kRecordedHash);
}

}  // namespace
