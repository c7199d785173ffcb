// Composition of the store's paths and of the data directories from the
// install record, in bounded buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/config_paths.h"

namespace vg {
namespace {

// A row of the table for ComposeStorePath. The label becomes part of the test's name, so it has to
// be unique in the table and made of letters, digits or underscores.
struct StorePathCase {
    const char* label;
    std::string dir;
    const char* name;
    int index;
    std::string expected;  // "": rejected
};

class StorePath : public ::testing::TestWithParam<StorePathCase> {};

TEST_P(StorePath, IsComposedOrRejected) {
    const StorePathCase& c = GetParam();
    char path[kPathSize];
    // The filler shows that a rejected call writes the empty string itself; a buffer that happened
    // to start with a zero would pass unnoticed.
    std::memset(path, 'x', sizeof path);
    const bool ok = ComposeStorePath(c.dir.c_str(), c.name, c.index, path);
    if (c.expected.empty()) {
        EXPECT_FALSE(ok);
        EXPECT_STREQ(path, "");
    } else {
        EXPECT_TRUE(ok);
        EXPECT_EQ(std::string(path), c.expected);
    }
}

// With this directory, the separator and ".dcf", a name of 11 characters gives 259, and the
// terminator takes the last byte of a 260-byte path.
const std::string kLongDir = "C:\\" + std::string(240, 'd');  // 243 characters

// The length cases sit on both sides of the limit. "StartPlantsX" has 12 characters, so 243 + 1 +
// 12 + 4 = 260 leaves no room for the terminator, and index 7 adds the same single character to
// "StartPlants". In the dotted name the index goes before the extension that is appended, not
// before the dot in the name: "a.b" with 2 gives "a.b2.dcf".
INSTANTIATE_TEST_SUITE_P(
    Cases, StorePath,
    ::testing::Values(
        StorePathCase{"NoIndex", "C:\\Data", "Options", kNoIndex, "C:\\Data\\Options.dcf"},
        StorePathCase{"IndexThree", "C:\\Data", "Options", 3, "C:\\Data\\Options3.dcf"},
        StorePathCase{"IndexZero", "C:\\Data", "Options", 0, "C:\\Data\\Options0.dcf"},
        StorePathCase{"NegativeIndexOtherThanNone", "C:\\Data", "Options", -2, "C:\\Data\\Options-2.dcf"},
        StorePathCase{"TrailingBackslashNotDoubled", "C:\\Data\\", "Options", kNoIndex, "C:\\Data\\Options.dcf"},
        StorePathCase{"DriveRoot", "C:\\", "SelTabIndex", kNoIndex, "C:\\SelTabIndex.dcf"},
        StorePathCase{"NameWithDotIndexBeforeLastDot", "C:\\Data", "a.b", 2, "C:\\Data\\a.b2.dcf"},
        StorePathCase{"NameWithParentheses", "C:\\Data", "(DFC)Running", kNoIndex, "C:\\Data\\(DFC)Running.dcf"},
        // 243 + 1 + 11 + 4 = 259 characters: the largest that fits.
        StorePathCase{"ExactlyFits", kLongDir, "StartPlants", kNoIndex,
                      kLongDir + "\\StartPlants.dcf"},
        StorePathCase{"OneTooLong", kLongDir, "StartPlantsX", kNoIndex, ""},
        StorePathCase{"IndexMakesItTooLong", kLongDir, "StartPlants", 7, ""},
        StorePathCase{"HugeDirectory", std::string(1000, 'd'), "Options", kNoIndex, ""},
        StorePathCase{"EmptyDirectory", "", "Options", kNoIndex, ""},
        StorePathCase{"EmptyName", "C:\\Data", "", kNoIndex, ""}),
    [](const ::testing::TestParamInfo<StorePathCase>& info) { return std::string(info.param.label); });

// The size passed is smaller than the real buffer, so a write past the limit lands in bytes the
// test can inspect.
TEST(StorePathBuffer, IsNeverWrittenPastItsSize) {
    char buffer[32];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_FALSE(ComposeStorePath("C:\\Data", "Options", kNoIndex, buffer, 16));
    EXPECT_EQ(buffer[0], '\0');
    // Bytes 16 to 31 lie beyond the stated size and must still hold the filler, even though the
    // call failed.
    for (size_t i = 16; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], '#') << i;
    // "C:\Data" is 7 characters, the separator 1, "Options" 7 and ".dcf" 4, so 20 bytes is the
    // smallest size that succeeds.
    EXPECT_TRUE(ComposeStorePath("C:\\Data", "Options", kNoIndex, buffer, 20));  // 19 + terminator
    EXPECT_STREQ(buffer, "C:\\Data\\Options.dcf");
}

TEST(StorePathNull, IsRejected) {
    char path[kPathSize];
    EXPECT_FALSE(ComposeStorePath(nullptr, "Options", kNoIndex, path));
    EXPECT_FALSE(ComposeStorePath("C:\\Data", nullptr, kNoIndex, path));
}

// An install record with the given fields; the first 14 bytes are noise.
std::vector<uint8_t> Record(uint16_t perUser, const std::string& install, const std::string& data) {
    std::vector<uint8_t> record(kInstallRecordSize, 0);
    // Nonzero noise (0xA0 to 0xAD) makes a read from the wrong place in the record's head show up
    // as a wrong result instead of a harmless zero.
    for (int i = 0; i < 14; ++i) record[i] = uint8_t(0xA0 + i);
    // The flag is stored low byte first. 0x100 becomes the bytes 0 and 1, so a reader that looks
    // at the first byte alone would take it for zero.
    record[InstallRecord::perUser] = uint8_t(perUser);
    record[InstallRecord::perUser + 1] = uint8_t(perUser >> 8);
    // The copy is capped at the field's size. A string of 260 characters fills the field and
    // leaves no terminator, while a shorter one is ended by the zeros the record starts with.
    std::memcpy(&record[InstallRecord::installDir], install.data(), std::min<size_t>(install.size(), 260));
    std::memcpy(&record[InstallRecord::dataDir], data.data(), std::min<size_t>(data.size(), 264));
    return record;
}

struct DataDirCase {
    const char* label;
    uint16_t perUser;
    std::string dataDir;
    std::string userName;
    bool ok;
    std::string user;  // expected userDataDir when ok
};

class DataDirs : public ::testing::TestWithParam<DataDirCase> {};

TEST_P(DataDirs, FollowPerUserAndName) {
    const DataDirCase& c = GetParam();
    const std::vector<uint8_t> record = Record(c.perUser, "C:\\Program Files\\Verdigrove", c.dataDir);
    DataDirectories dirs;
    // After a failure all three directories must be empty strings; the filler proves that the call
    // cleared them.
    std::memset(&dirs, 'x', sizeof dirs);
    // An assertion that ends the test here, because comparing the directories means nothing once
    // the outcome itself is wrong.
    ASSERT_EQ(ComposeDataDirectories(record.data(), c.userName.c_str(), &dirs), c.ok);
    if (c.ok) {
        EXPECT_EQ(std::string(dirs.commonDataDir), c.dataDir);
        EXPECT_EQ(std::string(dirs.userDataDir), c.user);
        EXPECT_STREQ(dirs.installDir, "C:\\Program Files\\Verdigrove");
    } else {
        EXPECT_STREQ(dirs.userDataDir, "");
        EXPECT_STREQ(dirs.commonDataDir, "");
        EXPECT_STREQ(dirs.installDir, "");
    }
}

const std::string kDir259 = "C:\\" + std::string(256, 'd');

// With the 259-character directory, "bob" gives 263 characters plus a terminator, which fills the
// 264 bytes exactly; "bobs" needs one more. The unterminated case uses 264 characters, so the
// field has no zero byte inside it.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataDirs,
    ::testing::Values(
        DataDirCase{"SharedDirectoriesAreEqual", 0, "C:\\Data", "alice", true, "C:\\Data"},
        DataDirCase{"PerUserEndsInTheName", 1, "C:\\Data", "alice", true, "C:\\Data\\alice"},
        DataDirCase{"AnyNonzeroPerUserCounts", 0x100, "C:\\Data", "alice", true, "C:\\Data\\alice"},
        DataDirCase{"PerUserWithoutNameIsShared", 1, "C:\\Data", "", true, "C:\\Data"},
        DataDirCase{"TrailingBackslashNotDoubled", 1, "C:\\Data\\", "bob", true, "C:\\Data\\bob"},
        // 259 + 1 + 3 = 263 characters fit the 264-byte directory.
        DataDirCase{"UserDirectoryOf263Fits", 1, kDir259, "bob", true, kDir259 + "\\bob"},
        DataDirCase{"UserDirectoryOf264IsRejected", 1, kDir259, "bobs", false, ""},
        DataDirCase{"LongestUserNameIsRejected", 1, "C:\\Data", std::string(260, 'u'), false, ""},
        DataDirCase{"UnterminatedDataDirIsRejected", 0, std::string(264, 'd'), "", false, ""}),
    [](const ::testing::TestParamInfo<DataDirCase>& info) { return std::string(info.param.label); });

// The flag is zero and the data directory is short, which leaves the install directory as the one
// reason to refuse the record.
TEST(DataDirsRecord, UnterminatedInstallDirIsRejected) {
    std::vector<uint8_t> record = Record(0, std::string(260, 'i'), "C:\\Data");
    DataDirectories dirs;
    EXPECT_FALSE(ComposeDataDirectories(record.data(), "", &dirs));
}

}  // namespace
}  // namespace vg
