// Face colours: ramp lookup and blending, colour slots, mix weights, the
// three-way mix through HSL, and the facing and lighting of faces.
#include <gtest/gtest.h>

#include <cmath>

#include "render/face_colors.h"
#include "tests/native/render_fixture.h"

namespace vg {
namespace {

using test::Entry;
using test::RenderPlant;
using test::Rgb;

struct RampCase {
    const char* name;
    std::vector<uint32_t> entries;
    double index;
    uint32_t expected;  // weight, blue, green, red as a little-endian word
};

class RampColor : public ::testing::TestWithParam<RampCase> {};

TEST_P(RampColor, BlendsEachByteBetweenNeighbours) {
    const RampCase& c = GetParam();
    RenderPlant fx;
    int32_t ramp = fx.Ramp(c.entries, fx.Constant(c.index));
    Plant plant = fx.Build();
    RampBytes b = rampColor(plant, ramp, 0.7);
    uint32_t got = uint32_t(b.weight) | uint32_t(b.blue) << 8 | uint32_t(b.green) << 16 |
                   uint32_t(b.red) << 24;
    EXPECT_EQ(got, c.expected) << std::hex << got;
}

const std::vector<uint32_t> kFour = {Entry(0, 1, 2, 3), Entry(10, 20, 30, 40),
                                     Entry(40, 200, 100, 10), Entry(80, 100, 201, 50)};

INSTANTIATE_TEST_SUITE_P(
    Cases, RampColor,
    ::testing::Values(
        // 0.75 x entry 2 + 0.25 x entry 3, each byte truncated.
        RampCase{"QuarterPastEntryTwo", kFour, 2.25, Entry(50, 175, 125, 20)},
        RampCase{"LastIndexUnblended", kFour, 3.0, Entry(80, 100, 201, 50)},
        RampCase{"InsideLastIndexUnblended", kFour, 3.75, Entry(80, 100, 201, 50)},
        RampCase{"WholeIndexIsThatEntry", kFour, 1.0, Entry(10, 20, 30, 40)},
        RampCase{"SingleEntryBelowOne", {Entry(7, 9, 8, 6)}, 0.99, Entry(7, 9, 8, 6)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RampColor, SlotEntriesTakeAllFourBytesOfTheSlot) {
    struct Case {
        uint8_t slotByte;
        Field<uint32_t> slot;
    } cases[] = {{128, PlantHeader::potColor}, {129, PlantHeader::saucerColor}};
    for (const Case& c : cases) {
        RenderPlant fx;
        Set(fx.Header(), PlantHeader::potColor, Entry(60, 11, 22, 33));
        Set(fx.Header(), PlantHeader::saucerColor, Entry(5, 44, 55, 66));
        int32_t ramp = fx.Ramp({Entry(c.slotByte, 250, 250, 250)}, fx.Constant(0));
        Plant plant = fx.Build();
        RampBytes b = rampColor(plant, ramp, 0);
        uint32_t slot = Get(plant.header.data(), c.slot);
        EXPECT_EQ(b.weight, uint8_t(slot)) << int(c.slotByte);
        EXPECT_EQ(b.blue, uint8_t(slot >> 8));
        EXPECT_EQ(b.green, uint8_t(slot >> 16));
        EXPECT_EQ(b.red, uint8_t(slot >> 24));
    }
}

TEST(RampColor, BlendingReadsSlotsOnBothSides) {
    RenderPlant fx;
    Set(fx.Header(), PlantHeader::potColor, Entry(100, 200, 0, 0));
    int32_t ramp = fx.Ramp({Entry(0, 0, 0, 0), Entry(128, 0, 0, 0)}, fx.Constant(0.5));
    Plant plant = fx.Build();
    RampBytes b = rampColor(plant, ramp, 0);
    EXPECT_EQ(b.weight, 50);
    EXPECT_EQ(b.red, 100);
}

TEST(MixWeights, BilinearOverTheGridAndTruncated) {
    struct Case {
        const char* name;
        double u, w;
        int32_t p1, p2;
    } cases[] = {
        {"corner00", 0, 0, 10, 1},
        {"halfAlongU", 0.5, 0, 20, 2},        // (10 + 30) / 2, (1 + 3) / 2
        {"halfAlongW", 0, 0.5, 35, 3},        // (10 + 60) / 2, (1 + 5) / 2
        {"middle", 0.5, 0.5, 47, 4},          // (10 + 30 + 60 + 90) / 4 = 47.5
        {"quarterTruncates", 0.25, 0, 15, 1}, // 15, 1.5
    };
    RenderPlant fx;
    int32_t model = fx.Model(0, {10 << 8 | 1, 30 << 8 | 3, 60 << 8 | 5, 90 << 8 | 7});
    Plant plant = fx.Build();
    for (const Case& c : cases) {
        MixWeights p = GridMixWeights(TableAt(plant, model), c.u, c.w);
        EXPECT_EQ(p.p1, c.p1) << c.name;
        EXPECT_EQ(p.p2, c.p2) << c.name;
    }
}

struct MixCase {
    const char* name;
    uint32_t first;  // ColorEntry of the first ramp (its weight byte is a floor)
    int32_t p1, p2;
    double shift;
    uint32_t expected;
};

class MixColors : public ::testing::TestWithParam<MixCase> {};

TEST_P(MixColors, WeighsThreeRampsAndShiftsLightness) {
    const MixCase& c = GetParam();
    RenderPlant fx;
    int32_t r1 = fx.Ramp(c.first);
    int32_t r2 = fx.Ramp(Entry(0, 100, 100, 100));
    int32_t r3 = fx.Ramp(Entry(0, 0, 0, 0));
    Plant plant = fx.Build();
    uint32_t got = mixColors(plant, 0, r1, c.p1, r2, c.p2, r3, c.shift);
    EXPECT_EQ(got, c.expected) << std::hex << got;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MixColors,
    ::testing::Values(
        // w1 = max(30, 50) = 50, w2 = 50 * 50 / 100 = 25, w3 = 25.
        MixCase{"FloorFiftyGivesFiftyQuarterQuarter", Entry(50, 200, 200, 200), 30, 50, 0, Rgb(125, 125, 125)},
        MixCase{"FullFirstWeightIgnoresTheOthers", Entry(0, 200, 200, 200), 100, 50, 0, Rgb(200, 200, 200)},
        MixCase{"BlackComesOutAtTheFloorOfTen", Entry(0, 0, 0, 0), 100, 0, 0, Rgb(10, 10, 10)},
        MixCase{"LightnessLiftedToOneIsWhite", Entry(0, 255, 0, 0), 100, 0, 0.5, Rgb(255, 255, 255)},
        MixCase{"GreyLiftedPastOneIsWhite", Entry(0, 200, 200, 200), 100, 0, 0.5, Rgb(255, 255, 255)},
        // At lightness 1, m2 = 1 + S - S need not be exactly 1: as written
        // this colour keeps 254 in its red channel.
        MixCase{"LiftedToOneAsTheFormulasGiveIt", Entry(0, 200, 40, 90), 100, 0, 0.9, Rgb(254, 255, 255)},
        MixCase{"LightnessBelowZeroIsTheFloor", Entry(0, 200, 40, 90), 100, 0, -2, Rgb(10, 10, 10)},
        // A primary lifted by a quarter: L 0.5 -> 0.75.
        MixCase{"RedLiftedByAQuarter", Entry(0, 255, 0, 0), 100, 0, 0.25, Rgb(255, 127, 127)},
        MixCase{"RedDarkenedByAQuarter", Entry(0, 255, 0, 0), 100, 0, -0.25, Rgb(127, 10, 10)},
        // (125, 45, 70) from 50/25/25 of (200, 40, 90), (100, 100, 100) and
        // black; the round trip through HSL loses a little of the green.
        MixCase{"HueKeptThroughTheRoundTrip", Entry(0, 200, 40, 90), 50, 50, 0, Rgb(125, 44, 70)},
        MixCase{"YellowAsTheFormulasGiveIt", Entry(0, 255, 255, 0), 100, 0, 0, Rgb(254, 255, 10)},
        // A grid weight of 2^24 - 1: w2 = -42781898, and 100 * w2 does not fit
        // 32 bits. Taken exactly, the sum is far below 0: the floor.
        MixCase{"GridWeightsFarAbove100AreTakenExactly", Entry(0, 100, 100, 100), 16777215, 255, 0,
                Rgb(10, 10, 10)}),
    [](const auto& info) { return std::string(info.param.name); });

// Whatever the weights and the shift, every channel lies within 10 ... 255:
// none is 0 (transparent) and none wraps past 255 to another colour.
struct BoundedCase {
    const char* name;
    uint32_t first, second;
    int32_t p1, p2;
    double shift;
};

class MixChannels : public ::testing::TestWithParam<BoundedCase> {};

TEST_P(MixChannels, StayWithin10To255) {
    const BoundedCase& c = GetParam();
    RenderPlant fx;
    int32_t r1 = fx.Ramp(c.first);
    int32_t r2 = fx.Ramp(c.second);
    int32_t r3 = fx.Ramp(Entry(0, 0, 0, 0));
    Plant plant = fx.Build();
    uint32_t got = mixColors(plant, 0, r1, c.p1, r2, c.p2, r3, c.shift);
    EXPECT_EQ(got >> 24, 0u) << std::hex << got;
    for (uint32_t channel : {got & 0xFF, got >> 8 & 0xFF, got >> 16 & 0xFF}) {
        EXPECT_GE(channel, 10u) << std::hex << got;
        EXPECT_LE(channel, 255u) << std::hex << got;
    }
}

const double kNotANumber = std::nan("");

INSTANTIATE_TEST_SUITE_P(
    Cases, MixChannels,
    ::testing::Values(
        // 2 x red: lightness 1 with saturation 2 / 0 gives no number at all.
        BoundedCase{"FirstWeight200OfRed", Entry(0, 255, 0, 0), Entry(0, 0, 0, 0), 200, 0, 0},
        // 150 % of the first and -50 % of black: channels past 255.
        BoundedCase{"FirstWeight150OfOrange", Entry(0, 255, 120, 0), Entry(0, 0, 0, 0), 150, 0, -0.1},
        BoundedCase{"FirstWeight101", Entry(0, 250, 40, 90), Entry(0, 10, 200, 10), 101, 0, 0},
        // A slot's weight byte can be up to 255.
        BoundedCase{"WeightByte255", Entry(255, 200, 100, 50), Entry(0, 0, 0, 0), 0, 0, 0},
        BoundedCase{"SecondWeight255", Entry(0, 200, 100, 50), Entry(0, 255, 255, 0), 0, 255, 0.2},
        BoundedCase{"GridWeightsAtTheirLargest", Entry(0, 255, 0, 255), Entry(0, 0, 255, 0), 16777215, 255, 0},
        BoundedCase{"ShiftNaN", Entry(0, 200, 40, 90), Entry(0, 10, 10, 10), 100, 0, kNotANumber},
        BoundedCase{"ShiftNaNOnGrey", Entry(0, 100, 100, 100), Entry(0, 10, 10, 10), 100, 0, kNotANumber},
        BoundedCase{"ShiftInfinite", Entry(0, 200, 40, 90), Entry(0, 10, 10, 10), 100, 0, HUGE_VAL},
        BoundedCase{"ShiftMinusInfinite", Entry(0, 200, 40, 90), Entry(0, 10, 10, 10), 100, 0, -HUGE_VAL},
        BoundedCase{"WeightsAbove100AndShiftNaN", Entry(0, 255, 0, 0), Entry(0, 0, 0, 0), 300, 0, kNotANumber}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Hsl, StandardConversions) {
    struct Case {
        double r, g, b;
        double h, s, l;
    } cases[] = {
        {255, 0, 0, 0, 1, 0.5},
        {0, 255, 0, 1.0 / 3, 1, 0.5},
        {0, 0, 255, 2.0 / 3, 1, 0.5},
        {255, 0, 255, 5.0 / 6, 1, 0.5},  // negative hue wrapped
        {51, 51, 51, 0, 0, 0.2},
    };
    for (const Case& c : cases) {
        Hsl hsl = RgbToHsl(c.r, c.g, c.b);
        EXPECT_NEAR(hsl.h, c.h, 1e-12);
        EXPECT_NEAR(hsl.s, c.s, 1e-12);
        EXPECT_NEAR(hsl.l, c.l, 1e-12);
        double r, g, b;
        HslToRgb(hsl, r, g, b);
        EXPECT_NEAR(r * 255, c.r, 1e-9);
        EXPECT_NEAR(g * 255, c.g, 1e-9);
        EXPECT_NEAR(b * 255, c.b, 1e-9);
    }
}

// faceColors over a colour set whose ramps are all different primaries:
// fill 0/1 red/green, edge 6/7 blue/yellow-ish, the rest unused (p1 100).
struct FacingFixture {
    RenderPlant fx;
    int32_t model, set;
    uint32_t element;
    Plant plant;

    explicit FacingFixture(double shadeSlope) {
        int32_t red = fx.Ramp(Entry(0, 255, 0, 0)), green = fx.Ramp(Entry(0, 0, 255, 0));
        int32_t blue = fx.Ramp(Entry(0, 0, 0, 255)), grey = fx.Ramp(Entry(0, 100, 100, 100));
        int32_t magenta = fx.Ramp(Entry(0, 255, 0, 255));
        set = fx.ColorSetOf({red, green, grey, grey, grey, grey, blue, magenta, grey, grey, grey, grey},
                            fx.Constant(0), fx.Constant(0));
        model = fx.Model(0);
        Set(fx.b.Table(model), DrawingModel::shadeByLight, fx.Curve({{-1, -shadeSlope}, {1, shadeSlope}}));
        int32_t kind = fx.Kind(model);
        element = fx.Element(kind, Vec3{0, 0, 0});
        // Faces: a triangle and a dot, both on the colour set.
        int32_t face = fx.b.Allocate(MeshFace::Size(3) + MeshFace::Size(1), 4);
        Set(fx.b.Table(face), MeshFace::colorSet, set);
        Set(fx.b.Table(face), MeshFace::cornerCount, 3u);
        Set(fx.b.Table(face) + MeshFace::Size(3), MeshFace::colorSet, set);
        Set(fx.b.Table(face) + MeshFace::Size(3), MeshFace::cornerCount, 1u);
        triangle = face;
        dot = face + int32_t(MeshFace::Size(3));
        plant = fx.Build();
    }
    FaceColors Colors(int32_t face, const std::vector<Vec3>& corners, FaceFacing& facing) {
        return faceColors(plant, ElementAt(plant, element), TableAt(plant, model), TableAt(plant, face),
                          corners.data(), 0, facing);
    }
    int32_t triangle, dot;
};

const std::vector<Vec3> kFront = {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // normal +x
const std::vector<Vec3> kBack = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}};   // normal -x

TEST(FaceColors, FrontAndBackFacesUseTheirRamps) {
    FacingFixture f(0);
    FaceFacing facing;
    FaceColors front = f.Colors(f.triangle, kFront, facing);
    EXPECT_EQ(front.fill, Rgb(255, 10, 10));
    EXPECT_EQ(front.edge, Rgb(10, 10, 255));
    FaceColors back = f.Colors(f.triangle, kBack, facing);
    EXPECT_EQ(back.fill, Rgb(10, 255, 10));  // ramp 1
    EXPECT_EQ(back.edge, Rgb(255, 10, 254)); // ramp 7
}

TEST(FaceColors, BackFacesTakeTheNegatedLightTerm) {
    // Light along +x, shade = 0.25 * (light . N): the front face (N = +x) and
    // the back face (N = -x, term negated) are both lifted by 0.25.
    FacingFixture f(0.25);
    FaceFacing facing;
    EXPECT_EQ(f.Colors(f.triangle, kFront, facing).fill, Rgb(255, 127, 127));
    EXPECT_EQ(f.Colors(f.triangle, kBack, facing).fill, Rgb(127, 255, 127));
}

TEST(FaceColors, DotsCarryTheFacingOfTheLastTriangle) {
    FacingFixture f(0.25);
    FaceFacing facing;
    std::vector<Vec3> one = {{0, 0, 0}};
    // Before any face of three corners: front-facing, no light term.
    EXPECT_EQ(f.Colors(f.dot, one, facing).fill, Rgb(255, 10, 10));
    f.Colors(f.triangle, kBack, facing);
    EXPECT_FALSE(facing.front);
    EXPECT_EQ(f.Colors(f.dot, one, facing).fill, Rgb(10, 255, 10));
    EXPECT_EQ(f.Colors(f.dot, one, facing).edge, Rgb(255, 10, 254));
}

TEST(FaceColors, DegenerateTriangleIsShadedLikeADot) {
    FacingFixture f(0.25);
    FaceFacing facing;
    f.Colors(f.triangle, kBack, facing);
    std::vector<Vec3> flat = {{0, 0, 0}, {0, 1, 1}, {0, 2, 2}};
    FaceColors c = f.Colors(f.triangle, flat, facing);
    EXPECT_FALSE(facing.front);
    EXPECT_EQ(c.fill, Rgb(10, 255, 10));
}

}  // namespace
}  // namespace vg
