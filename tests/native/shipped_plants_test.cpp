// The plants a fresh installation starts with (<build>/plants, grown from
// the compiled species for a week with daily care): one for each species,
// young plants with leaves rather than bare pots, watered and fed, healthy,
// with their welcome box still to come and no clean shutdown recorded, so
// that the first server start sets their clock and catches nothing up.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "server/plant_file.h"
#include "simulation/advance.h"

namespace vg {
namespace {

const std::string kBuild = VG_BINARY_DIR;

// Upper-case plant file names of the species sources, as the build names them.
std::vector<std::string> SpeciesPlantNames() {
    std::vector<std::string> names;
    if (DIR* d = opendir((std::string(VG_SOURCE_DIR) + "/species").c_str())) {
        while (dirent* entry = readdir(d)) {
            std::string name = entry->d_name;
            if (name.size() <= 5 || name.substr(name.size() - 5) != ".json") continue;
            name = name.substr(0, name.size() - 5);
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return char(std::toupper(c)); });
            names.push_back(name + ".PLT");
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class ShippedPlant : public ::testing::TestWithParam<std::string> {};

TEST_P(ShippedPlant, IsAYoungWateredPlantWithItsWelcomeToCome) {
    Plant seedling, young;
    std::string reason;
    ASSERT_EQ(LoadPlantFile((kBuild + "/species/" + GetParam()).c_str(), seedling, &reason), 0) << reason;
    ASSERT_EQ(LoadPlantFile((kBuild + "/plants/" + GetParam()).c_str(), young, &reason), 0)
        << GetParam() << " is not grown in <build>/plants: " << reason;
    const uint8_t* h = HeaderBytes(young);

    const uint32_t ticksPerDay = 86400 / Get(h, PlantHeader::tickSeconds);
    EXPECT_EQ(Get(h, PlantHeader::tickCount), 7 * ticksPerDay) << "a week of plant time";
    EXPECT_GE(ElementCount(young), ElementCount(seedling) + 5) << "leaves, not a bare pot";
    EXPECT_GE(plantHealth(young), 0.9);
    EXPECT_EQ(Get(h, PlantHeader::waterLevel), Get(h, PlantHeader::idealWater)) << "watered";
    EXPECT_EQ(Get(h, PlantHeader::fertilizerLevel), Get(h, PlantHeader::idealFertilizer)) << "fed";
    const uint32_t flags = Get(h, PlantHeader::flags);
    EXPECT_FALSE(flags & WelcomeShown) << "the welcome box is still to come";
    EXPECT_FALSE(flags & CleanShutdown) << "the first start sets the clock";
    EXPECT_EQ(flags & ~(CleanShutdown | WelcomeShown),
              Get(HeaderBytes(seedling), PlantHeader::flags) & ~(CleanShutdown | WelcomeShown))
        << "the species' own flags kept";
}

INSTANTIATE_TEST_SUITE_P(Species, ShippedPlant, ::testing::ValuesIn(SpeciesPlantNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param.substr(0, info.param.size() - 4);
                         });

TEST(ShippedPlants, OneForEverySpeciesAndTheStarterPlantAmongThem) {
    const std::vector<std::string> names = SpeciesPlantNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "STARTER1.PLT"), names.end());
    EXPECT_GE(names.size(), 4u);
}

}  // namespace
}  // namespace vg
