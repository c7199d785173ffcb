// The shipped species planted together: young (as compiled) and after six
// weeks of care (<build>/species/sixweeks), each drawn by vgplant render on
// the common screen sizes, stand side by side inside the screen without
// their rectangles overlapping; and each cared-for species is healthy at
// six weeks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <dirent.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "server/plant_file.h"
#include "simulation/advance.h"
#include "tests/native/vgplant_runner.h"

namespace vg {
namespace {

// Asks vgplant for the place of each compiled plant and compares every rectangle with those
// already collected for the same age and screen. The second test works on the plant files
// themselves, loading the young and the six-week plant of one name and comparing them. Both need
// the species directory and its sixweeks subdirectory filled beforehand, with the same file names
// in each.
const std::string kSpecies = std::string(VG_BINARY_DIR) + "/species";

// Gives bare names, not paths, so that one name can be looked up in both directories. A directory
// that can't be opened gives an empty list, which the callers' size checks turn into a failure.
std::vector<std::string> PlantFiles(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* entry = readdir(d)) {
            std::string name = entry->d_name;
            // The length is tested first because size() - 4 would wrap around for a shorter name
            // and substr would throw.
            if (name.size() > 4 && name.substr(name.size() - 4) == ".PLT") names.push_back(name);
        }
        closedir(d);
    }
    return names;
}

// right and bottom lie one past the last pixel: "100 x 80 pixels at (10, 20)" becomes 10, 20, 110,
// 100.
struct Rect {
    std::string name;
    long left, top, right, bottom;
};

// "W x H pixels at (L, T), ..." as vgplant render prints it.
bool RenderedRect(const std::string& path, const std::string& screen, Rect& r) {
    std::string output;
    // The process id keeps test processes running side by side from writing the same picture.
    std::string png = ::testing::TempDir() + "species_layout_" + std::to_string(getpid()) + ".png";
    if (RunVgplantWithErrors("render '" + path + "' --screen " + screen + " --png '" + png + "'", &output) != 0) return false;
    std::smatch m;
    if (!std::regex_search(output, m, std::regex(R"((\d+) x (\d+) pixels at \((-?\d+), (-?\d+)\))"))) return false;
    r.left = std::stol(m[3]), r.top = std::stol(m[4]);
    r.right = r.left + std::stol(m[1]), r.bottom = r.top + std::stol(m[2]);
    return true;
}

TEST(SpeciesLayout, ShippedSpeciesStandSideBySideYoungAndMature) {
    const std::vector<std::string> names = PlantFiles(kSpecies);
    ASSERT_GE(names.size(), 4u) << "STARTER1 and at least three more in " << kSpecies;
    struct Screen {
        const char* size;
        long width, height;
    };
    const Screen screens[] = {{"1024x768", 1024, 768}, {"1920x1080", 1920, 1080}};
    for (const char* age : {"", "/sixweeks"}) {
        for (const Screen& screen : screens) {
            SCOPED_TRACE(std::string(age[0] ? "six weeks" : "young") + " on " + screen.size);
            std::vector<Rect> rects;
            for (const std::string& name : names) {
                Rect r{name, 0, 0, 0, 0};
                ASSERT_TRUE(RenderedRect(kSpecies + age + "/" + name, screen.size, r)) << name;
                EXPECT_GE(r.left, 0) << name;
                EXPECT_GE(r.top, 0) << name;
                EXPECT_LE(r.right, screen.width) << name;
                EXPECT_LE(r.bottom, screen.height) << name;
                // Two rectangles are apart if one ends where the other starts or before, on either
                // axis, so touching edges pass: [10, 110) and [110, 200).
                for (const Rect& o : rects)
                    EXPECT_TRUE(r.right <= o.left || o.right <= r.left || r.bottom <= o.top || o.bottom <= r.top)
                        << name << " [" << r.left << ", " << r.right << ") overlaps " << o.name << " [" << o.left
                        << ", " << o.right << ")";
                rects.push_back(r);
            }
        }
    }
}

TEST(SpeciesLayout, EverySpeciesIsHealthyAfterSixWeeksOfCare) {
    const std::vector<std::string> names = PlantFiles(kSpecies + "/sixweeks");
    ASSERT_GE(names.size(), 4u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        Plant young, grown;
        ASSERT_EQ(LoadPlantFile((kSpecies + "/" + name).c_str(), young), 0);
        ASSERT_EQ(LoadPlantFile((kSpecies + "/sixweeks/" + name).c_str(), grown), 0);
        EXPECT_GT(plantHealth(grown), 0.85);
        EXPECT_GT(ElementCount(grown), ElementCount(young) + 15) << "branched out and leafed";
    }
}

}  // namespace
}  // namespace vg
