// The plant file routines on Windows: sharing, retries while another
// handle holds the file, the read-only flag, the exact length after a save,
// and the compiled species of the repository.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "server/plant_file.h"
#include "simulation/plant_elements.h"
#include "tools/species/sample_plant.h"

namespace vg {
namespace {

// Each test gets a directory of its own process, so two runs at once do not touch each other's
// files. Tests within one process reuse the same names one after the other, so whatever TearDown
// leaves behind would be there for the next test.
class PlantFileWin32 : public testing::Test {
protected:
    void SetUp() override {
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        // GetTempPathA returns a path that ends in a backslash, so none is added here.
        dir_ = std::string(temp) + "vg_plantfile_" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(dir_.c_str(), nullptr);
        path_ = dir_ + "\\SAMPLE.PLT";
    }
    void TearDown() override {
        // DeleteFileA refuses a file with the read-only flag, which a test that stops early may
        // leave set.
        SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path_.c_str());
        DeleteFileA((path_ + ".tmp").c_str());
        // Only an empty directory can be removed, so both files have to go first.
        RemoveDirectoryA(dir_.c_str());
    }
    void Write(const std::vector<uint8_t>& bytes) {
        HANDLE h = CreateFileA(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD put = 0;
        WriteFile(h, bytes.data(), DWORD(bytes.size()), &put, nullptr);
        // Closed before the length is checked, so a short write does not leave a handle that
        // blocks later opens.
        CloseHandle(h);
        ASSERT_EQ(put, bytes.size());
    }
    // Gives an empty vector when the file cannot be opened, so a comparison with the expected
    // bytes fails instead of reading nothing valid.
    std::vector<uint8_t> Read() {
        std::vector<uint8_t> bytes;
        HANDLE h = CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) return bytes;
        bytes.resize(GetFileSize(h, nullptr));
        DWORD got = 0;
        ReadFile(h, bytes.data(), DWORD(bytes.size()), &got, nullptr);
        CloseHandle(h);
        bytes.resize(got);
        return bytes;
    }
    // Asks for the attributes without opening a data handle. A missing file counts as 0, and the
    // low half of the size is enough for files this small.
    DWORD Length() {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExA(path_.c_str(), GetFileExInfoStandard, &data)) return 0;
        return data.nFileSizeLow;
    }

    std::string dir_, path_;
};

// Holds the plant file open without sharing for a given time.
struct Holder {
    HANDLE file;
    DWORD ms;
};
DWORD WINAPI HoldThenClose(void* arg) {
    Holder* h = static_cast<Holder*>(arg);
    Sleep(h->ms);
    CloseHandle(h->file);
    return 0;
}

bool OpenableForSharedReading(const std::string& path) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

// SetUp makes only the directory, so nothing exists at path_ here.
TEST_F(PlantFileWin32, MissingFileIsCodeOne) {
    Plant p;
    EXPECT_EQ(LoadPlantFile(path_.c_str(), p), 1);
}

// The load starts while the other handle still shuts everyone out, so it can only succeed by
// trying again until the thread closes that handle after three seconds.
TEST_F(PlantFileWin32, FileHeldWithoutSharingForThreeSecondsStillLoads) {
    Write(PlantFileBytes(BuildSamplePlant().plant));
    Holder holder{CreateFileA(path_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), 3000};
    ASSERT_NE(holder.file, INVALID_HANDLE_VALUE);
    // Checks the premise: if the file could be opened now, the load would pass without a single
    // retry.
    ASSERT_FALSE(OpenableForSharedReading(path_)) << "the holder must keep others out";
    HANDLE thread = CreateThread(nullptr, 0, HoldThenClose, &holder, 0, nullptr);
    Plant p;
    std::string reason;
    EXPECT_EQ(LoadPlantFile(path_.c_str(), p, &reason), 0) << reason;
    EXPECT_EQ(ElementCount(p), 4u);
    // The holder lives on this stack, and TearDown cannot delete the file while it is open. The
    // thread has closed the file handle itself, so only the thread handle is left to close.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

// The loader must give up before the twelve seconds are over, and then reports the same code as
// for a missing file. The wait at the end makes this test last the full hold.
TEST_F(PlantFileWin32, FileHeldLongerThanTwentyAttemptsIsCodeOne) {
    Write(PlantFileBytes(BuildSamplePlant().plant));
    Holder holder{CreateFileA(path_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), 12000};
    ASSERT_NE(holder.file, INVALID_HANDLE_VALUE);
    HANDLE thread = CreateThread(nullptr, 0, HoldThenClose, &holder, 0, nullptr);
    Plant p;
    EXPECT_EQ(LoadPlantFile(path_.c_str(), p), 1);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

// For this to work the loader must ask for read access only and share reading itself, since the
// open reader allows nothing else.
TEST_F(PlantFileWin32, SharedReaderDoesNotBlockTheLoader) {
    Write(PlantFileBytes(BuildSamplePlant().plant));
    HANDLE reader = CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    Plant p;
    EXPECT_EQ(LoadPlantFile(path_.c_str(), p), 0) << "a shared reader does not block the loader";
    CloseHandle(reader);
}

TEST_F(PlantFileWin32, ReadOnlyFileIsSavedAndLosesTheFlag) {
    Write(PlantFileBytes(BuildSamplePlant().plant));
    Plant p;
    ASSERT_EQ(LoadPlantFile(path_.c_str(), p), 0);
    ASSERT_TRUE(SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_READONLY));
    // A changed field tells the saved file from the one written at the start.
    Set(HeaderBytes(p), PlantHeader::tickCount, 4321u);
    EXPECT_EQ(SavePlantFile(path_.c_str(), p), 0);
    EXPECT_FALSE(GetFileAttributesA(path_.c_str()) & FILE_ATTRIBUTE_READONLY);
    std::vector<uint8_t> saved = Read();
    // Stops here on a short file, so that Get does not read past the buffer.
    ASSERT_GE(saved.size(), size_t(PlantHeader::kFixedSize));
    EXPECT_EQ(Get(saved.data(), PlantHeader::tickCount), 4321u);
}

// The 3000 extra bytes must neither upset the load nor survive the save, so the new file has to
// end right after the last element record.
TEST_F(PlantFileWin32, LengthAfterSaveIsBlockPlusRecords) {
    std::vector<uint8_t> bytes = PlantFileBytes(BuildSamplePlant().plant);
    bytes.resize(bytes.size() + 3000, 0x33);  // longer before the save
    Write(bytes);
    Plant p;
    ASSERT_EQ(LoadPlantFile(path_.c_str(), p), 0);
    const DWORD expected = DWORD(Get(HeaderBytes(p), PlantHeader::blockSize) +
                                 ElementCount(p) * Get(HeaderBytes(p), PlantHeader::elementSize));
    EXPECT_EQ(SavePlantFile(path_.c_str(), p), 0);
    EXPECT_EQ(Length(), expected);
    // Invalid attributes mean that there is no such file: the temporary file is gone after a good
    // save.
    EXPECT_EQ(GetFileAttributesA((path_ + ".tmp").c_str()), INVALID_FILE_ATTRIBUTES);
}

// The sample has four elements. Cutting the count to one also means clearing the root's child and
// rule counts, or the root would still refer to records that are no longer counted.
TEST_F(PlantFileWin32, RootAloneLoadsAndSaves) {
    SamplePlant s = BuildSamplePlant();
    Set(HeaderBytes(s.plant), PlantHeader::elementCount, 1u);
    Set(ElementAt(s.plant, 0), ElementRecord::childCount, 0u);
    Set(ElementAt(s.plant, 0), ElementRecord::ruleCount(0), int8_t(0));
    Write(PlantFileBytes(s.plant));
    Plant p;
    std::string reason;
    ASSERT_EQ(LoadPlantFile(path_.c_str(), p, &reason), 0) << reason;
    EXPECT_EQ(SavePlantFile(path_.c_str(), p), 0);
    EXPECT_EQ(Length(), DWORD(s.plant.header.size() + ElementSize(s.plant)));
}

// The reader shares reading but neither writing nor deleting, so the file cannot be replaced. The
// save must report 1, leave the old bytes whole and clean up its temporary file. The same plant
// can then be saved once the reader is gone.
TEST_F(PlantFileWin32, SaveWhileTheFileIsHeldKeepsTheOldFile) {
    const std::vector<uint8_t> bytes = PlantFileBytes(BuildSamplePlant().plant);
    Write(bytes);
    Plant p;
    ASSERT_EQ(LoadPlantFile(path_.c_str(), p), 0);
    Set(HeaderBytes(p), PlantHeader::tickCount, 99u);
    HANDLE reader = CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_EQ(SavePlantFile(path_.c_str(), p), 1);
    CloseHandle(reader);
    EXPECT_EQ(Read(), bytes);
    EXPECT_EQ(GetFileAttributesA((path_ + ".tmp").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(SavePlantFile(path_.c_str(), p), 0) << "the next save goes through";
}

// breakIt damages a valid file image in place. It is a plain function pointer, so the lambdas may
// not capture anything.
struct BrokenCase {
    const char* name;
    int code;
    void (*breakIt)(std::vector<uint8_t>&);
};

TEST_F(PlantFileWin32, BrokenFilesGiveTheirCodes) {
    const BrokenCase cases[] = {
        {"truncated header", 2, [](std::vector<uint8_t>& b) { b.resize(3000); }},
        {"blockSize past the file", 2,
         [](std::vector<uint8_t>& b) { Set(b.data(), PlantHeader::blockSize, uint32_t(b.size() + 8)); }},
        {"truncated elements", 6, [](std::vector<uint8_t>& b) { b.resize(b.size() - 10); }},
        {"curve divisor 0", 2,
         [](std::vector<uint8_t>& b) {
             // The curve is copied out, changed and written back whole, so its other fields stay
             // valid and only the divisor can be the cause.
             CurveRef c = Get(b.data(), PlantHeader::useBySeason);
             c.divisor = 0;
             Set(b.data(), PlantHeader::useBySeason, c);
         }},
        {"broken tree", 6,
         [](std::vector<uint8_t>& b) {
             // The element records start at blockSize, so this is the first one, and it now names
             // index 0, itself, as its parent.
             Set(b.data() + Get(b.data(), PlantHeader::blockSize), ElementRecord::parent, 0);
         }},
    };
    for (const BrokenCase& c : cases) {
        // Every case starts from fresh bytes, so damage does not add up between cases.
        std::vector<uint8_t> bytes = PlantFileBytes(BuildSamplePlant().plant);
        c.breakIt(bytes);
        Write(bytes);
        Plant p;
        std::string reason;
        EXPECT_EQ(LoadPlantFile(path_.c_str(), p, &reason), c.code) << c.name << ": " << reason;
        // A refused file leaves no header in the plant, even with code 6, where the fault lies in
        // the elements behind it.
        EXPECT_TRUE(p.header.empty()) << c.name;
    }
}

TEST(PlantElements32Bit, StepWhoseArrayPassesTheAddressSpaceAddsNothing) {
    // 0x00E00000 records of 308 bytes are 4.5 GB: the size wraps in 32 bits.
    SamplePlant s = BuildSamplePlant();
    // 14,680,064 * 308 is 4,521,459,712, which wraps to 226,492,416. An allocation of that size
    // could succeed and be far too small, so the product must be checked before it is used.
    Set(HeaderBytes(s.plant), PlantHeader::capacityStep, 0x00E00000u);
    const Plant before = s.plant;
    EXPECT_EQ(addElement(s.plant, 1, 0), nullptr);
    // The refusal has to come before any change: header and elements must both equal the copy
    // taken before the call.
    EXPECT_EQ(s.plant.header, before.header);
    EXPECT_EQ(s.plant.elements, before.elements);
}

TEST(PlantFileSpecies, EveryCompiledSpeciesLoads) {
    const char* dir = std::getenv("VG_SPECIES_DIR");
    if (!dir || !*dir) GTEST_SKIP() << "VG_SPECIES_DIR not set";
    WIN32_FIND_DATAA found;
    std::string pattern = std::string(dir) + "\\*.PLT";
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    // Must stop here on failure, because found is filled in only when the search succeeds.
    ASSERT_NE(search, INVALID_HANDLE_VALUE) << "no plant files in " << dir;
    int loaded = 0;
    // FindFirstFileA has already delivered the first name, so the body runs before the next one is
    // fetched.
    do {
        std::string path = std::string(dir) + "\\" + found.cFileName;
        Plant p;
        std::string reason;
        // EXPECT rather than ASSERT, so one bad file does not hide the others and the search
        // handle is still closed.
        EXPECT_EQ(LoadPlantFile(path.c_str(), p, &reason), 0) << path << ": " << reason;
        loaded++;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    EXPECT_GE(loaded, 2);
}

}  // namespace
}  // namespace vg
