// vgplant timelapse, run as the real program on a shipped species: the
// frames and their labels, the same picture for the same seed, and
// neglect ruining the plant's health; and the life of every shipped
// species, with care and with neglect, drawn into the test artifacts
// (build/test-artifacts/timelapse) for people to look at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/native/vgplant_runner.h"

namespace vg {
namespace {

// Runs vgplant timelapse with different arguments and judges it by its exit code, the frame lines
// it prints and the PNG it writes. The printed lines are parsed into labels, health and neglect
// flags, and the picture's size is read from its first bytes, so both can be held against what the
// arguments asked for. The tests share no state, but they need the species files built beforehand.
const std::string kStarter = std::string(VG_BINARY_DIR) + "/species/STARTER1.PLT";

std::string TempPath(const std::string& name) { return ::testing::TempDir() + "timelapse_" + std::to_string(getpid()) + "_" + name; }

// A file that can't be opened gives an empty vector, so callers have to rule that out before they
// compare contents.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct FrameLine {
    std::string label;  // "1d 06h 97%"
    int health;         // percent, 0 for "Dead"
    bool neglected;
};

// Lines that don't fit the whole pattern are skipped, so a change in the printed format shows up
// as a wrong frame count. "frame 5: 1d 06h 97% elements 40 water 0.52 neglected" gives the label
// "1d 06h 97%", health 97 and neglected true.
std::vector<FrameLine> FrameLines(const std::string& output) {
    std::vector<FrameLine> lines;
    std::istringstream in(output);
    std::string line;
    const std::regex frame(R"(^frame \d+: (\d+d \d\dh (\d+%|Dead)) elements \d+ water [0-9.]+( neglected)?$)");
    std::smatch m;
    while (std::getline(in, line)) {
        if (!std::regex_match(line, m, frame)) continue;
        // stoi stops at the percent sign, so "97%" reads as 97; "Dead" has no digits and would
        // make it throw.
        int health = m[2] == "Dead" ? 0 : std::stoi(m[2]);
        // The matches point into line, so their text is copied out before the next getline
        // overwrites it.
        lines.push_back({m[1], health, m[3].matched});
    }
    return lines;
}

// The PNG's size from its IHDR chunk.
bool PngSize(const std::vector<uint8_t>& png, uint32_t& width, uint32_t& height) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Width and height end at byte 24: 8 bytes of signature, 4 of chunk length, 4 of chunk type,
    // then 4 for each of the two.
    if (png.size() < 24 || !std::equal(kSignature, kSignature + 8, png.begin())) return false;
    // PNG stores numbers with the high byte first: 00 00 04 00 is 1024. The casts keep a high byte
    // of 0x80 or more from being shifted into the sign of an int.
    auto be32 = [&](size_t at) {
        return uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 | png[at + 3];
    };
    width = be32(16), height = be32(20);
    return true;
}

TEST(VgplantTimelapseTest, FramesEveryHoursUpToTheDaysWithTheirLabels) {
    struct Case {
        const char* args;
        std::vector<std::string> ages;
    };
    // The first frame is at hour 0 and a last part interval gives none, so the count is the whole
    // intervals plus one: 24 / 6 gives 4 + 1 = 5, and 12 / 5 gives 2 + 1 = 3.
    const Case cases[] = {
        {"--days 1 --every 6", {"0d 00h", "0d 06h", "0d 12h", "0d 18h", "1d 00h"}},
        {"--days 0.5 --every 5", {"0d 00h", "0d 05h", "0d 10h"}},
        {"--days 0 --every 24", {"0d 00h"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::string png = TempPath("labels.png"), output;
        // Removes a picture left by the case before, so the size read below can only come from
        // this run.
        std::remove(png.c_str());
        ASSERT_EQ(RunVgplant("timelapse '" + kStarter + "' " + c.args + " --png '" + png + "'", &output), 0);
        std::vector<FrameLine> lines = FrameLines(output);
        ASSERT_EQ(lines.size(), c.ages.size()) << output;
        for (size_t k = 0; k < lines.size(); k++) {
            // Compares just the age at the start of the label, as the health after it may vary.
            EXPECT_EQ(lines[k].label.substr(0, c.ages[k].size()), c.ages[k]);
            EXPECT_GT(lines[k].health, 50) << "a cared-for young plant is healthy";
            EXPECT_FALSE(lines[k].neglected);
        }
        uint32_t width = 0, height = 0;
        ASSERT_TRUE(PngSize(ReadFile(png), width, height));
        EXPECT_GT(width, 0u);
        EXPECT_GT(height, 0u);
        EXPECT_NE(output.find(std::to_string(c.ages.size()) + " frames, " + std::to_string(width) + " x " +
                              std::to_string(height) + " pixels"),
                  std::string::npos)
            << output;
    }
}

TEST(VgplantTimelapseTest, SameSeedGivesTheSamePicture) {
    std::string a = TempPath("a.png"), b = TempPath("b.png"), c = TempPath("c.png");
    const std::string args = "timelapse '" + kStarter + "' --days 3 --every 24 --png ";
    ASSERT_EQ(RunVgplant(args + "'" + a + "' --seed 5"), 0);
    ASSERT_EQ(RunVgplant(args + "'" + b + "' --seed 5"), 0);
    ASSERT_EQ(RunVgplant(args + "'" + c + "' --seed 6"), 0);
    std::vector<uint8_t> first = ReadFile(a);
    // Two missing files would both read as empty and compare equal.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, ReadFile(b));
    EXPECT_NE(first, ReadFile(c));
}

TEST(VgplantTimelapseTest, NeglectMakesHealthFallUntilThePlantDies) {
    std::string png = TempPath("neglect.png"), output;
    ASSERT_EQ(RunVgplant("timelapse '" + kStarter + "' --days 24 --every 24 --neglect-from 4 --png '" + png + "'",
                         &output),
              0);
    std::vector<FrameLine> lines = FrameLines(output);
    // One frame a day from day 0 to day 24, so the index into lines is the day.
    ASSERT_EQ(lines.size(), 25u) << output;
    // The frame at day 4 itself still counts as cared for; the flag first appears at day 5.
    for (size_t day = 0; day <= 4; day++) {
        EXPECT_FALSE(lines[day].neglected) << day;
        EXPECT_GT(lines[day].health, 80) << lines[day].label;
    }
    for (size_t day = 5; day < lines.size(); day++) EXPECT_TRUE(lines[day].neglected) << day;
    EXPECT_EQ(lines.back().health, 0) << lines.back().label << " after 20 days without water";
}

TEST(VgplantTimelapseTest, BadArgumentsAreRefused) {
    // Each row breaks one rule. The sixth asks for 100 * 24 / 0.05 + 1 = 48001 frames.
    const char* cases[] = {
        "--days 1 --every 6",                           // no --png
        "--days 1 --png x.png",                         // no --every
        "--every 0 --days 1 --png x.png",               // no time between frames
        "--days -1 --every 6 --png x.png",              // negative days
        "--days 1 --every 6 --png x.png --seed 1.5",    // not a whole seed
        "--days 100 --every 0.05 --png x.png",          // too many frames
        "--days 1 --every 6 --png x.png --screen 9x9",  // screen too small
        "--days nan --every 6 --png x.png",
    };
    for (const char* args : cases) {
        SCOPED_TRACE(args);
        EXPECT_EQ(RunVgplant("timelapse '" + kStarter + "' " + args), 2);
    }
    // Well-formed arguments with a plant file that doesn't exist give exit code 1, which keeps
    // this apart from the 2 for bad arguments.
    EXPECT_EQ(RunVgplant("timelapse '" + TempPath("missing.plt") + "' --days 1 --every 6 --png '" +
                         TempPath("m.png") + "'"),
              1);
}

// The extension is cut off because the name also starts the names of the pictures.
std::vector<std::string> ShippedSpecies() {
    std::vector<std::string> names;
    if (DIR* d = opendir((std::string(VG_BINARY_DIR) + "/species").c_str())) {
        while (dirent* entry = readdir(d)) {
            std::string name = entry->d_name;
            if (name.size() > 4 && name.substr(name.size() - 4) == ".PLT") names.push_back(name.substr(0, name.size() - 4));
        }
        closedir(d);
    }
    return names;
}

TEST(VgplantTimelapseTest, EveryShippedSpeciesThrivesWithCareAndFailsWithout) {
    const std::string artifacts = std::string(VG_BINARY_DIR) + "/../test-artifacts";
    // mkdir makes one level at a time, so the parent comes first. On a later run both calls fail
    // because the directories exist, and the test carries on.
    mkdir(artifacts.c_str(), 0777);
    mkdir((artifacts + "/timelapse").c_str(), 0777);
    const std::vector<std::string> names = ShippedSpecies();
    ASSERT_GE(names.size(), 4u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string plant = "'" + std::string(VG_BINARY_DIR) + "/species/" + name + ".PLT'";
        const std::string png = artifacts + "/timelapse/" + name;
        std::string output;
        ASSERT_EQ(RunVgplant("timelapse " + plant + " --days 60 --every 96 --png '" + png + "-care.png'", &output), 0);
        std::vector<FrameLine> care = FrameLines(output);
        // 60 days are 1440 hours, and 1440 / 96 = 15 intervals give 16 frames.
        ASSERT_EQ(care.size(), 16u);
        for (const FrameLine& f : care) EXPECT_GT(f.health, 85) << f.label;

        ASSERT_EQ(RunVgplant("timelapse " + plant + " --days 30 --every 24 --neglect-from 20 --png '" + png +
                                 "-neglect.png'",
                             &output),
                  0);
        std::vector<FrameLine> neglect = FrameLines(output);
        ASSERT_EQ(neglect.size(), 31u);
        EXPECT_GT(neglect[20].health, 85) << neglect[20].label;
        // Health must drop by more than 20 points: from 90 at day 20, day 30 has to show 69 or
        // less.
        EXPECT_LT(neglect[30].health, neglect[20].health - 20) << neglect[30].label << " after ten dry days";
    }
}

}  // namespace
}  // namespace vg
