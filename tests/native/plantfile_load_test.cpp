// The loader and the saver: codes for truncated and inconsistent files,
// failing reads, the buffers after a load, and saves on disk (length,
// read-only file, no temporary left behind, old file kept when a save fails).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "server/plant_file.h"
#include "server/plant_file_io.h"
#include "tools/species/sample_plant.h"

namespace vg {
namespace {

// Gives each test its own copy of a valid file image, so a test can damage the bytes freely.
std::vector<uint8_t> SampleFile() { return PlantFileBytes(BuildSamplePlant().plant); }

// Runs the loader on bytes in memory, without touching the disk, and returns its code: 0 for
// success. The reason is optional and helps only when a test fails.
int ReadBytes(const std::vector<uint8_t>& bytes, Plant& plant, std::string* reason = nullptr) {
    MemoryPlantReader in(bytes.data(), bytes.size());
    return ReadPlant(in, plant, reason);
}

TEST(PlantLoad, SampleFileLoadsWithOneSpareZeroRecord) {
    const std::vector<uint8_t> bytes = SampleFile();
    Plant p;
    std::string reason;
    ASSERT_EQ(ReadBytes(bytes, p, &reason), 0) << reason;
    const uint32_t count = ElementCount(p), size = ElementSize(p);
    EXPECT_EQ(Get(HeaderBytes(p), PlantHeader::elementCapacity), count);
    // The buffer has room for one record more than the count, while elementCapacity still names
    // the count alone.
    ASSERT_EQ(p.elements.size(), size_t(count + 1) * size);
    EXPECT_TRUE(std::equal(p.header.begin(), p.header.end(), bytes.begin()));
    // Starts at the first byte after the counted records, so it looks at the spare record only.
    for (size_t k = size_t(count) * size; k < p.elements.size(); k++) ASSERT_EQ(p.elements[k], 0) << k;
    // The spare record belongs to memory and must not reach the file, so writing the loaded plant
    // gives the original length.
    EXPECT_EQ(PlantFileBytes(p).size(), bytes.size());
}

TEST(PlantLoad, CapacityInTheFileIsReplacedByTheCount) {
    std::vector<uint8_t> bytes = SampleFile();
    Set(bytes.data(), PlantHeader::elementCapacity, 999u);
    Plant p;
    ASSERT_EQ(ReadBytes(bytes, p), 0);
    // The sample has four elements. The 999 must not survive, since the buffer was sized from the
    // count and a larger capacity would promise records that are not there.
    EXPECT_EQ(Get(HeaderBytes(p), PlantHeader::elementCapacity), 4u);
}

// The length is a lower bound: too few bytes are refused with code 6, surplus ones are accepted.
TEST(PlantLoad, BytesAfterTheElementArrayAreIgnored) {
    std::vector<uint8_t> bytes = SampleFile();
    bytes.resize(bytes.size() + 100, 0x5A);
    Plant p;
    EXPECT_EQ(ReadBytes(bytes, p), 0);
}

// One way to damage a file image. The name becomes part of the test's name, so it must be unique
// and made of letters, digits or underscores; breakIt changes the bytes in place.
struct BrokenFile {
    const char* name;
    int code;
    std::function<void(std::vector<uint8_t>&)> breakIt;
};

// Damage to the block or its fields gives code 2, damage to the element array or the tree gives
// code 6. The sizes sit right at the limits: 3567 is one byte less than the fixed header of 3568,
// and b.size() + 1 is one byte more than the file has.
const BrokenFile kBrokenFiles[] = {
    {"Empty", 2, [](std::vector<uint8_t>& b) { b.clear(); }},
    {"ShorterThanTheFixedHeader", 2, [](std::vector<uint8_t>& b) { b.resize(3567); }},
    {"BlockSizeBelowTheFixedHeader", 2,
     [](std::vector<uint8_t>& b) { Set(b.data(), PlantHeader::blockSize, 3567u); }},
    {"BlockSizeBeyondTheFile", 2,
     [](std::vector<uint8_t>& b) { Set(b.data(), PlantHeader::blockSize, uint32_t(b.size() + 1)); }},
    {"BlockSizeHuge", 2, [](std::vector<uint8_t>& b) { Set(b.data(), PlantHeader::blockSize, 0xFFFFFFFFu); }},
    {"ElementSizeBelowTheFixedRecord", 2,
     [](std::vector<uint8_t>& b) { Set(b.data(), PlantHeader::elementSize, 0x12Fu); }},
    {"ElementCountZero", 2, [](std::vector<uint8_t>& b) { Set(b.data(), PlantHeader::elementCount, 0u); }},
    {"TruncatedInsideTheElements", 6, [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); }},
    {"ElementCountBeyondTheFile", 6,
     [](std::vector<uint8_t>& b) { Set(b.data(), PlantHeader::elementCount, 0x10000000u); }},
    {"ElementArrayHuge", 6,
     [](std::vector<uint8_t>& b) {
         // The product of the two fields must be formed in 64 bits. In 32 bits 0xFFFFFFFF times
         // 0xFFFFFFFF wraps to 1, and the file would seem long enough.
         Set(b.data(), PlantHeader::elementCount, 0xFFFFFFFFu);
         Set(b.data(), PlantHeader::elementSize, 0xFFFFFFFFu);
     }},
    {"HeaderTableBroken", 2, [](std::vector<uint8_t>& b) { Set(b.data(), PlantHeader::tickSeconds, 0u); }},
    {"ElementTreeBroken", 6,
     [](std::vector<uint8_t>& b) {
         // The records follow the header block directly, so the block size is the offset of the
         // root. A root with parent 5 breaks the tree, although every size in the file is right.
         uint32_t block = Get(b.data(), PlantHeader::blockSize);
         Set(b.data() + block, ElementRecord::parent, 5);
     }},
};

class PlantLoadBroken : public testing::TestWithParam<BrokenFile> {};

// A refused load must not leave half a plant behind: both buffers are empty whether the fault was
// found before or after they were filled.
TEST_P(PlantLoadBroken, IsRefusedAndLeavesThePlantEmpty) {
    std::vector<uint8_t> bytes = SampleFile();
    GetParam().breakIt(bytes);
    Plant p;
    std::string reason;
    EXPECT_EQ(ReadBytes(bytes, p, &reason), GetParam().code) << reason;
    EXPECT_FALSE(reason.empty());
    EXPECT_TRUE(p.header.empty());
    EXPECT_TRUE(p.elements.empty());
}

INSTANTIATE_TEST_SUITE_P(Files, PlantLoadBroken, testing::ValuesIn(kBrokenFiles),
                         [](const testing::TestParamInfo<BrokenFile>& i) { return std::string(i.param.name); });

// A reader whose n-th read fails: the loader reads the first 3568 bytes,
// then the header block, then the element records.
class FailingReader : public MemoryPlantReader {
public:
    // failAt counts from 1. A number beyond the last read makes a reader that never fails.
    FailingReader(const std::vector<uint8_t>& b, int failAt) : MemoryPlantReader(b.data(), b.size()), failAt_(failAt) {}
    bool ReadAt(uint64_t offset, uint8_t* to, size_t n) override {
        // The counter rises on every call, so exactly one read fails and any later one would reach
        // the base class again.
        if (++reads_ == failAt_) return false;
        return MemoryPlantReader::ReadAt(offset, to, n);
    }

private:
    int failAt_;
    int reads_ = 0;
};

TEST(PlantLoad, FailedReadsGiveTheirCodes) {
    const std::vector<uint8_t> bytes = SampleFile();
    // The three reads map to codes 2, 4 and 6. The fourth case expects success, which also shows
    // that a load makes no more than three reads.
    const struct { int failAt, code; } cases[] = {{1, 2}, {2, 4}, {3, 6}, {4, 0}};
    for (const auto& c : cases) {
        FailingReader in(bytes, c.failAt);
        Plant p;
        EXPECT_EQ(ReadPlant(in, p), c.code) << "read " << c.failAt << " fails";
    }
}

// --- on disk --------------------------------------------------------------------

class PlantFileOnDisk : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/vg_plantfile_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = dir_ + "/SAMPLE.PLT";
    }
    // Also runs after an ASSERT has ended a test early, so the clean-up belongs here. Results are
    // ignored because some of the files may not exist, and rmdir comes last since it removes only
    // an empty directory.
    void TearDown() override {
        chmod(path_.c_str(), 0644);
        std::remove(path_.c_str());
        std::remove((path_ + ".tmp").c_str());
        rmdir(dir_.c_str());
    }
    void Write(const std::vector<uint8_t>& bytes) {
        // The stream is a temporary that closes at the end of the statement, so the bytes are in
        // the file before the test goes on to load it.
        std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    // A missing or unreadable file gives an empty vector, which then differs from the expected
    // bytes or length.
    std::vector<uint8_t> Read() {
        std::ifstream in(path_, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    bool TemporaryLeft() { return access((path_ + ".tmp").c_str(), F_OK) == 0; }

    std::string dir_, path_;
};

TEST_F(PlantFileOnDisk, MissingFileIsCodeOne) {
    Plant p;
    EXPECT_EQ(LoadPlantFile(path_.c_str(), p), 1);
}

TEST_F(PlantFileOnDisk, SaveWritesExactlyTheBlockAndTheRecords) {
    Write(SampleFile());
    Plant p;
    ASSERT_EQ(LoadPlantFile(path_.c_str(), p), 0);
    Set(HeaderBytes(p), PlantHeader::capacityStep, 4u);
    // The array in memory is larger than the file's share of it.
    p.elements.resize(p.elements.size() + 10 * ElementSize(p), 0);
    // Loading gave 4 + 1 records and ten more make 15, so the header and the buffer agree about
    // the larger array.
    Set(HeaderBytes(p), PlantHeader::elementCapacity, 15u);
    ASSERT_EQ(SavePlantFile(path_.c_str(), p), 0);
    std::vector<uint8_t> saved = Read();
    // Only the four counted records are written, not the eleven spare ones.
    EXPECT_EQ(saved.size(), p.header.size() + size_t(ElementCount(p)) * ElementSize(p));
    EXPECT_FALSE(TemporaryLeft());
    Plant again;
    EXPECT_EQ(LoadPlantFile(path_.c_str(), again), 0);
}

TEST_F(PlantFileOnDisk, SaveShortensALongerFile) {
    std::vector<uint8_t> bytes = SampleFile();
    // The length without the 5000 surplus bytes; a save that merely wrote over the start of the
    // file would leave that tail in place.
    const size_t exact = bytes.size();
    bytes.resize(exact + 5000, 0x77);
    Write(bytes);
    Plant p;
    ASSERT_EQ(LoadPlantFile(path_.c_str(), p), 0);
    ASSERT_EQ(SavePlantFile(path_.c_str(), p), 0);
    EXPECT_EQ(Read().size(), exact);
}

TEST_F(PlantFileOnDisk, ReadOnlyFileIsSaved) {
    Write(SampleFile());
    Plant p;
    ASSERT_EQ(LoadPlantFile(path_.c_str(), p), 0);
    // For an ordinary user this mode refuses opening the file for writing, so the save cannot rely
    // on doing that.
    ASSERT_EQ(chmod(path_.c_str(), 0444), 0);
    // A value to recognise the new contents by, so that a save which reports 0 but leaves the old
    // file is noticed.
    Set(HeaderBytes(p), PlantHeader::tickCount, 1234u);
    ASSERT_EQ(SavePlantFile(path_.c_str(), p), 0);
    std::vector<uint8_t> saved = Read();
    ASSERT_GE(saved.size(), PlantHeader::kFixedSize);
    EXPECT_EQ(Get(saved.data(), PlantHeader::tickCount), 1234u);
}

TEST_F(PlantFileOnDisk, RootAloneLoadsAndSavesAsBlockAndOneRecord) {
    SamplePlant s = BuildSamplePlant();
    Plant& p = s.plant;
    Set(HeaderBytes(p), PlantHeader::elementCount, 1u);
    // The counts must follow the shortened array, because the loader refuses a childCount or rule
    // count that disagrees with the tree.
    Set(ElementAt(p, 0), ElementRecord::childCount, 0u);
    Set(ElementAt(p, 0), ElementRecord::ruleCount(0), int8_t(0));
    Write(PlantFileBytes(p));
    Plant loaded;
    std::string reason;
    ASSERT_EQ(LoadPlantFile(path_.c_str(), loaded, &reason), 0) << reason;
    ASSERT_EQ(SavePlantFile(path_.c_str(), loaded), 0);
    EXPECT_EQ(Read().size(), p.header.size() + ElementSize(p));
}

TEST_F(PlantFileOnDisk, FailedSaveKeepsTheOldFile) {
    const std::vector<uint8_t> bytes = SampleFile();
    Write(bytes);
    Plant p;
    ASSERT_EQ(LoadPlantFile(path_.c_str(), p), 0);
    // A directory where the temporary file would go: it cannot be created.
    ASSERT_EQ(mkdir((path_ + ".tmp").c_str(), 0755), 0);
    // The save gives up before it touches the real file, which the comparison below confirms byte
    // for byte.
    EXPECT_EQ(SavePlantFile(path_.c_str(), p), 1);
    // Goes before the check so that nothing but the plant file is left in the directory.
    rmdir((path_ + ".tmp").c_str());
    EXPECT_EQ(Read(), bytes);
}

TEST_F(PlantFileOnDisk, PlantWhoseBuffersDisagreeIsNotWritten) {
    const std::vector<uint8_t> bytes = SampleFile();
    Write(bytes);
    Plant p;
    ASSERT_EQ(LoadPlantFile(path_.c_str(), p), 0);
    // Leaves one record while elementCount still says four. Writing four would read past the end
    // of the buffer, so the save must refuse with code 2.
    p.elements.resize(ElementSize(p));  // fewer records than elementCount
    EXPECT_EQ(SavePlantFile(path_.c_str(), p), 2);
    EXPECT_EQ(Read(), bytes);
}

}  // namespace
}  // namespace vg
