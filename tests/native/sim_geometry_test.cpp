// Element geometry: sizes, attachment, reference frame, twist and droop,
// and the tick-keyed refresh.
#include <gtest/gtest.h>

#include <cmath>

#include "simulation/geometry.h"
#include "tests/native/sim_species.h"

namespace vg {
namespace {

using namespace simtest;

const double kPi = 3.14159265358979323846;

// Root, a parent P (1) and the element under test E (2). P's frame is
// turned: its z axis is world y, its y axis world -z.
struct GeometryPlant {
    int32_t kind, profile;
    PlantBuilder b;

    // Builds a chain of root 0, P at 1 and E at 2. P's place, sizes and axes are written by hand
    // with unequal numbers, so mixing up two axes or sizes shows in the results.
    GeometryPlant() {
        SetNeutralHeader(b);
        profile = AddNeutralProfile(b);
        kind = AddKind(b, profile, 0, 0);
        AddRoot(b, kind);
        uint32_t p = AddGrowing(b, 0, kind);
        uint8_t* e = b.Element(p);
        Set(e, ElementRecord::position, Vec3{1, 2, 3});
        Set(e, ElementRecord::sizeX, 0.5);
        Set(e, ElementRecord::sizeY, 0.25);
        Set(e, ElementRecord::sizeZ, 2.0);
        Set(e, ElementRecord::axisX, Vec3{1, 0, 0});
        // Together with x along world x and z along world y this makes a right-handed frame: y
        // cross z is (1, 0, 0).
        Set(e, ElementRecord::axisY, Vec3{0, 0, -1});
        Set(e, ElementRecord::axisZ, Vec3{0, 1, 0});
        AddGrowing(b, 1, kind);
    }
    uint8_t* Profile() { return b.Table(profile); }
    // Places E alone. placeElement is not called for P, so its handwritten values stay as they are
    // and E is worked out from them.
    Plant PlaceE() {
        Plant plant = b.Build();
        placeElement(plant, 2);
        return plant;
    }
};

// The default tolerance allows for rounding in rotations and square roots; tests that need exact
// bits compare the components directly.
void ExpectNear(Vec3 got, Vec3 want, double tol = 1e-12) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

struct AttachCase {
    const char* name;
    // Measured in the parent's own sizes along its axes, not in world units: z = 1 is the parent's
    // tip whatever its length.
    Vec3 attachOffset;
    Vec3 position;
};

// For the last case, P's base (1, 2, 3) moves 1 * 0.5 along world x, 1 * 0.25 along world -z and
// 0.5 * 2 along world y, which gives (1.5, 3, 2.75).
const AttachCase kAttachCases[] = {
    {"TipOfParent", {0, 0, 1}, {1, 4, 3}},
    {"BaseOfParent", {0, 0, 0}, {1, 2, 3}},
    {"InUnitsOfEachSize", {1, 1, 0.5}, {1.5, 3, 2.75}},
};

class AttachTest : public ::testing::TestWithParam<AttachCase> {};

TEST_P(AttachTest, PositionIsParentFrameImageOfScaledOffset) {
    GeometryPlant g;
    Set(g.b.Element(2), ElementRecord::attachOffset, GetParam().attachOffset);
    Plant plant = g.PlaceE();
    ExpectNear(Get(ElementAt(plant, 2), ElementRecord::position), GetParam().position);
}

INSTANTIATE_TEST_SUITE_P(Geometry, AttachTest, ::testing::ValuesIn(kAttachCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GeometryTest, SizesAreStageCurveTimesWaterFactorTimesScale) {
    GeometryPlant g;
    SetConstant(g.b, g.kind, ElementKind::sizeXByStage, 2);
    SetConstant(g.b, g.kind, ElementKind::sizeYByStage, 3);
    SetConstant(g.b, g.kind, ElementKind::sizeZByStage, 4);
    SetConstant(g.b, g.profile, KindProfile::sizeByWater, 0.5);
    Set(g.b.Element(2), ElementRecord::crossScale, 0.8);
    Set(g.b.Element(2), ElementRecord::lengthScale, 1.5);
    Plant plant = g.PlaceE();
    const uint8_t* e = ElementAt(plant, 2);
    // crossScale acts on the two cross sizes and lengthScale on the length, while the water factor
    // acts on all three. The products follow the order of the calculation, because the comparison
    // is exact.
    EXPECT_EQ(Get(e, ElementRecord::sizeX), 2 * 0.5 * 0.8);
    EXPECT_EQ(Get(e, ElementRecord::sizeY), 3 * 0.5 * 0.8);
    EXPECT_EQ(Get(e, ElementRecord::sizeZ), 4 * 1.5 * 0.5);
}

TEST(GeometryTest, DryElementShrinksToNothingAndItsChildrenSitAtItsBase) {
    GeometryPlant g;
    SetConstant(g.b, g.profile, KindProfile::sizeByWater, 0);
    uint32_t c = AddGrowing(g.b, 2, g.kind);
    Plant plant = g.PlaceE();
    // The parent has to be placed first: the child's position is taken from the position and sizes
    // stored in its parent. With those sizes at 0 the attachment offset vanishes and the child
    // lands on the parent's base.
    placeElement(plant, c);
    const uint8_t* e = ElementAt(plant, 2);
    EXPECT_EQ(Get(e, ElementRecord::sizeX), 0.0);
    EXPECT_EQ(Get(e, ElementRecord::sizeY), 0.0);
    EXPECT_EQ(Get(e, ElementRecord::sizeZ), 0.0);
    ExpectNear(Get(ElementAt(plant, c), ElementRecord::position), Get(e, ElementRecord::position));
}

TEST(GeometryTest, FrameFollowsTheReferenceElement) {
    GeometryPlant g;
    // Makes P the reference, so E's local vectors are read along P's axes and not the world's.
    Set(g.b.Element(2), ElementRecord::frameRef, 1);
    Plant plant = g.PlaceE();
    const uint8_t* e = ElementAt(plant, 2);
    // localDirection (0,0,1) and localNormal (0,1,0) in P's frame.
    ExpectNear(Get(e, ElementRecord::axisZ), Vec3{0, 1, 0});
    // The local normal is P's y axis, which points along world -z.
    ExpectNear(Get(e, ElementRecord::axisY), Vec3{0, 0, -1});
    // The x axis is not given by the element; it completes the frame as y cross z.
    ExpectNear(Get(e, ElementRecord::axisX), Vec3{1, 0, 0});
}

// A frame without a plane (normal along the direction, or a zero normal)
// has no axes to give: the element keeps the axes it had, all of them
// numbers, so the saved plant still loads.
TEST(GeometryTest, DegenerateFrameKeepsTheAxesItHad) {
    // Each case leaves direction and normal without a plane between them, so their cross product
    // is zero and dividing by its length would give numbers that are not finite. The first normal
    // has length 2 to show that being parallel is what counts, not being equal.
    const struct {
        const char* name;
        Vec3 normal, direction;
    } cases[] = {
        {"NormalAlongTheDirection", {0, 0, 2}, {0, 0, 1}},
        {"ZeroNormal", {0, 0, 0}, {0, 0, 1}},
        {"ZeroDirection", {0, 1, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        GeometryPlant g;
        uint8_t* e = g.b.Element(2);
        Set(e, ElementRecord::frameRef, 1);
        Set(e, ElementRecord::localNormal, c.normal);
        Set(e, ElementRecord::localDirection, c.direction);
        // The old axes are the world axes in rotated order. They differ from P's frame and from
        // the world's, so the checks can tell kept axes from freshly computed ones.
        Set(e, ElementRecord::axisX, Vec3{0, 1, 0});
        Set(e, ElementRecord::axisY, Vec3{0, 0, 1});
        Set(e, ElementRecord::axisZ, Vec3{1, 0, 0});
        Plant plant = g.PlaceE();
        const uint8_t* placed = ElementAt(plant, 2);
        EXPECT_EQ(Get(placed, ElementRecord::axisX).y, 1.0) << c.name;
        EXPECT_EQ(Get(placed, ElementRecord::axisY).z, 1.0) << c.name;
        EXPECT_EQ(Get(placed, ElementRecord::axisZ).x, 1.0) << c.name;
        // The checks above look at one component of each axis; this one makes sure that no other
        // component has become NaN or infinite.
        for (Field<Vec3> f : {ElementRecord::axisX, ElementRecord::axisY, ElementRecord::axisZ}) {
            Vec3 v = Get(placed, f);
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << c.name;
        }
    }
}

// Droop: a sideways element (world y) with its normal up.
struct DroopCase {
    const char* name;
    // The constant the droop curve yields, used as a factor on the element's angle from straight
    // down.
    double dr;
    Vec3 direction, normal;
};

// The sideways element is 90 degrees from straight down. A factor of 0.5 leaves 45 degrees, so it
// points halfway down; 1.5 makes 135 degrees, which is 45 above the horizontal. The normal turns
// by the same amount, so it stays at a right angle to the direction.
const DroopCase kDroopCases[] = {
    {"OneLeavesTheFrame", 1, {0, 1, 0}, {0, 0, 1}},
    {"ZeroHangsStraightDown", 0, {0, 0, -1}, {0, 1, 0}},
    {"HalfHangsHalfway", 0.5, {0, std::sqrt(0.5), -std::sqrt(0.5)}, {0, std::sqrt(0.5), std::sqrt(0.5)}},
    {"AboveOneLifts", 1.5, {0, std::sqrt(0.5), std::sqrt(0.5)}, {0, -std::sqrt(0.5), std::sqrt(0.5)}},
};

class DroopTest : public ::testing::TestWithParam<DroopCase> {};

TEST_P(DroopTest, ScalesTheAngleFromStraightDown) {
    GeometryPlant g;
    SetConstant(g.b, g.profile, KindProfile::droopByWater, GetParam().dr);
    // No frame reference is set in this test, and the local vectors here come out as world
    // vectors.
    Set(g.b.Element(2), ElementRecord::localDirection, Vec3{0, 1, 0});
    Set(g.b.Element(2), ElementRecord::localNormal, Vec3{0, 0, 1});
    Plant plant = g.PlaceE();
    const uint8_t* e = ElementAt(plant, 2);
    ExpectNear(Get(e, ElementRecord::axisZ), GetParam().direction);
    ExpectNear(Get(e, ElementRecord::axisY), GetParam().normal);
}

INSTANTIATE_TEST_SUITE_P(Geometry, DroopTest, ::testing::ValuesIn(kDroopCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GeometryTest, DroopOfOneLeavesTheReferenceFrameBitForBit) {
    GeometryPlant g;
    // A slanted direction of unit length, as 0.09 + 0.16 + 0.75 = 1, whose components would show
    // the rounding of a needless turn. The normal below is at right angles to it: 0.24 - 0.24 = 0.
    Vec3 d{0.3, 0.4, std::sqrt(1 - 0.25)};
    Set(g.b.Element(2), ElementRecord::localDirection, d);
    Set(g.b.Element(2), ElementRecord::localNormal, Vec3{0.8, -0.6, 0});
    Plant plant = g.PlaceE();
    Vec3 got = Get(ElementAt(plant, 2), ElementRecord::axisZ);
    Vec3 want = d;
    // The expected value goes through the same Normalize as the element's direction, so what
    // remains to be compared is whether the droop step changed a bit.
    Normalize(want);
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.z, want.z);
}

// Twist about the axis reference's z axis (|twistAxes| 2: F1 = z, F2 = x),
// for an element pointing along world x with its normal along world y.
struct TwistCase {
    const char* name;
    // The mode says how the curve's value acts on the azimuth, the angle around F1 measured from
    // F2: 1 adds it, 2 multiplies by it and 3 sets it. The sign of axes is dropped before use.
    int32_t mode, axes;
    double tw;
    Vec3 direction, normal;
};

// The element lies along F2, so its azimuth is 0; adding and setting a quarter turn therefore
// agree, and multiplying changes nothing. An exact 0 skips the step, while 1e-300 still goes
// through it and must not upset the result. With axes 0 the turn is about x, so the direction
// stays and only the normal moves, from y to z.
const TwistCase kTwistCases[] = {
    {"AddQuarterTurn", 1, 2, kPi / 2, {0, 1, 0}, {-1, 0, 0}},
    {"AddWithNegativeAxesUsesAbsoluteValue", 1, -2, kPi / 2, {0, 1, 0}, {-1, 0, 0}},
    {"SetAzimuth", 3, 2, kPi / 2, {0, 1, 0}, {-1, 0, 0}},
    {"SetAzimuthToNearZero", 3, 2, 1e-300, {1, 0, 0}, {0, 1, 0}},
    {"ZeroAngleSkipsTwist", 1, 2, 0, {1, 0, 0}, {0, 1, 0}},
    {"AxesAboveFiveSkipTwist", 1, 6, kPi / 2, {1, 0, 0}, {0, 1, 0}},
    {"ModeWithoutRuleKeepsAzimuth", 7, 2, kPi / 2, {1, 0, 0}, {0, 1, 0}},
    {"MinusTwoReversesF2AndKeepsAzimuth", -2, 2, kPi / 2, {1, 0, 0}, {0, 1, 0}},
    {"MultiplyScalesAzimuth", 2, 2, 3, {1, 0, 0}, {0, 1, 0}},  // azimuth 0 stays 0
    {"QuarterTurnAboutX", 1, 0, kPi / 2, {1, 0, 0}, {0, 0, 1}},
};

class TwistTest : public ::testing::TestWithParam<TwistCase> {};

TEST_P(TwistTest, TurnsDirectionAndNormalTogether) {
    const TwistCase& c = GetParam();
    GeometryPlant g;
    Set(g.Profile(), KindProfile::twistMode, c.mode);
    Set(g.Profile(), KindProfile::twistAxes, c.axes);
    // A constant curve, so the twist does not depend on the stage E happens to have.
    SetConstant(g.b, g.profile, KindProfile::twistByStage, c.tw);
    Set(g.b.Element(2), ElementRecord::localDirection, Vec3{1, 0, 0});
    Set(g.b.Element(2), ElementRecord::localNormal, Vec3{0, 1, 0});
    Plant plant = g.PlaceE();
    const uint8_t* e = ElementAt(plant, 2);
    // Direction and normal are both checked, because turning one without the other would skew the
    // frame.
    ExpectNear(Get(e, ElementRecord::axisZ), c.direction);
    ExpectNear(Get(e, ElementRecord::axisY), c.normal);
}

INSTANTIATE_TEST_SUITE_P(Geometry, TwistTest, ::testing::ValuesIn(kTwistCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GeometryTest, SetTwistGivesTheSameAzimuthFromAnyStart) {
    // The azimuths start on both sides of the target 0.7, so the turn is sometimes forward and
    // sometimes back: from 2.0 it is -1.3, from 0.1 it is 0.6.
    for (double start : {0.1, 2.0, -1.0, 3.0}) {
        GeometryPlant g;
        Set(g.Profile(), KindProfile::twistMode, 3);
        Set(g.Profile(), KindProfile::twistAxes, 2);
        SetConstant(g.b, g.profile, KindProfile::twistByStage, 0.7);
        double s = std::sin(0.6), c = std::cos(0.6);  // 0.6 rad above the horizontal plane
        Set(g.b.Element(2), ElementRecord::localDirection, Vec3{c * std::cos(start), c * std::sin(start), s});
        // Horizontal and at right angles to the direction for any start, so after the turn it must
        // be the same vector built from 0.7.
        Set(g.b.Element(2), ElementRecord::localNormal, Vec3{-std::sin(start), std::cos(start), 0});
        Plant plant = g.PlaceE();
        // Only the azimuth is set; the height s above the horizontal plane must come through
        // unchanged.
        ExpectNear(Get(ElementAt(plant, 2), ElementRecord::axisZ),
                   Vec3{c * std::cos(0.7), c * std::sin(0.7), s});
        ExpectNear(Get(ElementAt(plant, 2), ElementRecord::axisY), Vec3{-std::sin(0.7), std::cos(0.7), 0});
    }
}

TEST(GeometryTest, RefreshPlacesOncePerTick) {
    GeometryPlant g;
    // The length equals the stage on this curve, so sizeZ tells which stage the last placing saw.
    SetCurve(g.b, g.kind, ElementKind::sizeZByStage, {{0, 0}, {10, 10}});
    Set(g.b.Element(2), ElementRecord::stage, 1.0);
    Plant plant = g.b.Build();
    uint8_t* e = ElementAt(plant, 2);

    refreshGeometry(plant);  // first refresh: the mark is unset, tick 0 counts
    EXPECT_EQ(Get(e, ElementRecord::sizeZ), 1.0);

    // Changing the element does not ask for a new placing by itself; the refresh looks at the tick
    // count alone.
    Set(e, ElementRecord::stage, 2.0);
    refreshGeometry(plant);
    EXPECT_EQ(Get(e, ElementRecord::sizeZ), 1.0) << "same tick: nothing placed";

    // Raising the count by hand is enough, without any advance, to make the next refresh place
    // everything again.
    Set(HeaderBytes(plant), PlantHeader::tickCount, 1u);
    refreshGeometry(plant);
    EXPECT_EQ(Get(e, ElementRecord::sizeZ), 2.0);
    EXPECT_TRUE(plant.geometryPlaced);
    // The refresh records the tick it placed for, and this is what the next call compares with the
    // header.
    EXPECT_EQ(plant.geometryTick, 1u);
}

}  // namespace
}  // namespace vg
