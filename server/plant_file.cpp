// Loading and saving the plant file: the header block and the element array,
// read and written whole through the file interface of plant_file_io.h, and
// checked by ValidatePlant before anyone follows an offset.
#include "server/plant_file.h"

#include <cstdint>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "server/plant_file_io.h"

namespace vg {

namespace {

// Hands back the code it was given, so a caller can word the reason, empty the plant and return in
// one statement. Both numbers are passed as unsigned long long, so fmt may use only %llu, at most
// twice. clear() alone would keep the memory, hence the shrink_to_fit calls.
int Fail(int code, std::string* reason, Plant& plant, const char* fmt, uint64_t a = 0, uint64_t b = 0) {
    if (reason) {
        char text[200];
        std::snprintf(text, sizeof text, fmt, (unsigned long long)a, (unsigned long long)b);
        *reason = text;
    }
    plant.header.clear();
    plant.header.shrink_to_fit();
    plant.elements.clear();
    plant.elements.shrink_to_fit();
    return code;
}

bool Allocate(std::vector<uint8_t>& buffer, uint64_t size) {
    // The size comes from numbers in the file, so running out of memory is an ordinary result here
    // and not an exception for the caller. On a 32-bit build a size above SIZE_MAX would be cut by
    // the cast below and give too small a buffer.
    if (size > SIZE_MAX) return false;
    try {
        buffer.assign(size_t(size), 0);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

}  // namespace

int ReadPlant(PlantFileReader& file, Plant& plant, std::string* reason) {
    const uint64_t fileSize = file.Size();
    uint8_t fixed[PlantHeader::kFixedSize];
    if (fileSize < PlantHeader::kFixedSize || !file.ReadAt(0, fixed, sizeof fixed))
        return Fail(2, reason, plant, "file is %llu bytes long, shorter than the 3568 bytes of the header",
                    fileSize);

    // These three come from the fixed part on the stack, so they are checked against the file's
    // real length before any memory is asked for on their word.
    const uint32_t blockSize = Get(fixed, PlantHeader::blockSize);
    const uint32_t elementSize = Get(fixed, PlantHeader::elementSize);
    const uint32_t elementCount = Get(fixed, PlantHeader::elementCount);
    if (blockSize < PlantHeader::kFixedSize)
        return Fail(2, reason, plant, "blockSize %llu is below 3568", blockSize);
    if (blockSize > fileSize)
        return Fail(2, reason, plant, "blockSize %llu is beyond the end of the file (%llu bytes)", blockSize,
                    fileSize);
    if (elementSize < ElementRecord::kFixedSize)
        return Fail(2, reason, plant, "elementSize %llu is below 0x130", elementSize);
    if (elementCount == 0) return Fail(2, reason, plant, "elementCount is 0: there is no root element");

    if (!Allocate(plant.header, blockSize))
        return Fail(3, reason, plant, "no memory for the header block of %llu bytes", blockSize);
    if (!file.ReadAt(0, plant.header.data(), blockSize))
        return Fail(4, reason, plant, "reading the header block of %llu bytes failed", blockSize);

    // The product is formed in 64 bits because two 32-bit factors can pass 4 GB. The subtraction
    // below cannot wrap, since blockSize was found to be no larger than fileSize.
    const uint64_t arraySize = uint64_t(elementCount) * elementSize;
    if (arraySize > fileSize - blockSize)
        return Fail(6, reason, plant, "the file ends inside the element records (%llu elements need %llu bytes)",
                    elementCount, arraySize);
    // One spare record, zeroed, as the first child will need it.
    if (!Allocate(plant.elements, arraySize + elementSize))
        return Fail(5, reason, plant, "no memory for %llu element records", elementCount);
    // Only arraySize bytes are read, so the spare record at the end keeps its zeros.
    if (!file.ReadAt(blockSize, plant.elements.data(), size_t(arraySize)))
        return Fail(6, reason, plant, "reading %llu element records failed", elementCount);

    Set(plant.header.data(), PlantHeader::elementCapacity, elementCount);

    std::string why;
    int code = ValidatePlant(plant, &why);
    if (code != 0) {
        if (reason) *reason = why;
        // The reason is already stored, so this call passes none and serves only to empty the
        // plant.
        Fail(code, nullptr, plant, "");
    }
    return code;
}

int LoadPlantFile(const char* path, Plant& plant, std::string* reason) {
    std::unique_ptr<PlantFileReader> file;
    if (OpenPlantFileForReading(path, &file) != 0) {
        if (reason) *reason = "the file does not exist or cannot be opened";
        plant.header.clear();
        plant.elements.clear();
        return 1;
    }
    return ReadPlant(*file, plant, reason);
}

int SavePlantFile(const char* path, const Plant& plant) {
    if (plant.header.size() < PlantHeader::kFixedSize) return 2;
    const uint8_t* h = plant.header.data();
    const uint32_t blockSize = Get(h, PlantHeader::blockSize);
    const uint64_t arraySize = uint64_t(Get(h, PlantHeader::elementCount)) * Get(h, PlantHeader::elementSize);
    // A plant whose buffers disagree with its header would write a broken file.
    if (blockSize != plant.header.size() || arraySize > plant.elements.size()) return 2;
    return ReplacePlantFile(path, h, blockSize, plant.elements.data(), size_t(arraySize));
}

// Expects elements to hold at least elementCount whole records. Whatever follows them in the
// buffer is left out.
std::vector<uint8_t> PlantFileBytes(const Plant& plant) {
    std::vector<uint8_t> bytes(plant.header);
    size_t n = size_t(ElementCount(plant)) * ElementSize(plant);
    bytes.insert(bytes.end(), plant.elements.begin(), plant.elements.begin() + n);
    return bytes;
}

}  // namespace vg
