// The store's logic over a fake file system: directory paths created level
// by level, settings read and written, the data directories and the start
// list. The same operations run for real under Wine in the Wine tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/store_primitives.h"

namespace vg {
namespace {

// One fake machine at a time; the primitives are plain functions.
struct FakeMachine {
    std::set<std::string> directories;
    // Matched by exact path: a refused level is reported as a failure and does not appear in
    // directories.
    std::set<std::string> refused;  // directories the system will not create
    std::map<std::string, std::string> files;
    // Holds the attempts in call order, refused ones included, so tests can check both the order
    // and where the work stopped.
    std::vector<std::string> created;
    // Holds the paths passed to the read and write primitives, whether or not the call succeeded.
    // An empty list therefore proves that no file was even tried.
    std::vector<std::string> opened;
    std::vector<uint8_t> record;
    std::string userName;
    int userNameReads = 0;
};
// The primitives take no context argument, so they reach the current test's machine through this
// pointer. It is set in SetUp and null between tests; calling a primitive outside a test would
// dereference null.
FakeMachine* machine = nullptr;

// Returns the number of bytes copied, at most kInstallRecordSize. A shorter record stands for a
// truncated one, and an empty record returns 0.
int FakeReadInstallRecord(const char*, uint8_t* dest) {
    const size_t n = std::min<size_t>(machine->record.size(), kInstallRecordSize);
    std::memcpy(dest, machine->record.data(), n);
    return int(n);
}
// The name needs room for its terminator, so a length equal to size already fails. Zero is
// returned both for a name that does not fit and for an empty one, but the empty one still writes
// a terminator into the buffer.
uint32_t FakeReadLogonUserName(char* name, uint32_t size) {
    ++machine->userNameReads;
    if (machine->userName.size() >= size) return 0;
    std::memcpy(name, machine->userName.c_str(), machine->userName.size() + 1);
    return uint32_t(machine->userName.size());
}
// The comparison is on the exact string: "C:\Data\" does not match the entry "C:\Data".
bool FakePathExists(const char* path) {
    return machine->directories.count(path) || machine->files.count(path);
}
// The attempt is logged before the refusal is checked. A missing parent is not an error here, so
// tests that care about level order compare the created list.
int FakeCreateDirectory(const char* path) {
    machine->created.push_back(path);
    if (machine->refused.count(path)) return 1;
    machine->directories.insert(path);
    return 0;
}
// A null buffer asks for the file's size. Otherwise at most size bytes are copied and their count
// returned, which lets a short file fill just the start of a value. A missing file gives 0.
int32_t FakeReadFile(const char* path, void* buffer, int32_t size) {
    machine->opened.push_back(path);
    auto it = machine->files.find(path);
    if (it == machine->files.end()) return 0;
    if (buffer == nullptr) return int32_t(it->second.size());
    const int32_t n = std::min<int32_t>(size, int32_t(it->second.size()));
    std::memcpy(buffer, it->second.data(), size_t(n));
    return n;
}
// A write fails with 0 while the parent directory is missing, which is the condition the store has
// to answer by creating it. The path must contain a backslash, since the parent is whatever stands
// before the last one.
int32_t FakeWriteFile(const char* path, const void* buffer, int32_t size) {
    machine->opened.push_back(path);
    std::string parent(path);
    parent.resize(parent.rfind('\\'));
    if (!machine->directories.count(parent)) return 0;
    machine->files[path].assign(static_cast<const char*>(buffer), size_t(size));
    return size;
}

// The initializers are matched by position, so their order has to follow the members of
// StorePrimitives.
const StorePrimitives kFake = {FakeReadInstallRecord, FakeReadLogonUserName, FakePathExists,
                               FakeCreateDirectory,   FakeReadFile,          FakeWriteFile};

// Gives each test a fresh machine and known values in the global directory buffers that the store
// composes its paths from.
class ConfigStore : public ::testing::Test {
protected:
    void SetUp() override {
        machine = &fake;
        // The user directory "C:\Data\alice" is left out, so a test that writes there either adds
        // it first or relies on the store to create it.
        fake.directories = {"C:", "C:\\Data"};
        std::strcpy(userDataDir, "C:\\Data\\alice");
        std::strcpy(commonDataDir, "C:\\Data");
    }
    // The directory buffers are globals and outlive the fixture. Without clearing them, a later
    // test would see this one's paths.
    void TearDown() override {
        machine = nullptr;
        userDataDir[0] = commonDataDir[0] = installDir[0] = '\0';
    }
    // Builds a record of the given size, which may be too short on purpose. The size checks keep
    // the writes inside the vector: a size of 0 skips them all. Just the low byte of perUser is
    // stored, so values above 255 would lose their upper part.
    void SetRecord(uint16_t perUser, const char* dataDir, size_t size = kInstallRecordSize) {
        fake.record.assign(size, 0);
        if (size > InstallRecord::perUser + 1) {
            fake.record[InstallRecord::perUser] = uint8_t(perUser);
        }
        if (size > InstallRecord::dataDir + std::strlen(dataDir)) {
            std::strcpy(reinterpret_cast<char*>(&fake.record[InstallRecord::installDir]), "C:\\Verdigrove");
            std::strcpy(reinterpret_cast<char*>(&fake.record[InstallRecord::dataDir]), dataDir);
        }
    }
    FakeMachine fake;
};

// The path is a writable buffer that the call may change while it walks the levels, so its text is
// compared again afterwards. "C:\Data" exists already and must not appear among the created
// levels.
TEST_F(ConfigStore, CreateDirectoryPathMakesTheMissingLevelsInOrderAndRestoresTheBuffer) {
    char path[kPathSize] = "C:\\Data\\b\\c";
    EXPECT_EQ(CreateDirectoryPathWith(kFake, path), 0);
    EXPECT_STREQ(path, "C:\\Data\\b\\c");
    EXPECT_EQ(fake.created, (std::vector<std::string>{"C:\\Data\\b", "C:\\Data\\b\\c"}));
}

// The trailing backslash must not add an empty level: the directory is registered without it,
// while the buffer keeps it.
TEST_F(ConfigStore, CreateDirectoryPathWithTrailingBackslash) {
    char path[kPathSize] = "C:\\Data\\b\\";
    EXPECT_EQ(CreateDirectoryPathWith(kFake, path), 0);
    EXPECT_STREQ(path, "C:\\Data\\b\\");
    EXPECT_TRUE(fake.directories.count("C:\\Data\\b"));
}

// Neither level exists and there is no drive to start from, so creation has to begin with the
// first component.
TEST_F(ConfigStore, CreateDirectoryPathWithoutAnyExistingPrefixStartsAtTheBeginning) {
    char path[kPathSize] = "rel\\sub";
    EXPECT_EQ(CreateDirectoryPathWith(kFake, path), 0);
    EXPECT_EQ(fake.created, (std::vector<std::string>{"rel", "rel\\sub"}));
    EXPECT_STREQ(path, "rel\\sub");
}

TEST_F(ConfigStore, CreateDirectoryPathOfAnExistingPathCreatesNothing) {
    char path[kPathSize] = "C:\\Data";
    EXPECT_EQ(CreateDirectoryPathWith(kFake, path), 0);
    EXPECT_TRUE(fake.created.empty());
}

// The value 2 keeps an unusable argument apart from 1, which reports a level that could not be
// created.
TEST_F(ConfigStore, CreateDirectoryPathOfNullOrEmptyIsTwo) {
    char empty[1] = "";
    EXPECT_EQ(CreateDirectoryPathWith(kFake, nullptr), 2);
    EXPECT_EQ(CreateDirectoryPathWith(kFake, empty), 2);
}

// The single entry is the refused attempt itself. Levels c and d must not be tried below a parent
// that is missing.
TEST_F(ConfigStore, CreateDirectoryPathStopsAtALevelThatCannotBeCreatedAndRestoresTheBuffer) {
    fake.refused = {"C:\\Data\\b"};
    char path[kPathSize] = "C:\\Data\\b\\c\\d";
    EXPECT_EQ(CreateDirectoryPathWith(kFake, path), 1);
    EXPECT_STREQ(path, "C:\\Data\\b\\c\\d");
    EXPECT_EQ(fake.created, (std::vector<std::string>{"C:\\Data\\b"}));
}

TEST_F(ConfigStore, WriteIntoAMissingUserDirectoryCreatesItAndItsParents) {
    std::strcpy(userDataDir, "C:\\Data\\x\\y");
    const int32_t value = 2;
    EXPECT_EQ(ConfigWriteWith(kFake, "SelTabIndex", kNoIndex, &value, 4, kScopeUser), 4);
    EXPECT_EQ(fake.created, (std::vector<std::string>{"C:\\Data\\x", "C:\\Data\\x\\y"}));
    // The length is given explicitly because the value holds zero bytes; a plain literal would end
    // after the first byte. 2 is stored as 2, 0, 0, 0.
    EXPECT_EQ(fake.files.at("C:\\Data\\x\\y\\SelTabIndex.dcf"), std::string("\2\0\0\0", 4));
    // The global directory has to come through the creation of its levels unchanged, or later
    // paths would be composed from a cut string.
    EXPECT_STREQ(userDataDir, "C:\\Data\\x\\y");
}

TEST_F(ConfigStore, ScopesAndIndexPickTheFile) {
    const char value[4] = {'a', 'b', 'c', 'd'};
    // With the directory present, each write succeeds at its first try and logs one path, so the
    // list compares one to one with the three calls.
    fake.directories.insert("C:\\Data\\alice");
    ConfigWriteWith(kFake, "Options", 3, value, 4, kScopeUser);
    ConfigWriteWith(kFake, "Options", kNoIndex, value, 4, kScopeUser);
    ConfigWriteWith(kFake, "Options", kNoIndex, value, 4, kScopeCommon);
    EXPECT_EQ(fake.opened, (std::vector<std::string>{"C:\\Data\\alice\\Options3.dcf",
                                                      "C:\\Data\\alice\\Options.dcf", "C:\\Data\\Options.dcf"}));
}

// The result 0 means nothing was read. Both the 7 set by hand and the autoStart value from
// construction must survive, which is how callers get defaults without a file.
TEST_F(ConfigStore, ReadOfAMissingFileLeavesTheDefaults) {
    OptionsRecord options;
    options.temperatureUnit = 7;
    EXPECT_EQ(ConfigReadWith(kFake, "Options", kNoIndex, &options, sizeof options, kScopeUser), 0);
    EXPECT_EQ(options.temperatureUnit, 7);
    EXPECT_EQ(options.autoStart, 1);
}

// Four zero bytes cover autoStart and nothing of the two later fields checked, which keep their
// constructed value of 1. The result is the number of bytes read, not the size of the record.
TEST_F(ConfigStore, ShortFileOverwritesOnlyTheStartOfTheValue) {
    fake.files["C:\\Data\\alice\\Options.dcf"] = std::string("\0\0\0\0", 4);
    OptionsRecord options;
    EXPECT_EQ(ConfigReadWith(kFake, "Options", kNoIndex, &options, sizeof options, kScopeUser), 4);
    EXPECT_EQ(options.autoStart, 0);
    EXPECT_EQ(options.idleCpuOnly, 1);
    EXPECT_EQ(options.showColorWarning, 1);
}

// The directory has 8 + 250 = 258 characters and fits its own buffer, but "\SelTabIndex.dcf" adds
// 16 and makes 274. The empty created list shows that no directory is made for a path that could
// not be used.
TEST_F(ConfigStore, PathsThatDoNotFitTouchNothing) {
    const std::string longDir = "C:\\Data\\" + std::string(250, 'z');
    std::strcpy(userDataDir, longDir.c_str());
    const int32_t value = 1;
    EXPECT_EQ(ConfigWriteWith(kFake, "SelTabIndex", kNoIndex, &value, 4, kScopeUser), 0);
    int32_t read = 5;
    EXPECT_EQ(ConfigReadWith(kFake, "SelTabIndex", kNoIndex, &read, 4, kScopeUser), 0);
    EXPECT_EQ(read, 5);
    EXPECT_TRUE(fake.created.empty());
    EXPECT_TRUE(fake.opened.empty());
}

TEST_F(ConfigStore, WithoutDataDirectoriesSettingsStayInMemory) {
    // Before (or without) InitDataDirectories nothing lands in a drive root.
    userDataDir[0] = commonDataDir[0] = '\0';
    const int32_t value = 1;
    EXPECT_EQ(ConfigWriteWith(kFake, "SelTabIndex", kNoIndex, &value, 4, kScopeUser), 0);
    // A null buffer asks the fake for a size, so this also covers a size query with no directory
    // set.
    EXPECT_EQ(ConfigReadWith(kFake, "Options", kNoIndex, nullptr, 0, kScopeCommon), 0);
    EXPECT_EQ(ConfigWriteWith(kFake, "Options", kNoIndex, &value, 4, 2), 0);  // no such scope
    EXPECT_TRUE(fake.opened.empty());
}

// A row for InitDataDirectoriesWith. The userNameReads field is the expected number of name
// lookups, which shows how far the call got before it returned.
struct InitCase {
    const char* label;
    size_t recordSize;
    uint16_t perUser;
    std::string userName;
    int result;
    const char* user;
    int userNameReads;
};

// Deriving from the plain fixture keeps its SetUp and TearDown; the second base adds the
// parameter.
class InitDataDirs : public ConfigStore, public ::testing::WithParamInterface<InitCase> {};

TEST_P(InitDataDirs, SetsBothDirectoriesOrNone) {
    const InitCase& c = GetParam();
    // SetUp has filled both buffers, so they are emptied first; otherwise the failing rows would
    // find old paths where they expect empty strings.
    userDataDir[0] = commonDataDir[0] = '\0';
    SetRecord(c.perUser, "C:\\Data", c.recordSize);
    fake.userName = c.userName;
    EXPECT_EQ(InitDataDirectoriesWith(kFake), c.result);
    EXPECT_STREQ(userDataDir, c.user);
    EXPECT_STREQ(commonDataDir, c.result == 0 ? "C:\\Data" : "");
    EXPECT_STREQ(installDir, c.result == 0 ? "C:\\Verdigrove" : "");
    EXPECT_EQ(fake.userNameReads, c.userNameReads);
}

// The shared case never looks up the name, and a record of 539 bytes, one short, fails before the
// lookup. The 300-character name is looked up once and then fails the whole call, leaving the
// shared directory empty too.
INSTANTIATE_TEST_SUITE_P(
    Cases, InitDataDirs,
    ::testing::Values(InitCase{"SharedEqual", 540, 0, "alice", 0, "C:\\Data", 0},
                      InitCase{"PerUserEndsInName", 540, 1, "alice", 0, "C:\\Data\\alice", 1},
                      InitCase{"PerUserNoName", 540, 1, "", 0, "C:\\Data", 1},
                      InitCase{"ShortRecordFails", 539, 1, "alice", 1, "", 0},
                      InitCase{"NoRecordFails", 0, 0, "alice", 1, "", 0},
                      InitCase{"NameTooLongFails", 540, 1, std::string(300, 'u'), 1, "", 1}),
    [](const ::testing::TestParamInfo<InitCase>& info) { return std::string(info.param.label); });

// The data directory has 3 + 255 = 258 characters and is valid alone. A separator and the
// 8-character name make 267, more than the 264-byte buffer holds, so the user directory is the
// sole cause of the failure.
TEST_F(ConfigStore, InitFailsOnAUserDirectoryThatWouldNotFit) {
    userDataDir[0] = '\0';
    SetRecord(1, ("C:\\" + std::string(255, 'd')).c_str());
    fake.userName = "abcdefgh";
    EXPECT_EQ(InitDataDirectoriesWith(kFake), 1);
    EXPECT_STREQ(userDataDir, "");
}

// Reads up to the first zero byte. A slot without a terminator would run on into the next one, so
// the comparisons also check that slots are terminated.
std::string Slot(const uint8_t* list, int slot) {
    return std::string(reinterpret_cast<const char*>(list + slot * kStartSlotSize));
}

TEST_F(ConfigStore, MissingStartListHoldsTheStarterPlantOnly) {
    uint8_t list[kStartPlantsSize];
    // The filler makes an unwritten byte visible: from byte 12, after the starter's name, to the
    // end of the list, everything must have been set to zero.
    std::memset(list, 0xEE, sizeof list);
    ReadStartPlantsWith(kFake, list);
    EXPECT_EQ(Slot(list, 0), "STARTER1.PLT");
    for (uint32_t i = std::strlen("STARTER1.PLT"); i < kStartPlantsSize; ++i) ASSERT_EQ(list[i], 0) << i;
}

TEST_F(ConfigStore, ShortStartListGetsTheStarterPlantOverSlotZero) {
    // At 16 bytes a slot, 100 bytes hold slots 0 to 5 in full and 4 bytes of slot 6.
    std::string onDisk(100, '\0');
    std::memcpy(&onDisk[0], "MINE.PLT", 8);
    std::memcpy(&onDisk[16], "FERN.PLT", 8);
    std::memcpy(&onDisk[96], "ABCD", 4);  // the start of slot 6, cut short
    fake.files["C:\\Data\\alice\\StartPlants.dcf"] = onDisk;
    uint8_t list[kStartPlantsSize];
    ReadStartPlantsWith(kFake, list);
    // A short list loses its own first entry to the starter plant, while the later entries stay,
    // including the cut one. Slot 7 lies beyond the data and must read as empty although the
    // buffer was not initialized.
    EXPECT_EQ(Slot(list, 0), "STARTER1.PLT");
    EXPECT_EQ(Slot(list, 1), "FERN.PLT");
    EXPECT_EQ(Slot(list, 6), "ABCD");
    EXPECT_EQ(Slot(list, 7), "");
}

// A list of full size keeps its own slot 0. Slot 1 has 16 characters and no zero, so its last byte
// is given up for the terminator and 15 remain.
TEST_F(ConfigStore, FullStartListIsTakenAsReadWithEverySlotTerminated) {
    std::string onDisk(kStartPlantsSize, '\0');
    std::memcpy(&onDisk[0], "ROSE.PLT", 8);
    std::memset(&onDisk[16], 'X', 16);  // no terminator in slot 1
    fake.files["C:\\Data\\alice\\StartPlants.dcf"] = onDisk;
    uint8_t list[kStartPlantsSize];
    ReadStartPlantsWith(kFake, list);
    EXPECT_EQ(Slot(list, 0), "ROSE.PLT");
    EXPECT_EQ(Slot(list, 1), std::string(15, 'X'));
    EXPECT_EQ(Slot(list, 2), "");
}

}  // namespace
}  // namespace vg
