// The simulation gives the same bytes in the Windows build as natively:
// every compiled species, grown here with the seed and tick count that the
// native build used for <VG_SPECIES_DIR>\grown\<NAME>.PLT (vgplant grow,
// tests/crossbuild/CMakeLists.txt), must equal that file byte for byte,
// header block and element records. And the simulation's sine, cosine and
// arc tangent give the bits the native build records for them.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "server/plant_file.h"
#include "simulation/advance.h"
#include "simulation/plant.h"
#include "simulation/plant_layout.h"
#include "simulation/plant_math.h"
#include "tests/plant_math_sweep.h"
#include "tests/wine/support/wine_support.h"

namespace vg {
namespace {

// As in tests/crossbuild/CMakeLists.txt.
const uint32_t kSeed = 12345;
const uint32_t kTicks = 10080;

std::vector<std::string> CompiledSpecies(const std::string& dir) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((dir + "\\*.PLT").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
    } while (FindNextFileA(h, &found));
    FindClose(h);
    return names;
}

// Where two byte strings first differ and how many 8-byte words differ in
// all ("" when they are equal).
std::string Difference(const std::string& what, const uint8_t* mine, const uint8_t* theirs, size_t size,
                       size_t recordSize) {
    size_t first = size, words = 0;
    for (size_t i = 0; i < size; i += 8) {
        size_t n = size - i < 8 ? size - i : 8;
        if (std::memcmp(mine + i, theirs + i, n) == 0) continue;
        words++;
        if (first == size) {
            first = i;
            while (mine[first] == theirs[first]) first++;
        }
    }
    if (words == 0) return "";
    char text[200];
    if (recordSize != 0) {
        std::snprintf(text, sizeof text, "%s: %zu of %zu words differ, first in record %zu at offset 0x%zX",
                      what.c_str(), words, size / 8, first / recordSize, first % recordSize);
    } else {
        std::snprintf(text, sizeof text, "%s: %zu of %zu words differ, first at offset 0x%zX", what.c_str(),
                      words, size / 8, first);
    }
    return text;
}

// Local time in UTC for the life of the guard; TZ as it was afterwards.
class UtcLocalTime {
public:
    UtcLocalTime() {
        if (const char* old = std::getenv("TZ")) oldTz_ = old;
        _putenv("TZ=UTC0");
        _tzset();
    }
    ~UtcLocalTime() {
        _putenv(("TZ=" + oldTz_).c_str());  // "TZ=" removes it
        _tzset();
    }

private:
    std::string oldTz_;
};

TEST(SimCrossBuild, GrownSpeciesEqualTheNativeBuildsByteForByte) {
    std::string dir = EnvPath("VG_SPECIES_DIR");
    if (dir.empty()) GTEST_SKIP() << "VG_SPECIES_DIR is not set";
    std::vector<std::string> names = CompiledSpecies(dir);
    if (names.empty()) GTEST_SKIP() << "no compiled species in " << dir << " (build the native tree first)";
    std::string grownDir = dir + "\\grown\\";
    if (GetFileAttributesA(grownDir.c_str()) == INVALID_FILE_ATTRIBUTES) {
        GTEST_SKIP() << "no native grown copies in " << grownDir << " (build the native tree first)";
    }

    // The native copies were grown with TZ=UTC; the day of the year comes
    // from local time, so it must be UTC here too.
    UtcLocalTime utcOnly;
    time_t probe = 1700004600;  // 2023-11-14 23:30 UTC
    std::tm local{}, utc{};
    ASSERT_EQ(localtime_s(&local, &probe), 0);
    ASSERT_EQ(gmtime_s(&utc, &probe), 0);
    ASSERT_EQ(local.tm_yday, utc.tm_yday) << "local time did not follow TZ=UTC0";
    ASSERT_EQ(local.tm_hour, utc.tm_hour) << "local time did not follow TZ=UTC0";

    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::string nativePath = grownDir + name;
        std::string native;
        if (!ReadWholeFile(nativePath, &native)) {
            ADD_FAILURE() << "no native grown copy " << nativePath;
            continue;
        }
        Plant plant;
        std::string reason;
        ASSERT_EQ(LoadPlantFile((dir + "\\" + name).c_str(), plant, &reason), 0) << reason;
        plant.randomState = kSeed;
        advancePlant(plant, kTicks);

        const size_t headerSize = plant.header.size();
        const size_t recordSize = ElementSize(plant);
        const size_t elementsSize = size_t(ElementCount(plant)) * recordSize;
        ASSERT_EQ(native.size(), headerSize + elementsSize)
            << "elements here " << ElementCount(plant) << "; the native copy has a different length";
        const uint8_t* theirs = reinterpret_cast<const uint8_t*>(native.data());
        std::string header = Difference("header block", plant.header.data(), theirs, headerSize, 0);
        std::string elements =
            Difference("element records", plant.elements.data(), theirs + headerSize, elementsSize, recordSize);
        EXPECT_EQ(header, "");
        EXPECT_EQ(elements, "");
    }
}

TEST(SimCrossBuild, TrigonometryGivesTheNativeBuildsBits) {
    // The value the native test PlantMath.ResultsOverAFixedArgumentSetHashAsRecorded pins.
    EXPECT_EQ(sweep::HashOfResults(sweep::kArguments), sweep::kRecordedHash);
}

}  // namespace
}  // namespace vg
