// Hook code 40 against a real VGServer: the care state it answers is the
// one its plant file holds, while the worker runs its ticks, and the
// answer comes at once even while the worker holds the plant through a
// long catch-up.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>

#include "simulation/advance.h"
#include "simulation/care_state.h"
#include "simulation/plant_layout.h"
#include "tests/wine/server_support.h"

namespace vgtest {
namespace {

using namespace vg;

class CareQuery : public ServerFixture {
protected:
    // Code 40, and how long the answer took in milliseconds.
    bool Ask(uint32_t* answer, DWORD* ms) {
        DWORD_PTR result = 0;
        const DWORD start = GetTickCount();
        const bool answered = SendMessageTimeoutA(server.window, bench.shared->hookMessage, HookQueryCare, 0,
                                                  SMTO_ABORTIFHUNG, 10000, &result) != 0;
        *ms = GetTickCount() - start;
        *answer = uint32_t(result);
        return answered;
    }
};

struct CareCase {
    const char* name;
    double water, fertilizer, idealWater, idealFertilizer;
    uint32_t flags;
    uint32_t waterByte, fertilizerByte, careFlags;
};

class CareQueryCases : public CareQuery, public ::testing::WithParamInterface<CareCase> {};

TEST_P(CareQueryCases, AnswersWhatThePlantFileHoldsWhileTheWorkerRuns) {
    const CareCase& c = GetParam();
    PlantRecipe recipe;
    recipe.tickSeconds = 1;  // the worker runs every second
    recipe.flags = WelcomeShown | c.flags;
    Plant plant = MakePlant(recipe);
    uint8_t* h = plant.header.data();
    Set(h, PlantHeader::waterLevel, c.water);
    Set(h, PlantHeader::fertilizerLevel, c.fertilizer);
    Set(h, PlantHeader::idealWater, c.idealWater);
    Set(h, PlantHeader::idealFertilizer, c.idealFertilizer);
    Run(plant);

    // Asked again and again across several of the worker's cycles.
    DWORD slowest = 0;
    for (int i = 0; i < 3; i++) {
        ASSERT_TRUE(WaitSaved());
        for (int j = 0; j < 10; j++) {
            uint32_t answer = 0;
            DWORD ms = 0;
            ASSERT_TRUE(Ask(&answer, &ms));
            slowest = std::max(slowest, ms);
            EXPECT_EQ(answer & 0xFF, c.waterByte);
            EXPECT_EQ((answer >> 8) & 0xFF, c.fertilizerByte);
            EXPECT_EQ((answer >> 16) & 0xFF, kCareHealthUnknown) << "a root alone has no health";
            EXPECT_EQ(answer >> 24, c.careFlags);
            PumpFor(30);
        }
    }
    const Plant stored = Stored();
    EXPECT_EQ(std::lround(Get(stored.header.data(), PlantHeader::waterLevel) * 100), long(c.waterByte));
    EXPECT_EQ(std::lround(Get(stored.header.data(), PlantHeader::fertilizerLevel) * 100), long(c.fertilizerByte));
    RecordProperty("slowest_answer_ms", int(slowest));
    EXPECT_LT(slowest, 1000u) << "the answer waited for the worker";
}

INSTANTIATE_TEST_SUITE_P(
    Plants, CareQueryCases,
    ::testing::Values(CareCase{"Water64Fertilizer30", 0.64, 0.30, 0.6, 0.6, 0, 64, 30, CareHungry},
                      CareCase{"Thirsty", 0.20, 0.50, 0.6, 0.6, 0, 20, 50, CareThirsty},
                      CareCase{"WellKept", 0.55, 0.55, 0.6, 0.6, 0, 55, 55, 0},
                      // Automatic Care holds both at the ideal.
                      CareCase{"AutomaticCare", 0.10, 0.10, 0.7, 0.45, AutoCare, 70, 45, CareAutomatic}),
    [](const ::testing::TestParamInfo<CareCase>& info) { return std::string(info.param.name); });

TEST_F(CareQuery, HealthOfADrawnPlantAsTheInfoTabShowsIt) {
    PlantRecipe recipe;
    Plant plant = MakeDrawnPlant(recipe);
    const double health = plantHealth(plant);
    Run(plant);
    uint32_t answer = 0;
    DWORD ms = 0;
    ASSERT_TRUE(Ask(&answer, &ms));
    const uint32_t percent = (answer >> 16) & 0xFF;
    ASSERT_NE(percent, kCareHealthUnknown);
    // The worker may have stepped the plant since it was written.
    EXPECT_NEAR(double(percent), health * 100, 5.0);
}

// The worker holds the plant through the whole catch-up of a plant that was
// off for a long time; code 40 still answers at once, from what it knew.
TEST_F(CareQuery, AnswersAtOnceDuringALongCatchUp) {
    PlantRecipe recipe;
    recipe.tickSeconds = 1;
    recipe.flags = CleanShutdown | GrowWhileOff | WelcomeShown;
    recipe.clock = int32_t(time(nullptr)) - 40000000;
    path = folder + "\\TEST.PLT";
    ASSERT_TRUE(WritePlant(path, MakePlant(recipe)));
    MarkWriteTime(path);
    ASSERT_TRUE(server.Start(path));
    ASSERT_TRUE(server.WaitRegistered(bench));
    DWORD slowest = 0;
    int asked = 0;
    while (!SavedSinceMark(path) && asked < 200) {
        uint32_t answer = 0;
        DWORD ms = 0;
        ASSERT_TRUE(Ask(&answer, &ms));
        slowest = std::max(slowest, ms);
        asked++;
        PumpFor(5);
    }
    // A year of a bare root's ticks lasts well under a second on a fast
    // machine: a few answers inside it are enough.
    RecordProperty("answers_during_catch_up", asked);
    ASSERT_GE(asked, 5) << "the catch-up ended before it could be asked much";
    RecordProperty("slowest_answer_ms", int(slowest));
    EXPECT_LT(slowest, 1000u) << "an answer waited for the catch-up";
}

}  // namespace
}  // namespace vgtest
