// The species source format: dump then compile gives back the same bytes
// (also with shared tables and bytes no program reads), errors name their
// place in the source, and the icon is a valid ICO file.
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <string>
#include <vector>

#include "server/plant_file.h"
#include "tools/species/sample_plant.h"
#include "tools/species/species_format.h"

namespace vg {
namespace {

// Checks the species compiler and the dumper against each other, byte by byte. Plants come from
// the sample builder, often with odd values written in, or from the repository's JSON sources;
// each is validated, dumped to text, parsed, compiled again and compared with its first bytes. A
// table of faulty sources covers the error texts, and small inline sources cover defaults, shared
// tables, counts and trailing bytes. Splitting a file into a plant trusts its blockSize, so it is
// done only on compiler output, and whatever follows the header block lands in elements.
Plant PlantOf(const std::vector<uint8_t>& bytes) {
    Plant p;
    uint32_t block = Get(bytes.data(), PlantHeader::blockSize);
    p.header.assign(bytes.begin(), bytes.begin() + block);
    p.elements.assign(bytes.begin() + block, bytes.end());
    return p;
}

// Declared ahead because the repository test calls it before its definition.
void ExpectIco(const std::vector<uint8_t>& icon);

// A failed compile is recorded but doesn't stop the caller, which then gets whatever bytes holds.
// Callers that index into the result by position should check its size first, as ExpectRoundTrip
// does.
std::vector<uint8_t> Compile(const Json& source) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(CompileSpecies(source, ".", &bytes, &error)) << error;
    return bytes;
}

// The ASSERT lines leave only this function, so a caller looping over several plants goes on to
// the next one.
void ExpectRoundTrip(const Plant& plant) {
    std::string reason;
    ASSERT_EQ(ValidatePlant(plant, &reason), 0) << reason;
    const std::vector<uint8_t> original = PlantFileBytes(plant);
    // Through text, as vgplant dump prints it.
    const Json source = Json::parse(DumpPlant(plant).dump(1));
    const std::vector<uint8_t> again = Compile(source);
    // Equal sizes are required first, so that the index below stays inside both arrays.
    ASSERT_EQ(again.size(), original.size());
    for (size_t i = 0; i < original.size(); i++) ASSERT_EQ(again[i], original[i]) << "first difference at byte " << i;
}

TEST(SpeciesRoundTrip, SamplePlantWithSharedTables) { ExpectRoundTrip(BuildSamplePlant().plant); }

// The single-byte marks all differ, so one that is lost or lands in another's place shows in the
// comparison.
TEST(SpeciesRoundTrip, BytesNoProgramReadsAreKept) {
    SamplePlant s = BuildSamplePlant();
    uint8_t* h = s.plant.header.data();
    // The pattern wraps at 256, so byte 37 holds 3 (259 - 256). It starts 0, 7, 14, which is no
    // ICO header: the round trip has to hold for an icon field that isn't a valid icon.
    for (uint32_t k = 0; k < PlantHeader::kIconSize; k++) h[k] = uint8_t(k * 7);
    h[0x090C] = 0xAA;                                     // unnamed header bytes
    h[0x0A44 + 3] = 0xBB;
    std::strcpy(reinterpret_cast<char*>(h + PlantHeader::plantName + 10), "tail");  // after the terminator
    h[PlantHeader::waterUseByCount.offset + 5] = 0xCC;  // CurveRef padding
    h[s.model + 0x0C] = 0xDD;                             // the model's unread word
    h[s.hiddenModel + 0x20] = 0xEE;                       // a hidden model's tail
    h[s.stemKind + 0x56] = 0x11;                          // kind padding
    h[s.potEntry + 2] = 0x22;                             // slot entry colour bytes
    h[PlantHeader::colorSlots + 4 * 20] = 0x33;           // an unused colour slot
    uint8_t* e = ElementAt(s.plant, 2);
    e[0x005] = 0x44;                                      // element padding
    e[0x01C] = 0x55;
    // Both this value and the -0.0 below are easily lost on the way through text. A fixed number
    // of decimals would print this one as 0, and -0.0 compares equal to 0.0, so only a comparison
    // of bytes notices a missing sign bit.
    Set(e, ElementRecord::waterRateUp, 4.9406564584124654e-324);  // the least denormal
    Set(e, ElementRecord::stage, -0.0);
    Set(ElementAt(s.plant, 0), ElementRecord::kind, -123);  // the root's kind
    ExpectRoundTrip(s.plant);
}

TEST(SpeciesRoundTrip, UnreachableCellsAndEntriesKeepTheirOffsets) {
    SamplePlant s = BuildSamplePlant();
    Set(s.plant.header.data() + s.columnCurve, CurveTable::pointY(1), 0.5);
    // This is the second 4-byte cell of the model's mesh table. A cell that can't be reached may
    // hold any number, and 12345 has to come back as it is. The altered plant must still validate,
    // since ExpectRoundTrip asserts that first.
    Set(s.plant.header.data() + s.model, Field<int32_t>{DrawingModel::meshes + 4}, 12345);
    Set(s.plant.header.data() + s.rampIndexCurve, CurveTable::pointY(1), 0.0);
    Set(s.plant.header.data() + s.ramp, ColorRamp::entryCount, 3u);
    ExpectRoundTrip(s.plant);
}

TEST(SpeciesRoundTrip, RootKindNamingAKindIsKept) {
    SamplePlant s = BuildSamplePlant();
    // The counterpart of the -123 above: here the root's kind equals the offset of a real kind,
    // and the dump must bring that back too.
    Set(ElementAt(s.plant, 0), ElementRecord::kind, s.leafKind);
    ExpectRoundTrip(s.plant);
}

std::vector<std::string> SpeciesSources() {
    std::vector<std::string> files;
    const std::string dir = std::string(VG_SOURCE_DIR) + "/species";
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* entry = readdir(d)) {
            std::string name = entry->d_name;
            if (name.size() > 5 && name.substr(name.size() - 5) == ".json") files.push_back(dir + "/" + name);
        }
        closedir(d);
    }
    return files;
}

TEST(SpeciesRoundTrip, EverySpeciesOfTheRepository) {
    const std::vector<std::string> files = SpeciesSources();
    // An unreadable directory gives an empty list, so without this check the loop would pass
    // having tested nothing.
    EXPECT_GE(files.size(), 2u);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        std::ifstream in(file);
        // The last two arguments make the parser throw on bad syntax and skip comments, so the
        // species sources may contain comments.
        Json source = Json::parse(in, nullptr, true, true);
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(CompileSpecies(source, std::string(VG_SOURCE_DIR) + "/species", &bytes, &error)) << error;
        // The whole file can be passed because the icon field is its first kIconSize bytes.
        ExpectIco(bytes);
        ExpectRoundTrip(PlantOf(bytes));
    }
}

struct Mistake {
    // Ends up in the test's name, so it must be unique and made of letters, digits or underscores.
    const char* name;
    const char* source;
    // A part of the expected error, which may have more text around it.
    const char* message;
};

// Places are written as member names with indexes from 0: in BadPoint, [0, 1] is curves.c[0] and
// the faulty [2] is curves.c[1]. MeshColumnPastTheGrid needs the whole chain from element to mesh:
// its single mesh gives only column 0, while its curve climbs to 1. InvalidPlant and BrokenTree
// are refused by validation, so their messages carry its code.
const Mistake kMistakes[] = {
    {"UnknownPlacement",
     R"({"kinds": {"leaf": {"profile": "p", "rules": [{"kind": "leaf", "placement": "node"}]}},
         "profiles": {"p": {}}})",
     "kinds.leaf.rules[0].placement: no placement named 'node'"},
    {"UnknownProfile", R"({"kinds": {"leaf": {"profile": "nope"}}})", "kinds.leaf.profile: no profile named 'nope'"},
    {"MissingProfile", R"({"kinds": {"leaf": {}}})", "kinds.leaf.profile: missing"},
    {"UnknownField", R"({"profiles": {"p": {"growthByWatre": 1}}})", "profiles.p: unknown field 'growthByWatre'"},
    {"UnknownSection", R"({"kind": {}})", "unknown section 'kind'"},
    {"BadPoint", R"({"curves": {"c": [[0, 1], [2]]}})", "curves.c[1]: a point is [x, y]"},
    {"NameTooLong", R"({"header": {"plantName": "A plant with a name far too long to fit"}})",
     "header.plantName: 39 characters, the field holds 31"},
    {"BadColour", R"({"header": {"potColor": "brown"}})", "header.potColor: expected a colour"},
    {"UnknownFlag", R"({"header": {"flags": ["GrowWhileOn"]}})", "header.flags[0]: no flag named"},
    {"ElementWithoutKind", R"({"elements": [{}, {"parent": 0}]})", "elements[1].kind: missing"},
    {"MeshRowsUneven",
     R"({"models": {"m": {"meshes": [["a", "a"], ["a"]]}}, "meshes": {"a": {}}})",
     "models.m.meshes[1]: every row has 2 meshes"},
    {"MeshColumnPastTheGrid",
     R"({"profiles": {"p": {"drawingModel": "m"}}, "kinds": {"k": {"profile": "p"}},
         "models": {"m": {"meshes": "a", "meshColumnByStage": [[0, 0], [10, 1]]}},
         "meshes": {"a": {}}, "elements": [{}, {"kind": "k"}]})",
     "(models.m) meshColumnByStage: values 0 to 1 leave the mesh columns 0 to 0"},
    {"InvalidPlant", R"({"header": {"tickSeconds": 0}})", "does not validate (code 2): tickSeconds is 0"},
    {"BrokenTree", R"({"profiles": {"p": {}}, "kinds": {"k": {"profile": "p"}},
                      "elements": [{}, {"parent": 0, "kind": "k", "frameRef": 1}]})",
     "does not validate (code 6): element 1: frameRef 1"},
};

class SpeciesMistake : public testing::TestWithParam<Mistake> {};

// The sources must be valid JSON, since a syntax error would throw in the parser before the
// compiler ran. The output has to stay empty, so that a caller can't take a partly built plant for
// a finished one.
TEST_P(SpeciesMistake, IsReportedWithItsPlaceAndNoFile) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(CompileSpecies(Json::parse(GetParam().source), ".", &bytes, &error));
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
    EXPECT_TRUE(bytes.empty());
}

INSTANTIATE_TEST_SUITE_P(Sources, SpeciesMistake, testing::ValuesIn(kMistakes),
                         [](const testing::TestParamInfo<Mistake>& i) { return std::string(i.param.name); });

TEST(SpeciesCompile, EmptySourceGivesARootAloneWithDefaults) {
    const std::vector<uint8_t> bytes = Compile(Json::object());
    ASSERT_GE(bytes.size(), size_t(PlantHeader::kFixedSize));
    EXPECT_EQ(Get(bytes.data(), PlantHeader::elementCount), 1u);
    EXPECT_EQ(Get(bytes.data(), PlantHeader::tickSeconds), 60u);
    EXPECT_EQ(Get(bytes.data(), PlantHeader::elementSize), ElementRecord::kFixedSize);
    // With no kinds there are no rules, so the root takes just the fixed element size and ends the
    // file.
    EXPECT_EQ(bytes.size(), Get(bytes.data(), PlantHeader::blockSize) + ElementRecord::kFixedSize);
}

// A bare 1 and the one-point curve [[0, 1]] mean the same, so all three fields must point at one
// table.
TEST(SpeciesCompile, InlineCurvesAreSharedWhenEqual) {
    const std::vector<uint8_t> bytes =
        Compile(Json::parse(R"({"header": {"useBySeason": 1, "growthByLight": 1, "growthByTemperature": [[0, 1]]}})"));
    const uint8_t* h = bytes.data();
    EXPECT_EQ(Get(h, PlantHeader::useBySeason).table, Get(h, PlantHeader::growthByLight).table);
    EXPECT_EQ(Get(h, PlantHeader::useBySeason).table, Get(h, PlantHeader::growthByTemperature).table);
}

TEST(SpeciesCompile, CountsOfTheStartStateAreComputed) {
    const std::vector<uint8_t> bytes = Compile(Json::parse(R"({
        "profiles": {"p": {}}, "placements": {"tip": {}},
        "kinds": {"stem": {"profile": "p", "rules": [{"kind": "stem", "placement": "tip"},
                                                      {"kind": "stem", "placement": "tip"}]}},
        "elements": [{}, {"kind": "stem"}, {"parent": 1, "slot": 1, "kind": "stem"},
                     {"parent": 1, "slot": 1, "kind": "stem"}]})"));
    Plant p = PlantOf(bytes);
    // The stem kind has two rules, and each element grows by two bytes, one count per rule.
    EXPECT_EQ(ElementSize(p), ElementRecord::kFixedSize + 2);
    EXPECT_EQ(Get(ElementAt(p, 1), ElementRecord::childCount), 2u);
    // Elements 2 and 3 both name parent 1 and slot 1, which gives element 1 two children and a
    // count of 2 for that slot.
    EXPECT_EQ(Get(ElementAt(p, 1), ElementRecord::ruleCount(1)), 2);
    // Element 1 names neither parent nor slot, yet it is counted in slot 0 of the root.
    EXPECT_EQ(Get(ElementAt(p, 0), ElementRecord::ruleCount(0)), 1);
}

// The text is read as hex, two digits to a byte, so four letters add two bytes.
TEST(SpeciesCompile, TrailingBytesFollowTheElementArray) {
    const std::vector<uint8_t> bytes = Compile(Json::parse(R"({"trailing": "ABCD"})"));
    const size_t used = Get(bytes.data(), PlantHeader::blockSize) + ElementRecord::kFixedSize;
    ASSERT_EQ(bytes.size(), used + 2);
    EXPECT_EQ(bytes[used], 0xAB);
    EXPECT_EQ(bytes[used + 1], 0xCD);
}

// The icon field holds one 32 x 32 image at 8 bits per pixel, 2238 bytes.
void ExpectIco(const std::vector<uint8_t>& icon) {
    // Guards the fixed offsets read below.
    ASSERT_GE(icon.size(), size_t(PlantHeader::kIconSize));
    EXPECT_EQ(LoadU32(&icon[0]), 0x00010000u);  // reserved 0, type 1
    EXPECT_EQ(icon[4], 1);                       // one image
    EXPECT_EQ(icon[6], 32);
    EXPECT_EQ(icon[7], 32);
    EXPECT_EQ(icon[6 + 6], 8);                           // bits per pixel
    // The directory entry starts at 6, with the image's size at +8 and its offset at +12. An image
    // right after the 16-byte entry starts at 22 and takes 40 header + 1024 palette + 1024 pixel +
    // 128 mask bytes = 2216, which ends at 2238.
    EXPECT_EQ(LoadU32(&icon[6 + 8]) + LoadU32(&icon[6 + 12]), 2238u);  // image ends at 2238
    EXPECT_EQ(LoadU32(&icon[22]), 40u);                  // BITMAPINFOHEADER
    EXPECT_EQ(LoadU32(&icon[22 + 8]), 64u);              // colour and mask rows
    // The image stops short of the field's end, and the two bytes after it must be zero.
    EXPECT_EQ(icon[2238], 0);
    EXPECT_EQ(icon[2239], 0);
}

TEST(SpeciesIcon, GeneratedIconIsAnIcoOf32By32At8Bits) {
    // Only the layout is checked, so the two colours could be any.
    const std::vector<uint8_t> icon = GeneratedIcon(0x30A03000u, 0xB0602000u);
    EXPECT_EQ(icon.size(), size_t(PlantHeader::kIconSize));
    ExpectIco(icon);
}

}  // namespace
}  // namespace vg
