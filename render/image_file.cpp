// The plant image file: its name beside the plant file, its writer and a
// reader that treats anything short or unexpected as no file at all.
#include "render/image_file.h"

#include <cstring>

#include "common/plant_image_name.h"
#include "simulation/plant_layout.h"

namespace vg {

namespace {

// Stored byte by byte, low byte first, so the file does not depend on the machine's byte order.
void Store16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
uint16_t Load16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

bool ValidDepth(uint32_t bpp) {
    return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
}

// Rounds the row's bits up to whole 32-bit words: 5 pixels at 24 bits are 120 bits, hence 4 words
// or 16 bytes.
uint64_t RowBytes64(uint64_t width, uint64_t bpp) { return (width * bpp + 31) / 32 * 4; }

}  // namespace

bool PlantImagePath(const char* plantPath, std::string& imagePath) {
    std::vector<char> name(std::strlen(plantPath ? plantPath : "") + 8);
    // On failure imagePath keeps its earlier value.
    if (!PlantImageName(plantPath, name.data(), name.size())) return false;
    imagePath = name.data();
    return true;
}

uint32_t PlantImageRowBytes(int32_t width, int bitsPerPixel) {
    return uint32_t(RowBytes64(uint32_t(width), uint32_t(bitsPerPixel)));
}

uint32_t PlantImageColorCount(int bitsPerPixel) {
    return bitsPerPixel < 16 ? 1u << bitsPerPixel : 0;
}

uint32_t PlantImageDataSize(int32_t width, int32_t height, int bitsPerPixel) {
    // Width 10, height 2 at 24 bits reserves 2 * 24 * 2 = 96 bytes where the rows need 64. At 1
    // bit it gives 4 against 8, and the rows decide.
    uint32_t reserved = uint32_t((width + 7) / 8) * uint32_t(bitsPerPixel) * uint32_t(height);
    // Below 4 bits per pixel the reservation falls short of the padded rows.
    uint32_t rows = PlantImageRowBytes(width, bitsPerPixel) * uint32_t(height);
    return reserved > rows ? reserved : rows;
}

bool ReadPlantImage(const uint8_t* data, size_t size, PlantImage& image) {
    // Covers every fixed header read below, which all lie before the table offset.
    if (data == nullptr || size < kPlantImageTableOffset) return false;
    const uint8_t* h = data + 4;
    uint32_t bitsOffset = LoadU32(data);
    int32_t width = int32_t(LoadU32(h + 4));
    // Read as signed, so a negative height, which marks top-down rows in this header, is refused
    // below.
    int32_t height = int32_t(LoadU32(h + 8));
    uint16_t planes = Load16(h + 12);
    uint16_t bpp = Load16(h + 14);
    uint32_t compression = LoadU32(h + 16);
    uint32_t colorsUsed = LoadU32(h + 32);
    if (LoadU32(h) != kPlantImageHeaderSize || width <= 0 || height <= 0 || planes != 1 ||
        !ValidDepth(bpp) || compression != 0)
        return false;

    uint32_t tableCount = 0;
    if (bpp < 16) {
        // A count of 0 stands for the full table, 256 entries at 8 bits. A larger count than the
        // depth can index is refused.
        tableCount = colorsUsed != 0 ? colorsUsed : 1u << bpp;
        if (tableCount > 1u << bpp) return false;
    }
    uint64_t tableEnd = uint64_t(kPlantImageTableOffset) + 4 * uint64_t(tableCount);
    uint64_t pixelBytes = RowBytes64(uint32_t(width), bpp) * uint64_t(uint32_t(height));
    // Pixels may not overlap the table or run past the end; bytes after them are accepted. The
    // sums are in 64 bits, where even the largest width and height do not wrap.
    if (bitsOffset < tableEnd || uint64_t(bitsOffset) + pixelBytes > size) return false;

    // Nothing is stored until all checks have passed, so a refused file leaves image untouched.
    image.width = width;
    image.height = height;
    image.bitsPerPixel = bpp;
    image.colorTable.resize(tableCount);
    for (uint32_t k = 0; k < tableCount; k++)
        image.colorTable[k] = LoadU32(data + kPlantImageTableOffset + 4 * k);
    // Takes the padded rows only; any further bytes the writer reserved are dropped.
    image.pixels.assign(data + bitsOffset, data + bitsOffset + pixelBytes);
    return true;
}

std::vector<uint8_t> WritePlantImage(const PlantImage& image) {
    // The table is written at full size for the depth, whatever the image holds, and the header's
    // colour count and the bits offset both follow from it.
    uint32_t colorCount = PlantImageColorCount(image.bitsPerPixel);
    uint32_t bitsOffset = kPlantImageTableOffset + 4 * colorCount;
    uint32_t imageSize = PlantImageDataSize(image.width, image.height, image.bitsPerPixel);
    std::vector<uint8_t> file(size_t(bitsOffset) + imageSize, 0);

    uint8_t* p = file.data();
    StoreU32(p, bitsOffset);
    uint8_t* h = p + 4;
    StoreU32(h, kPlantImageHeaderSize);
    StoreU32(h + 4, uint32_t(image.width));
    StoreU32(h + 8, uint32_t(image.height));
    Store16(h + 12, 1);
    Store16(h + 14, image.bitsPerPixel);
    StoreU32(h + 16, 0);
    StoreU32(h + 20, imageSize);
    StoreU32(h + 24, 0);
    StoreU32(h + 28, 0);
    StoreU32(h + 32, colorCount);
    StoreU32(h + 36, 0);
    for (uint32_t k = 0; k < colorCount && k < image.colorTable.size(); k++)
        StoreU32(p + kPlantImageTableOffset + 4 * k, image.colorTable[k]);
    // Copies no more than the reserved size, so surplus pixel bytes are cut off.
    size_t n = image.pixels.size() < imageSize ? image.pixels.size() : imageSize;
    if (n > 0) std::memcpy(p + bitsOffset, image.pixels.data(), n);
    return file;
}

}  // namespace vg
