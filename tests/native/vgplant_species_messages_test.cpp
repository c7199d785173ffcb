// What vgplant tells a species author: compile warns about a species with
// nothing to draw (and still writes it), check names a species source given
// in place of a plant file, and the example species compiles to a plant
// that draws.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/native/vgplant_runner.h"

namespace vg {
namespace {


// Compiles species sources with the real vgplant and feeds the resulting plants to check and
// render, judging exit statuses and message texts. Temp puts the process id into each path, so
// test processes running side by side don't touch each other's files. The render test reads its
// numbers out of the printed line, so it depends on that line's wording.
std::string Temp(const std::string& name) { return ::testing::TempDir() + "species_messages_" + std::to_string(getpid()) + "_" + name; }

TEST(VgplantSpeciesMessages, CompileWarnsOnlyWhenNothingIsDrawn) {
    struct Case {
        const char* name;
        std::string source;
        bool warns;
    };
    // An empty source selects the example species. The second entry has elements, but one names no
    // kind and the other's kind uses an empty profile, so counting elements would not be enough to
    // decide on the warning.
    const Case cases[] = {
        {"empty", "{}", true},
        {"hiddenOnly",
         R"({"profiles": {"p": {}}, "kinds": {"k": {"profile": "p"}},
             "elements": [{}, {"kind": "k", "sizeX": 1, "sizeY": 1, "sizeZ": 1}]})",
         true},
        {"example", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string source = std::string(VG_SOURCE_DIR) + "/species/examples/minimal.json";
        if (!c.source.empty()) {
            source = Temp(std::string(c.name) + ".json");
            // The temporary stream closes at the end of this statement, so the file is complete
            // before vgplant opens it.
            std::ofstream(source) << c.source;
        }
        std::string plant = Temp(std::string(c.name) + ".PLT"), output;
        // Removes any leftover, so the check below can only pass on a plant written by this
        // compile.
        std::remove(plant.c_str());
        EXPECT_EQ(RunVgplantWithErrors("compile '" + source + "' -o '" + plant + "'", &output), 0) << output;
        EXPECT_EQ(output.find("nothing to draw") != std::string::npos, c.warns) << output;
        EXPECT_EQ(RunVgplantWithErrors("check '" + plant + "'", &output), 0) << output;
    }
}

TEST(VgplantSpeciesMessages, ExampleSpeciesDrawsAVisiblePlant) {
    std::string plant = Temp("example.PLT"), output;
    ASSERT_EQ(RunVgplantWithErrors("compile '" + std::string(VG_SOURCE_DIR) + "/species/examples/minimal.json' -o '" + plant + "'",
                  &output),
              0);
    ASSERT_EQ(RunVgplantWithErrors("render '" + plant + "' --screen 1024x768 --png '" + Temp("example.png") + "'", &output), 0);
    // Fields marked with * are parsed but neither stored nor counted, so a full match gives 3, not
    // 6.
    int width = 0, height = 0, calls = 0;
    ASSERT_EQ(std::sscanf(output.c_str(), "%d x %d pixels at (%*d, %*d), sizeScale %*g, %d drawing calls", &width,
                          &height, &calls),
              3)
        << output;
    EXPECT_GT(width, 40);
    EXPECT_GT(height, 40);
    EXPECT_GE(calls, 2) << "the pot and the stem";
}

TEST(VgplantSpeciesMessages, CheckNamesASpeciesSource) {
    const std::string sources[] = {
        std::string(VG_SOURCE_DIR) + "/species/examples/minimal.json",  // opens with a comment
        std::string(VG_SOURCE_DIR) + "/species/fern.json",
    };
    for (const std::string& source : sources) {
        SCOPED_TRACE(source);
        std::string output;
        EXPECT_EQ(RunVgplantWithErrors("check '" + source + "'", &output), 1);
        EXPECT_NE(output.find("a species source, not a plant file"), std::string::npos) << output;
        // The source must be recognised as such, with no complaint about a plant file's field
        // added.
        EXPECT_EQ(output.find("blockSize"), std::string::npos) << output;
    }
}

}  // namespace
}  // namespace vg
