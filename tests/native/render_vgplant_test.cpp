// vgplant render: its arguments, and for every compiled species the same
// draw list on every run, points inside the image and colours that are
// never black.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/plant_file.h"
#include "simulation/geometry.h"
#include "tools/species/sample_plant.h"

namespace vg {
namespace {

namespace fs = std::filesystem;

// Runs the built vgplant program as a separate process and judges it by its exit code and the
// files it writes. RunRender starts it through the shell, and Scratch supplies paths in a folder
// that ScratchCleanup removes again. One test feeds it bad command lines; the other renders a
// sample plant and the compiled species twice each, compares the two draw lists and then checks
// the numbers in the first.
const std::string kVgplant = std::string(VG_BINARY_DIR) + "/bin/vgplant";

// The shell splits the text, so callers must quote paths themselves. Output is discarded, and -1
// stands for a run that did not end with an exit code.
int RunRender(const std::string& args) {
    int status = std::system((kVgplant + " render " + args + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads bytes unchanged; a file that cannot be opened gives an empty string.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A missing folder gives an empty list, so the tests also run without compiled species.
std::vector<fs::path> CompiledSpecies() {
    std::vector<fs::path> found;
    fs::path dir = fs::path(VG_BINARY_DIR) / "species";
    if (!fs::is_directory(dir)) return found;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string ext = e.path().extension().string();
        if (ext == ".PLT" || ext == ".plt") found.push_back(e.path());
    }
    // Directory order is unspecified; sorting keeps the order of the runs the same.
    std::sort(found.begin(), found.end());
    return found;
}

// The process id keeps test processes running side by side out of each other's files.
fs::path ScratchDir() { return fs::temp_directory_path() / ("vg_render_test_" + std::to_string(::getpid())); }

fs::path Scratch(const std::string& name) {
    fs::create_directories(ScratchDir());
    return ScratchDir() / name;
}

// Removes the scratch files when a test ends.
struct ScratchCleanup {
    // Runs even when an ASSERT leaves the test early. The error_code form is used so that a failed
    // removal does not throw from a destructor.
    ~ScratchCleanup() {
        std::error_code ignored;
        fs::remove_all(ScratchDir(), ignored);
    }
};

TEST(VgplantRender, RefusesIncompleteArguments) {
    ScratchCleanup cleanup;
    struct Case {
        const char* name;
        std::string args;
    } cases[] = {
        {"nothing", ""},
        {"noScreen", "x.PLT --png out.png"},
        {"badScreen", "x.PLT --screen 1280 --png out.png"},
        {"zeroScreen", "x.PLT --screen 0x1024 --png out.png"},
        {"noOutput", "x.PLT --screen 1280x1024"},
        {"badBackground", "x.PLT --screen 1280x1024 --png out.png --background 12345G"},
        {"unknownOption", "x.PLT --screen 1280x1024 --png out.png --scale 2"},
        {"twoPlants", "x.PLT y.PLT --screen 1280x1024 --png out.png"},
    };
    for (const Case& c : cases) EXPECT_EQ(RunRender(c.args), 2) << c.name;
    // A complete command whose plant cannot be read ends with 1, apart from the 2 for bad
    // arguments.
    EXPECT_EQ(RunRender("/nonexistent/x.PLT --screen 1280x1024 --png " + Scratch("x.png").string()), 1);
}

TEST(VgplantRender, GivesTheSameDrawListOnEveryRun) {
    ScratchCleanup cleanup;
    // The sample plant with its geometry placed, and every compiled species.
    SamplePlant sample = BuildSamplePlant();
    // Has to come before the save, so that the file holds the placed geometry.
    refreshGeometry(sample.plant);
    std::vector<fs::path> plants = {Scratch("SAMPLE.PLT")};
    ASSERT_EQ(SavePlantFile(plants[0].c_str(), sample.plant), 0);
    for (const fs::path& p : CompiledSpecies()) plants.push_back(p);
    for (const fs::path& plant : plants) {
        std::string name = plant.stem().string();
        fs::path list1 = Scratch(name + "1.json"), list2 = Scratch(name + "2.json");
        fs::path png = Scratch(name + ".png");
        // Single quotes keep the shell from splitting paths with spaces.
        std::string common = "'" + plant.string() + "' --screen 1280x1024 --background 3060A0 --png '" +
                             png.string() + "' --drawlist ";
        ASSERT_EQ(RunRender(common + "'" + list1.string() + "'"), 0) << name;
        ASSERT_EQ(RunRender(common + "'" + list2.string() + "'"), 0) << name;
        std::string text = ReadAll(list1);
        // Compares the raw text, so number formatting and key order must match as well.
        EXPECT_EQ(text, ReadAll(list2)) << name;

        nlohmann::json doc = nlohmann::json::parse(text);
        ASSERT_EQ(doc["rect"].size(), 4u);
        // The rectangle is left, top, right, bottom, as the differences show.
        int width = doc["rect"][2].get<int>() - doc["rect"][0].get<int>();
        int height = doc["rect"][3].get<int>() - doc["rect"][1].get<int>();
        // Even an empty picture has its margin of one pixel on each side.
        EXPECT_GE(width, 2);
        EXPECT_GE(height, 2);
        EXPECT_GT(doc["sizeScale"].get<double>(), 0);
        EXPECT_GT(doc["pixelsPerUnit"].get<double>(), 0);
        for (const auto& p : doc["primitives"]) {
            std::string kind = p["kind"];
            size_t n = p["points"].size();
            if (kind == "line") EXPECT_EQ(n, 2u);
            else if (kind == "pixel") EXPECT_EQ(n, 1u);
            else EXPECT_EQ(kind, "polygon");
            uint32_t color = p["color"];
            // Each channel is at least 10, so no drawn colour can be mistaken for black, the value
            // of an untouched pixel.
            EXPECT_GE(color & 0xFF, 10u) << name;
            EXPECT_GE(color >> 8 & 0xFF, 10u) << name;
            EXPECT_GE(color >> 16 & 0xFF, 10u) << name;
            for (const auto& pt : p["points"]) {
                EXPECT_GE(pt[0].get<int>(), 0);
                // Points count from the image's corner, so the last valid column is width - 1.
                EXPECT_LT(pt[0].get<int>(), width) << name;
                EXPECT_GE(pt[1].get<int>(), 0);
                EXPECT_LT(pt[1].get<int>(), height) << name;
            }
        }
        EXPECT_GT(fs::file_size(png), 0u);
    }
}

}  // namespace
}  // namespace vg
