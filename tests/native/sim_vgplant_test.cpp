// vgplant grow and info, run as the real program on a plant file written
// from the test seedling.
#include <gtest/gtest.h>
#include <unistd.h>

#include "server/plant_file.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "simulation/advance.h"
#include "tests/native/sim_species.h"
#include "tests/native/vgplant_runner.h"

namespace vg {
namespace {


// The process id keeps test runs at the same time apart. Within one process the tests share the
// folder, so each needs its own names, such as in.plt and in2.plt.
std::string TempPath(const std::string& name) { return ::testing::TempDir() + "sim_vgplant_" + std::to_string(getpid()) + "_" + name; }

// The plant as the saver writes it: header block, then elementCount records.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The stream closes when the function returns, so the bytes are on file before vgplant is
    // started.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    // A file that cannot be opened gives an empty vector, not an error. Tests that compare two
    // outputs must therefore also make sure that there is one.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The seedling grown for a while, so the grow below starts mid-life.
Plant YoungPlant() {
    Plant plant = simtest::BuildSeedling();
    // A fixed state makes each call return the same plant, so tests can build it anew instead of
    // sharing it.
    plant.randomState = 7;
    advancePlant(plant, 2000);
    return plant;
}

TEST(VgplantGrowTest, SameInputAndSeedGiveIdenticalBytes) {
    std::string in = TempPath("in.plt"), a = TempPath("a.plt"), b = TempPath("b.plt"), c = TempPath("c.plt");
    WriteFile(in, PlantFileBytes(YoungPlant()));
    ASSERT_EQ(RunVgplant("grow '" + in + "' --ticks 1500 --seed 4242 -o '" + a + "'"), 0);
    // The same options in another order, so this also shows that their order does not matter.
    ASSERT_EQ(RunVgplant("grow '" + in + "' --seed 4242 -o '" + b + "' --ticks 1500"), 0);
    ASSERT_EQ(RunVgplant("grow '" + in + "' --ticks 1500 --seed 4243 -o '" + c + "'"), 0);
    std::vector<uint8_t> first = ReadFile(a);
    // Without this, two missing outputs would compare as equal.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, ReadFile(b));
    EXPECT_NE(first, ReadFile(c));
    EXPECT_NE(first, ReadFile(in));
}

TEST(VgplantGrowTest, MatchesOneAdvanceWithTheRawSeedAsState) {
    std::string in = TempPath("in2.plt"), out = TempPath("out2.plt");
    Plant plant = YoungPlant();
    WriteFile(in, PlantFileBytes(plant));
    ASSERT_EQ(RunVgplant("grow '" + in + "' --ticks 900 --seed 0x9e3779b9 -o '" + out + "'"), 0);

    // As loaded: the array holds exactly elementCount records, the
    // geometry mark is unset.
    Plant expected;
    expected.header = plant.header;
    // After growing, the array may have room for more elements than the plant has. It is cut to
    // the used records, and the capacity in the header is set to match. The cast to size_t comes
    // before the product, so that is not worked out in 32 bits.
    expected.elements = std::vector<uint8_t>(plant.elements.begin(),
                                             plant.elements.begin() + size_t(ElementCount(plant)) * ElementSize(plant));
    Set(expected.header.data(), PlantHeader::elementCapacity, ElementCount(plant));
    // The seed goes in unmixed. It is above 2^31 and given to the program in hex, so the case also
    // covers the top bit and that notation.
    expected.randomState = 0x9e3779b9u;
    // The expected plant is advanced in UTC whatever the zone of the machine. tzset() makes the C
    // library take up the new value, which then stays for the rest of the process.
    setenv("TZ", "UTC0", 1);
    tzset();
    advancePlant(expected, 900);
    EXPECT_EQ(ReadFile(out), PlantFileBytes(expected));
}

// The shipped species, compiled by vgplant and grown for a week twice.
class VgplantSpeciesTest : public ::testing::TestWithParam<const char*> {};

TEST_P(VgplantSpeciesTest, GrowsDeterministicallyIntoAValidPlant) {
    std::string name = GetParam();
    std::string source = std::string(VG_SOURCE_DIR) + "/species/" + name + ".json";
    std::string plt = TempPath(name + ".plt"), a = TempPath(name + "_a.plt"), b = TempPath(name + "_b.plt");
    ASSERT_EQ(RunVgplant("compile '" + source + "' -o '" + plt + "'"), 0);
    // With ticks of one minute, 7 * 24 * 60 = 10080 ticks are a week.
    ASSERT_EQ(RunVgplant("grow '" + plt + "' --ticks 10080 --seed 1 -o '" + a + "'"), 0);
    ASSERT_EQ(RunVgplant("grow '" + plt + "' --ticks 10080 --seed 1 -o '" + b + "'"), 0);
    EXPECT_EQ(ReadFile(a), ReadFile(b));
    EXPECT_NE(ReadFile(a), ReadFile(plt));
    // Checking one output is enough, as the other was compared with it byte for byte.
    EXPECT_EQ(RunVgplant("check '" + a + "'"), 0);
}

INSTANTIATE_TEST_SUITE_P(Vgplant, VgplantSpeciesTest, ::testing::Values("fern", "anthurium"),
                         [](const auto& info) { return std::string(info.param); });

struct BadArgsCase {
    const char* name;
    const char* args;
};

// IN and OUT are plain words, not files: the arguments are to be refused before any file matters.
// 4294967296 is 2^32, the first seed that no longer fits.
const BadArgsCase kBadArgs[] = {
    {"MissingTicks", "grow IN --seed 1 -o OUT"},
    {"MissingSeed", "grow IN --ticks 1 -o OUT"},
    {"MissingOutput", "grow IN --ticks 1 --seed 1"},
    {"NegativeSeed", "grow IN --ticks 1 --seed -1 -o OUT"},
    {"SeedAbove32Bits", "grow IN --ticks 1 --seed 4294967296 -o OUT"},
    {"TicksNotANumber", "grow IN --ticks ten --seed 1 -o OUT"},
    {"InfoWithoutFile", "info"},
};

class VgplantArgsTest : public ::testing::TestWithParam<BadArgsCase> {};

// Exit code 2 stands for wrong usage, unlike the 1 expected below for an input file that is
// missing.
TEST_P(VgplantArgsTest, RejectsWithUsage) { EXPECT_EQ(RunVgplant(GetParam().args), 2); }

INSTANTIATE_TEST_SUITE_P(Vgplant, VgplantArgsTest, ::testing::ValuesIn(kBadArgs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VgplantGrowTest, MissingInputFailsWithoutWriting) {
    std::string out = TempPath("never.plt");
    // A file left by an earlier run with the same process id would make the last check fail.
    std::remove(out.c_str());
    EXPECT_EQ(RunVgplant("grow '" + TempPath("missing.plt") + "' --ticks 1 --seed 1 -o '" + out + "'"), 1);
    EXPECT_TRUE(ReadFile(out).empty());
}

TEST(VgplantInfoTest, PrintsNameCountsAgeHealthAndLevelsAsTheInfoTab) {
    std::string path = TempPath("info.plt");
    Plant plant = YoungPlant();  // 2000 ticks of 60 s: 33 hours
    // The levels are set after growing, since further ticks could change them. 0.426 shows that
    // the output is rounded to two places, 0.43.
    Set(HeaderBytes(plant), PlantHeader::waterLevel, 0.426);
    Set(HeaderBytes(plant), PlantHeader::fertilizerLevel, 0.25);
    WriteFile(path, PlantFileBytes(plant));
    std::string output;
    ASSERT_EQ(RunVgplant("info '" + path + "'", &output), 0);
    char health[32];
    // The percent is cut by the int cast, as in the Info tab. The text has no form for a dead
    // plant, so the young plant must be alive here.
    std::snprintf(health, sizeof health, "%d %%", int(plantHealth(plant) * 100));
    char ideal[32];
    std::snprintf(ideal, sizeof ideal, "%.2f", Get(HeaderBytes(plant), PlantHeader::idealWater));
    // The whole output is compared, so the order of the lines counts too. The age is 2000 * 60 /
    // 3600 = 33.3 hours, which is 1 day and 9 hours.
    EXPECT_EQ(output, "name: Test Seedling\n"
                      "elements: " + std::to_string(ElementCount(plant)) + "\n"
                      "ticks: 2000\n"
                      "age: 1 day, 9 hours\n"
                      "health: " + health + "\n"
                      "water: 0.43\n"
                      "fertilizer: 0.25\n"
                      "ideal water: " + ideal + "\n");
}

}  // namespace
}  // namespace vg
