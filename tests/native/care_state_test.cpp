// The care state a server answers for hook code 40: the word's bytes, the
// thirst rule, what the control panel makes of a word, and the fields
// copied out of a real plant.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "simulation/advance.h"
#include "simulation/care_state.h"
#include "tests/native/sim_species.h"

namespace vg {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// With both ideals at 0.6 a level counts as low under 0.36 (60 % of the ideal), so 0.35 sets a
// need flag and 0.37 does not.
CareReading Reading(double water, double fertilizer, double health, uint32_t flags = 0) {
    CareReading r;
    r.water = water;
    r.fertilizer = fertilizer;
    r.health = health;
    r.idealWater = 0.6;
    r.idealFertilizer = 0.6;
    r.flags = flags;
    return r;
}

// One reading and the four bytes expected of its word, listed from the lowest byte to the highest.
struct EncodeCase {
    const char* name;
    CareReading reading;
    uint32_t water, fertilizer, health, flags;
};

class CareEncodeTest : public ::testing::TestWithParam<EncodeCase> {};

// The bytes are compared one by one, so a failure names the field that is off. The top byte is
// compared whole, which means a flag that was not expected fails the case too.
TEST_P(CareEncodeTest, EachByteAsTold) {
    const EncodeCase& c = GetParam();
    const uint32_t word = EncodeCareState(c.reading);
    EXPECT_EQ(word & 0xFF, c.water);
    EXPECT_EQ((word >> 8) & 0xFF, c.fertilizer);
    EXPECT_EQ((word >> 16) & 0xFF, c.health);
    EXPECT_EQ(word >> 24, c.flags);
}

// Levels round but health truncates: 0.645 gives 65, while 0.879 gives 87. The need flags follow
// the level itself and not its byte, since NaN levels encode as 0 yet set no flag, whereas a real
// 0.0 sets both. GrowWhileOff has no bit in the word, so only CareAutomatic is expected beside it.
// The last argument turns each row's name into its test name, so the names must be unique and hold
// only characters that GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(
    Words, CareEncodeTest,
    ::testing::Values(
        EncodeCase{"WaterAndFertilizerInPercent", Reading(0.64, 0.30, 0.9), 64, 30, 90, CareHungry},
        EncodeCase{"LevelsRoundToTheNearest", Reading(0.645, 0.994, 0.5), 65, 99, 50, 0},
        EncodeCase{"LevelsKeepWithinAHundred", Reading(1.7, -0.2, 1.0), 100, 0, 100, CareHungry},
        EncodeCase{"NaNLevelsAreEmpty", Reading(kNaN, kNaN, 0.8), 0, 0, 80, 0},
        EncodeCase{"HealthTruncatesAsTheInfoTab", Reading(0.6, 0.6, 0.879), 60, 60, 87, 0},
        EncodeCase{"HealthAboveOneIsAHundred", Reading(0.6, 0.6, 1.4), 60, 60, 100, 0},
        EncodeCase{"UnknownHealthIs255", Reading(0.6, 0.6, -1), 60, 60, 255, 0},
        EncodeCase{"NaNHealthIsUnknown", Reading(0.6, 0.6, kNaN), 60, 60, 255, 0},
        EncodeCase{"ZeroHealthIsDead", Reading(0.6, 0.6, 0), 60, 60, 0, CareDead},
        EncodeCase{"AutomaticCare", Reading(0.6, 0.6, 0.9, AutoCare | GrowWhileOff), 60, 60, 90,
                   CareAutomatic},
        EncodeCase{"ThirstyBelowSixtyPercentOfTheIdeal", Reading(0.35, 0.6, 0.9), 35, 60, 90,
                   CareThirsty},
        EncodeCase{"NotThirstyAboveIt", Reading(0.37, 0.37, 0.9), 37, 37, 90, 0},
        EncodeCase{"EverythingAtOnce", Reading(0.0, 0.0, 0, AutoCare), 0, 0, 0,
                   CareDead | CareAutomatic | CareThirsty | CareHungry}),
    [](const ::testing::TestParamInfo<EncodeCase>& info) { return std::string(info.param.name); });

// Each ideal is tried with a level on either side of 60 % of it: 0.35 * 0.6 = 0.21 lies between
// 0.20 and 0.22. NaN on either side must answer false, so a damaged value raises no need.
TEST(CareRuleTest, TheSpeciesIdealSetsTheLevel) {
    struct Case {
        double level, ideal;
        bool below;
    };
    const Case cases[] = {
        {0.20, 0.35, true},  {0.22, 0.35, false},  // aloe: ideal 35 %, care under 21 %
        {0.35, 0.60, true},  {0.40, 0.60, false},  // spider plant: ideal 60 %, under 36 %
        {0.00, 0.00, false}, {0.00, -1.0, false},  // no ideal: never
        {0.10, kNaN, false}, {kNaN, 0.60, false},
    };
    for (const Case& c : cases) EXPECT_EQ(BelowCareLevel(c.level, c.ideal), c.below) << c.level << " " << c.ideal;
}

// Water 0.30 and fertilizer 0.25 both lie under 0.36, so both needs are expected. Automatic care
// does not clear them in the word; it is NeededCare that passes over them.
TEST(CareDecodeTest, GivesBackWhatWasEncoded) {
    const CareState s = DecodeCareState(EncodeCareState(Reading(0.30, 0.25, 0.42, AutoCare)));
    EXPECT_EQ(s.water, 30);
    EXPECT_EQ(s.fertilizer, 25);
    EXPECT_EQ(s.health, 42);
    EXPECT_TRUE(s.automatic);
    EXPECT_TRUE(s.thirsty);
    EXPECT_TRUE(s.hungry);
    EXPECT_FALSE(s.dead);
    // Unknown health travels as byte 255 and must come back as -1, not as 255 percent.
    EXPECT_EQ(DecodeCareState(EncodeCareState(Reading(0.6, 0.6, -1))).health, -1);
    // An old server answers 0 for a code it does not know: nothing to tell.
    const CareState old = DecodeCareState(0);
    // Health 0 with the dead flag clear is not a dead plant, so death has to be read from the flag
    // and not from the health byte.
    EXPECT_EQ(old.health, 0);
    EXPECT_FALSE(old.dead || old.thirsty || old.hungry || old.automatic);
}

// When several needs hold, water comes before fertilizer and fertilizer before health. Health
// counts as a need below 70 percent: 0.69 does, 0.70 does not, and unknown health does not either.
TEST(CareNeedTest, OneNeedInTheOrderTold) {
    struct Case {
        CareReading reading;
        CareNeed need;
    };
    const Case cases[] = {
        {Reading(0.30, 0.30, 0.5), CareNeed::Water},
        {Reading(0.60, 0.30, 0.5), CareNeed::Fertilizer},
        {Reading(0.60, 0.60, 0.69), CareNeed::Health},
        {Reading(0.60, 0.60, 0.70), CareNeed::None},
        {Reading(0.60, 0.60, -1), CareNeed::None},
        {Reading(0.10, 0.10, 0.2, AutoCare), CareNeed::None},  // Automatic Care looks after it
        {Reading(0.10, 0.10, 0), CareNeed::None},              // too late
    };
    // Each reading goes through the encoded word, so the need must follow from the word's bytes
    // and flags alone, without the ideals.
    for (const Case& c : cases)
        EXPECT_EQ(int(NeededCare(DecodeCareState(EncodeCareState(c.reading)))), int(c.need))
            << c.reading.water << " " << c.reading.fertilizer << " " << c.reading.health;
}

TEST(CareFieldsTest, CopiedFromThePlant) {
    Plant plant = simtest::BuildSeedling();
    // The fields are written through this pointer and read back from the plant below, so it must
    // point at the plant's own header bytes.
    uint8_t* h = HeaderBytes(plant);
    Set(h, PlantHeader::waterLevel, 0.64);
    Set(h, PlantHeader::fertilizerLevel, 0.30);
    Set(h, PlantHeader::idealWater, 0.5);
    Set(h, PlantHeader::idealFertilizer, 0.55);
    const CareReading r = ReadCareFields(plant);
    // Exact comparison of doubles is right here, because the fields are copied and not computed.
    EXPECT_EQ(r.water, 0.64);
    EXPECT_EQ(r.fertilizer, 0.30);
    EXPECT_EQ(r.idealWater, 0.5);
    EXPECT_EQ(r.idealFertilizer, 0.55);
    EXPECT_EQ(r.flags, Get(h, PlantHeader::flags));
    EXPECT_EQ(r.health, plantHealth(plant));
    const uint32_t word = EncodeCareState(r);
    EXPECT_EQ(word & 0xFF, 64u);
    EXPECT_EQ((word >> 8) & 0xFF, 30u);
    // Fertilizer 0.30 is under 0.55 * 0.6 = 0.33, so the plant is hungry; water 0.64 is well over
    // 0.5 * 0.6 = 0.30. The test sets neither flags nor health, so it relies on the seedling being
    // alive with automatic care on.
    EXPECT_EQ(word >> 24, CareAutomatic | CareHungry);
}

}  // namespace
}  // namespace vg
