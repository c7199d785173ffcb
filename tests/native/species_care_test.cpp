// Care and harm for every shipped species, through the simulation itself:
// the Automatic Care System keeps a plant healthy and growing, while a pot
// kept soaked or over-fertilized stunts it and costs it parts.
#include <gtest/gtest.h>

#include <dirent.h>

#include <string>
#include <vector>

#include "server/plant_file.h"
#include "simulation/advance.h"

namespace vg {
namespace {

const std::string kSpecies = std::string(VG_BINARY_DIR) + "/species";

std::vector<std::string> ShippedPlants() {
    std::vector<std::string> paths;
    if (DIR* d = opendir(kSpecies.c_str())) {
        while (dirent* entry = readdir(d)) {
            std::string name = entry->d_name;
            if (name.size() > 4 && name.substr(name.size() - 4) == ".PLT") paths.push_back(kSpecies + "/" + name);
        }
        closedir(d);
    }
    return paths;
}

struct Outcome {
    double health;
    uint32_t elements;
};

// Three weeks under the Automatic Care System, with its ideal water and
// fertilizer levels replaced where given (a negative value keeps the
// species' own).
Outcome ThreeWeeksOfAutoCare(const std::string& path, double water, double fertilizer) {
    Plant plant;
    EXPECT_EQ(LoadPlantFile(path.c_str(), plant), 0);
    plant.randomState = 9;
    uint8_t* h = HeaderBytes(plant);
    Set(h, PlantHeader::flags, Get(h, PlantHeader::flags) | AutoCare);
    if (water >= 0) Set(h, PlantHeader::idealWater, water);
    if (fertilizer >= 0) Set(h, PlantHeader::idealFertilizer, fertilizer);
    advancePlant(plant, 21 * 1440);
    return {plantHealth(plant), ElementCount(plant)};
}

TEST(SpeciesCare, AutoCareKeepsEverySpeciesHealthyAndTooMuchHarmsIt) {
    const std::vector<std::string> plants = ShippedPlants();
    ASSERT_GE(plants.size(), 4u);
    for (const std::string& path : plants) {
        SCOPED_TRACE(path);
        Outcome cared = ThreeWeeksOfAutoCare(path, -1, -1);
        EXPECT_GT(cared.health, 0.9);
        EXPECT_GT(cared.elements, 15u) << "grown";
        struct Harm {
            const char* what;
            double water, fertilizer;
        };
        const Harm harms[] = {{"soaked", 1.0, -1}, {"over-fertilized", -1, 1.0}, {"both", 1.0, 1.0}};
        for (const Harm& harm : harms) {
            SCOPED_TRACE(harm.what);
            Outcome o = ThreeWeeksOfAutoCare(path, harm.water, harm.fertilizer);
            EXPECT_LT(o.health, cared.health - 0.05);
            EXPECT_LT(o.elements, cared.elements * 2 / 3) << "stunted, parts lost";
        }
    }
}

}  // namespace
}  // namespace vg
