// vgplant's command line, run as the real program: help for the tool and
// each command, mistakes that end with a message and a non-zero status
// (never an abort), decimal numbers, directories and over-long paths.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "server/plant_file.h"
#include "tests/native/sim_species.h"

namespace vg {
namespace {

// Runs the built vgplant through the shell and checks its exit status, its output text and, in one
// test, the plant files it writes. The fixture fills a scratch folder with a valid plant, a
// directory named like a plant and a cut-off JSON source; the table cases name these through
// placeholders that Expand turns into paths. RunVgplant sends the output of each run to the same
// two files in that folder, so runs within a process must follow one another.
const std::string kVgplant = std::string(VG_BINARY_DIR) + "/bin/vgplant";
// One folder per test process: ctest runs the cases side by side.
const std::string kFolder = ::testing::TempDir() + "vgplant_cli_" + std::to_string(getpid());

struct Outcome {
    bool exited = false;  // false: ended by a signal (an abort)
    int status = -1;
    std::string out, err;
};

// A file that can't be opened reads as an empty string, just like an empty file.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The shell parses args as it stands, so callers quote their paths. Both texts are read into the
// Outcome before returning, because the next run overwrites the two files.
Outcome RunVgplant(const std::string& args) {
    const std::string out = kFolder + "/stdout", err = kFolder + "/stderr";
    std::string command = "'" + kVgplant + "' " + args + " >'" + out + "' 2>'" + err + "'";
    int raw = std::system(command.c_str());
    Outcome o;
    // The shell reports a child ended by a signal as 128 + the signal.
    o.exited = raw != -1 && WIFEXITED(raw) && WEXITSTATUS(raw) < 128;
    // When the shell reports an abort (signal 6) as 134, exited is false but status still holds
    // 134. It is -1 when the shell itself could not be started or did not exit normally.
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    o.out = ReadText(out);
    o.err = ReadText(err);
    return o;
}

// A path of exactly length characters naming a copy of the plant, in
// folders of 50 characters below kFolder.
std::string PlantPathOfLength(size_t length, const std::vector<uint8_t>& plant) {
    std::string path = kFolder + "/long";
    mkdir(path.c_str(), 0755);
    // Each turn adds 51 characters, and the loop stops once 62 or fewer are left, so the file name
    // has at most 61. For length 255, a start below 193 ends at 193 to 243, which leaves 7 to 57
    // p's before .PLT.
    while (path.size() + 52 + 10 < length) {
        path += "/" + std::string(50, 'd');
        mkdir(path.c_str(), 0755);
    }
    path += "/";
    // 4 is the length of .PLT. The subtraction is unsigned, so length must be at least 5 more than
    // the folder path.
    path += std::string(length - path.size() - 4, 'p') + ".PLT";
    WriteBytes(path, plant);
    return path;
}

class VgplantCommandLine : public ::testing::Test {
protected:
    // gtest calls this for each suite built on the fixture, so it can run twice in one process;
    // mkdir's failure on an existing folder is ignored and the files are written anew.
    static void SetUpTestSuite() {
        mkdir(kFolder.c_str(), 0755);
        mkdir((kFolder + "/folder.PLT").c_str(), 0755);
        seedling_ = PlantFileBytes(simtest::BuildSeedling());
        WriteBytes(kFolder + "/seedling.PLT", seedling_);
        std::ofstream(kFolder + "/broken.json") << "{ \"header\": ";
    }
    static std::vector<uint8_t> seedling_;
};

std::vector<uint8_t> VgplantCommandLine::seedling_;

struct Case {
    const char* name;
    const char* args;  // {plant} a valid plant, {dir} a folder, {f} the scratch folder
    int status;
    const char* stream;  // "out" or "err": where the text is expected
    // Looked for as a substring, so an empty text matches any output.
    const char* text;
};

// Status 2 goes with an unusable command line, 1 with a file that can't be read or written as
// asked, 0 with help or success. The check cases look at stdout, where that command puts its
// findings. 08 and 09 are not valid octal, and 4294967296 is 2^32, one above the largest 32-bit
// unsigned value.
const Case kCases[] = {
    {"NoArguments", "", 2, "err", "usage:"},
    {"ToolHelp", "--help", 0, "out", "vgplant render PLANT.PLT"},
    {"ToolHelpShort", "-h", 0, "out", "vgplant grow IN.PLT"},
    {"UnknownCommand", "water {plant}", 2, "err", "unknown command 'water'"},
    {"CompileHelp", "compile --help", 0, "out", "usage: vgplant compile SPECIES.json"},
    {"DumpHelp", "dump -h", 0, "out", "usage: vgplant dump"},
    {"CheckHelp", "check --help", 0, "out", "usage: vgplant check"},
    {"GrowHelp", "grow {plant} --ticks 1 -h", 0, "out", "usage: vgplant grow"},
    {"InfoHelp", "info -h", 0, "out", "usage: vgplant info"},
    {"RenderHelp", "render --help", 0, "out", "usage: vgplant render"},
    {"TimelapseHelpNamesEveryOption", "timelapse --help", 0, "out", "[--background RRGGBB] [--save GROWN.PLT]"},
    {"CompileDirectory", "compile {dir} -o {f}/out.PLT", 1, "err", "is a directory"},
    {"CompileIntoDirectory", "compile {f}/broken.json -o {dir}", 1, "err", "is a directory"},
    {"CompileMissing", "compile {f}/missing.json -o {f}/out.PLT", 1, "err", "does not exist"},
    {"CompileBrokenSource", "compile {f}/broken.json -o {f}/out.PLT", 1, "err", "broken.json"},
    {"CompileWithoutOutput", "compile {f}/broken.json", 2, "err", "usage"},
    {"CheckDirectory", "check {dir}", 1, "out", "is a directory"},
    {"CheckMissing", "check {f}/missing.PLT", 1, "out", "does not exist"},
    {"CheckValidAndDirectory", "check {plant} {dir}", 1, "out", "valid"},
    {"DumpDirectory", "dump {dir}", 1, "err", "is a directory"},
    {"InfoDirectory", "info {dir}", 1, "err", "is a directory"},
    {"RenderDirectory", "render {dir} --screen 100x100 --png {f}/out.png", 1, "err", "is a directory"},
    {"RenderIntoDirectory", "render {plant} --screen 100x100 --png {dir}", 1, "err", "is a directory"},
    {"RenderBadScreen", "render {plant} --screen 0x100 --png {f}/out.png", 2, "err", "--screen"},
    {"GrowDirectory", "grow {dir} --ticks 1 --seed 1 -o {f}/out.PLT", 1, "err", "is a directory"},
    {"GrowIntoDirectory", "grow {plant} --ticks 1 --seed 1 -o {dir}", 1, "err", "is a directory"},
    {"GrowTicksWithLeadingZeroIsDecimal", "grow {plant} --ticks 08 --seed 09 -o {f}/out.PLT", 0, "err", ""},
    {"GrowTicksNegative", "grow {plant} --ticks -1 --seed 1 -o {f}/out.PLT", 2, "err", "whole numbers"},
    {"GrowTicksSigned", "grow {plant} --ticks +5 --seed 1 -o {f}/out.PLT", 2, "err", "whole numbers"},
    {"GrowTicksTooLarge", "grow {plant} --ticks 4294967296 --seed 1 -o {f}/out.PLT", 2, "err", "whole numbers"},
    {"GrowSeedNotANumber", "grow {plant} --ticks 1 --seed 1e3 -o {f}/out.PLT", 2, "err", "whole numbers"},
    {"GrowSeedHexadecimal", "grow {plant} --ticks 1 --seed 0xFFFFFFFF -o {f}/out.PLT", 0, "err", ""},
    {"GrowTicksMissingValue", "grow {plant} --seed 1 -o {f}/out.PLT --ticks", 2, "err", "usage"},
};

class VgplantCases : public VgplantCommandLine, public ::testing::WithParamInterface<Case> {};

std::string Expand(std::string args) {
    const std::pair<std::string, std::string> names[] = {
        {"{plant}", "'" + kFolder + "/seedling.PLT'"}, {"{dir}", "'" + kFolder + "/folder.PLT'"}, {"{f}", kFolder}};
    // Searches again after each replacement, so a placeholder used twice is replaced twice; a
    // value must not contain its own placeholder, or the loop would not end. {f} goes in without
    // quotes, so kFolder must hold no character the shell treats specially.
    for (const auto& n : names)
        for (size_t at; (at = args.find(n.first)) != std::string::npos;) args.replace(at, n.first.size(), n.second);
    return args;
}

TEST_P(VgplantCases, EndWithTheirStatusAndMessage) {
    const Case& c = GetParam();
    Outcome o = RunVgplant(Expand(c.args));
    ASSERT_TRUE(o.exited) << "vgplant " << c.args << " did not exit: " << o.err;
    EXPECT_EQ(o.status, c.status) << o.out << o.err;
    const std::string& text = std::string(c.stream) == "out" ? o.out : o.err;
    EXPECT_NE(text.find(c.text), std::string::npos) << "stdout: " << o.out << "\nstderr: " << o.err;
    // The successful grow cases expect an empty text, which the search above finds in anything;
    // this is what makes them demand a silent stderr.
    if (c.status == 0 && std::string(c.stream) == "err") {
        EXPECT_EQ(o.err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, VgplantCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Read as octal, 010 would be 8. With the same seed in all three runs only the tick count differs,
// so the file must equal the one for 10 and not the one for 8.
TEST_F(VgplantCommandLine, TicksWithALeadingZeroAreTen) {
    const std::string plant = "'" + kFolder + "/seedling.PLT'";
    ASSERT_EQ(RunVgplant("grow " + plant + " --ticks 010 --seed 7 -o " + kFolder + "/ten.PLT").status, 0);
    ASSERT_EQ(RunVgplant("grow " + plant + " --ticks 10 --seed 7 -o " + kFolder + "/decimal.PLT").status, 0);
    ASSERT_EQ(RunVgplant("grow " + plant + " --ticks 8 --seed 7 -o " + kFolder + "/eight.PLT").status, 0);
    const std::string ten = ReadText(kFolder + "/ten.PLT");
    // Without this, two missing files would both read as empty and compare equal.
    ASSERT_FALSE(ten.empty());
    EXPECT_EQ(ten, ReadText(kFolder + "/decimal.PLT"));
    EXPECT_NE(ten, ReadText(kFolder + "/eight.PLT"));
}

// The server takes a plant path of at most 255 characters; check refuses
// what the server would, and takes the rest.
TEST_F(VgplantCommandLine, CheckRefusesPathsTheServerWouldRefuse) {
    const std::string fits = PlantPathOfLength(255, seedling_);
    const std::string tooLong = PlantPathOfLength(256, seedling_);
    ASSERT_EQ(fits.size(), 255u);
    ASSERT_EQ(tooLong.size(), 256u);
    Outcome ok = RunVgplant("check '" + fits + "'");
    EXPECT_EQ(ok.status, 0) << ok.out << ok.err;
    Outcome refused = RunVgplant("check '" + tooLong + "'");
    ASSERT_TRUE(refused.exited);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.out.find("256 characters"), std::string::npos) << refused.out;
    EXPECT_NE(refused.out.find("at most 255"), std::string::npos) << refused.out;
}

}  // namespace
}  // namespace vg
