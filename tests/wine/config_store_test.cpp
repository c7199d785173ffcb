// The configuration store on a real Windows file system and registry:
// settings files, directory creation, the install record and the data
// directories, and the start list.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/config_store.h"
#include "wine_support.h"

namespace vg {
namespace {

// Drives the configuration store against real files and a real registry key, comparing returned
// byte counts and codes with what ends up on disk. The store finds its files through the global
// buffers userDataDir and commonDataDir: the first fixture points both at a new folder for each
// test, while the second writes install records and lets InitDataDirectories fill them. Both
// fixtures empty the buffers afterwards, so no test inherits another's directories. The second
// also saves the registry value it replaces, since that outlives the process.
bool IsDirectory(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// True for a directory as well as a file.
bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Each test works in a fresh folder of the bench's data folder and points
// both data directories at it.
class ConfigStoreOnWine : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test's own name makes the folder, so files left by one test can't be found by
        // another.
        root = EnvPath("VG_DATA_DIR") + "\\config_" + info->name();
        ASSERT_TRUE(FreshDirectory(root));
        std::strcpy(userDataDir, root.c_str());
        std::strcpy(commonDataDir, root.c_str());
    }
    void TearDown() override { userDataDir[0] = commonDataDir[0] = '\0'; }
    std::string root;
};

// The two files get different units, 1 and 0. The second read goes into a record that still holds
// 1, so the 0 must come from Options.dcf.
TEST_F(ConfigStoreOnWine, IndexThreeLandsInOptions3AndNoIndexInOptions) {
    OptionsRecord options;
    options.temperatureUnit = 1;
    EXPECT_EQ(ConfigWrite("Options", 3, &options, sizeof options, kScopeUser), 28);
    EXPECT_TRUE(Exists(root + "\\Options3.dcf"));
    EXPECT_FALSE(Exists(root + "\\Options.dcf"));
    options.temperatureUnit = 0;
    EXPECT_EQ(ConfigWrite("Options", kNoIndex, &options, sizeof options, kScopeUser), 28);
    EXPECT_EQ(ReadWholeFile(root + "\\Options.dcf").size(), 28u);

    OptionsRecord read;
    EXPECT_EQ(ConfigRead("Options", 3, &read, sizeof read, kScopeUser), 28);
    EXPECT_EQ(read.temperatureUnit, 1);
    EXPECT_EQ(ConfigRead("Options", kNoIndex, &read, sizeof read, kScopeUser), 28);
    EXPECT_EQ(read.temperatureUnit, 0);
}

TEST_F(ConfigStoreOnWine, CommonScopeUsesTheCommonDirectory) {
    // Only the user directory is moved, to a folder that doesn't exist; a write that used the
    // wrong scope would create it.
    const std::string user = root + "\\someone";
    std::strcpy(userDataDir, user.c_str());
    const int32_t tab = 2;
    EXPECT_EQ(ConfigWrite("SelTabIndex", kNoIndex, &tab, 4, kScopeCommon), 4);
    EXPECT_TRUE(Exists(root + "\\SelTabIndex.dcf"));
    EXPECT_FALSE(Exists(user));
}

TEST_F(ConfigStoreOnWine, WriteIntoAMissingUserDirectoryCreatesItAndItsParents) {
    const std::string user = root + "\\one\\two\\alice";
    std::strcpy(userDataDir, user.c_str());
    const int32_t tab = 1;
    EXPECT_EQ(ConfigWrite("SelTabIndex", kNoIndex, &tab, 4, kScopeUser), 4);
    EXPECT_TRUE(IsDirectory(root + "\\one\\two"));
    // The length is given because the text holds zero bytes: the int32 1 is stored as 1, 0, 0, 0,
    // lowest byte first.
    EXPECT_EQ(ReadWholeFile(user + "\\SelTabIndex.dcf"), std::string("\1\0\0\0", 4));
}

// A read that finds no file returns 0 and leaves the caller's record as it was, so callers can
// fill in defaults first.
TEST_F(ConfigStoreOnWine, MissingSettingLeavesTheDefaults) {
    OptionsRecord options;
    EXPECT_EQ(ConfigRead("Options", kNoIndex, &options, sizeof options, kScopeUser), 0);
    const OptionsRecord defaults;
    EXPECT_EQ(std::memcmp(&options, &defaults, sizeof options), 0);
}

TEST_F(ConfigStoreOnWine, CreateDirectoryPathMakesTwoMissingLevelsAndRestoresTheBuffer) {
    char path[kPathSize];
    const std::string wanted = root + "\\second\\third";
    std::strcpy(path, wanted.c_str());
    char before[kPathSize];
    // Keeps the whole buffer, not just the string, so a change behind the terminator would show
    // too.
    std::memcpy(before, path, sizeof path);
    EXPECT_EQ(CreateDirectoryPath(path), 0);
    EXPECT_EQ(std::memcmp(path, before, sizeof path), 0);
    EXPECT_TRUE(IsDirectory(root + "\\second"));
    EXPECT_TRUE(IsDirectory(wanted));
    EXPECT_EQ(CreateDirectoryPath(path), 0);  // already there
}

// Result 1 means a level could not be made, here because a file has its name; the path must be
// restored on this way out as well. Result 2 means there was no path to work on, empty or null.
TEST_F(ConfigStoreOnWine, CreateDirectoryPathReportsALevelBlockedByAFile) {
    ASSERT_TRUE(WriteWholeFile(root + "\\blocker", std::string("x")));
    char path[kPathSize];
    const std::string wanted = root + "\\blocker\\inside\\deeper";
    std::strcpy(path, wanted.c_str());
    EXPECT_EQ(CreateDirectoryPath(path), 1);
    EXPECT_STREQ(path, wanted.c_str());
    char empty[1] = "";
    EXPECT_EQ(CreateDirectoryPath(empty), 2);
    EXPECT_EQ(CreateDirectoryPath(nullptr), 2);
}

// 0 means the directory is there afterwards, whether new or old. 1 covers a file of that name and
// a missing parent, as this call makes a single level only, unlike CreateDirectoryPath.
TEST_F(ConfigStoreOnWine, CreateDirectoryWithRetryTellsThereFromNotCreated) {
    EXPECT_EQ(CreateDirectoryWithRetry((root + "\\new").c_str()), 0);
    EXPECT_TRUE(IsDirectory(root + "\\new"));
    EXPECT_EQ(CreateDirectoryWithRetry((root + "\\new").c_str()), 0);  // already there
    ASSERT_TRUE(WriteWholeFile(root + "\\file", std::string("x")));
    EXPECT_EQ(CreateDirectoryWithRetry((root + "\\file").c_str()), 1);
    EXPECT_EQ(CreateDirectoryWithRetry((root + "\\no\\parent").c_str()), 1);
}

TEST_F(ConfigStoreOnWine, FileBytesRoundTripSizeAndTruncation) {
    const std::string path = root + "\\bytes.bin";
    EXPECT_EQ(WriteFileBytes(path.c_str(), "0123456789", 10), 10);
    // With no buffer and size 0 the call returns the file's size instead of copying.
    EXPECT_EQ(ReadFileBytes(path.c_str(), nullptr, 0), 10);
    // Zero-filled, so the 4 bytes read below are followed by a terminator and can be compared as a
    // string.
    char buffer[16] = {};
    EXPECT_EQ(ReadFileBytes(path.c_str(), buffer, 4), 4);
    EXPECT_STREQ(buffer, "0123");
    EXPECT_EQ(ReadFileBytes(path.c_str(), buffer, sizeof buffer), 10);
    EXPECT_EQ(WriteFileBytes(path.c_str(), "ab", 2), 2);  // truncated, not overlaid
    EXPECT_EQ(ReadWholeFile(path), "ab");
    EXPECT_EQ(ReadFileBytes((root + "\\missing.bin").c_str(), buffer, 4), 0);
    EXPECT_EQ(WriteFileBytes((root + "\\no\\such\\dir.bin").c_str(), "ab", 2), 0);
}

TEST_F(ConfigStoreOnWine, FilesAreSharedForReadingAndWriting) {
    // Another process holding a settings file open for writing (sharing as
    // the store does) does not keep the store from reading or replacing it.
    const std::string path = root + "\\SelTabIndex.dcf";
    ASSERT_TRUE(WriteWholeFile(path, std::string("\1\0\0\0", 4)));
    // Windows checks sharing both ways: this handle lets others read and write, and the store's
    // own opens must in turn allow the reading and writing this handle already has.
    HANDLE other = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    int32_t tab = 0;
    EXPECT_EQ(ConfigRead("SelTabIndex", kNoIndex, &tab, 4, kScopeUser), 4);
    EXPECT_EQ(tab, 1);
    tab = 2;
    EXPECT_EQ(ConfigWrite("SelTabIndex", kNoIndex, &tab, 4, kScopeUser), 4);
    // Closed only after the write, so the store had to replace the contents while the other handle
    // was open.
    CloseHandle(other);
    EXPECT_EQ(ReadWholeFile(path), std::string("\2\0\0\0", 4));
}

TEST_F(ConfigStoreOnWine, StartListOfOneHundredBytesGetsTheStarterPlantInSlotZero) {
    // Names sit 16 bytes apart. Slot 0 loses MINE.PLT to the starter plant, slot 1 keeps FERN.PLT,
    // and byte 100, the first one past the file's data, must be set to zero in a list that starts
    // uninitialised.
    std::string onDisk(100, '\0');
    std::memcpy(&onDisk[0], "MINE.PLT", 8);
    std::memcpy(&onDisk[16], "FERN.PLT", 8);
    ASSERT_TRUE(WriteWholeFile(root + "\\StartPlants.dcf", onDisk));
    uint8_t list[kStartPlantsSize];
    ReadStartPlants(list);
    EXPECT_STREQ(reinterpret_cast<const char*>(list), "STARTER1.PLT");
    EXPECT_STREQ(reinterpret_cast<const char*>(list + 16), "FERN.PLT");
    EXPECT_EQ(list[100], 0);
}

// The install record: tests replace the bench's value and put it back.
class InstallRecordOnWine : public ::testing::Test {
protected:
    void SetUp() override {
        // KEY_WOW64_32KEY selects the 32-bit view of the registry, whatever the bitness of the
        // test program.
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Veltrane", 0, nullptr, 0,
                                  KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // On input the size of the buffer, on return the length of the value, which TearDown needs
        // to write back the same bytes.
        DWORD size = sizeof saved;
        hadValue = RegQueryValueExA(key, "Verdigrove", nullptr, nullptr, saved, &size) == ERROR_SUCCESS;
        savedSize = size;
    }
    void TearDown() override {
        if (hadValue) RegSetValueExA(key, "Verdigrove", 0, REG_BINARY, saved, savedSize);
        // Most tests never create the probe value; deleting a missing one just returns an error,
        // which is ignored.
        RegDeleteValueA(key, "VerdigroveProbe");
        RegCloseKey(key);
        userDataDir[0] = commonDataDir[0] = installDir[0] = '\0';
    }
    void SetValue(const char* name, const std::vector<uint8_t>& bytes) {
        ASSERT_EQ(RegSetValueExA(key, name, 0, REG_BINARY, bytes.data(), DWORD(bytes.size())), ERROR_SUCCESS);
    }
    // Builds a record with the per-user flag at byte 14, the install directory at 16 and the data
    // directory at 276. The rest is zero, which also ends both strings. size must leave room for
    // dataDir and its terminator after byte 276.
    static std::vector<uint8_t> Record(uint16_t perUser, const char* dataDir, size_t size = 540) {
        std::vector<uint8_t> record(size, 0);
        record[14] = uint8_t(perUser);
        std::strcpy(reinterpret_cast<char*>(&record[16]), "C:\\Verdigrove");
        std::strcpy(reinterpret_cast<char*>(&record[276]), dataDir);
        return record;
    }
    HKEY key = nullptr;
    uint8_t saved[4096];
    DWORD savedSize = 0;
    bool hadValue = false;
};

TEST_F(InstallRecordOnWine, TheBenchRecordGivesEqualDirectories) {
    // The bench must have provided a record, or there is nothing to compare with its environment
    // variables.
    ASSERT_TRUE(hadValue);
    EXPECT_EQ(InitDataDirectories(), 0);
    EXPECT_STRCASEEQ(userDataDir, EnvPath("VG_DATA_DIR").c_str());
    EXPECT_STREQ(userDataDir, commonDataDir);
    EXPECT_STRCASEEQ(installDir, EnvPath("VG_INSTALL_DIR").c_str());
}

// With the flag set, the record's directory stays the common one and the user's is a folder below
// it named after the Windows account.
TEST_F(InstallRecordOnWine, PerUserDirectoryEndsInTheUserName) {
    SetValue("Verdigrove", Record(1, "C:\\VgData"));
    char user[300] = "";
    DWORD length = sizeof user;
    ASSERT_TRUE(GetUserNameA(user, &length));
    ASSERT_NE(user[0], '\0');
    EXPECT_EQ(InitDataDirectories(), 0);
    EXPECT_STREQ(commonDataDir, "C:\\VgData");
    EXPECT_EQ(std::string(userDataDir), std::string("C:\\VgData\\") + user);
}

TEST_F(InstallRecordOnWine, SharedDirectoriesAreEqual) {
    SetValue("Verdigrove", Record(0, "C:\\VgData"));
    EXPECT_EQ(InitDataDirectories(), 0);
    EXPECT_STREQ(userDataDir, "C:\\VgData");
    EXPECT_STREQ(commonDataDir, "C:\\VgData");
}

TEST_F(InstallRecordOnWine, ShortRecordMakesInitFailAndSetsNothing) {
    // 539 is one byte short of the 540 a record needs.
    SetValue("Verdigrove", Record(0, "C:\\VgData", 539));
    EXPECT_EQ(InitDataDirectories(), 1);
    EXPECT_STREQ(userDataDir, "");
    EXPECT_STREQ(commonDataDir, "");
}

// Byte 539 is the last to be copied and 540 the first left out. The 0xEE filling shows this:
// record[540] must keep it, although the stored value has 0x77 there.
TEST_F(InstallRecordOnWine, ReadCopiesAtMost540Bytes) {
    std::vector<uint8_t> longer = Record(0, "C:\\VgData", 600);
    longer[539] = 0x5A;
    longer[540] = 0x77;
    SetValue("VerdigroveProbe", longer);
    uint8_t record[560];
    std::memset(record, 0xEE, sizeof record);
    EXPECT_EQ(ReadInstallRecord("VerdigroveProbe", record), 540);
    EXPECT_EQ(record[539], 0x5A);
    EXPECT_EQ(record[540], 0xEE);

    // An empty value and a missing one both give 0, so the result doesn't tell them apart.
    SetValue("VerdigroveProbe", {});
    EXPECT_EQ(ReadInstallRecord("VerdigroveProbe", record), 0);
    EXPECT_EQ(ReadInstallRecord("NoSuchValue", record), 0);
}

// Together with the 539-byte case this makes 540 a minimum, not an exact size: the extra 160 bytes
// are ignored.
TEST_F(InstallRecordOnWine, LongerRecordIsAccepted) {
    SetValue("Verdigrove", Record(0, "C:\\VgData", 700));
    EXPECT_EQ(InitDataDirectories(), 0);
    EXPECT_STREQ(commonDataDir, "C:\\VgData");
}

}  // namespace
}  // namespace vg
