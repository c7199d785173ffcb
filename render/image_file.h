// The plant image file (.PIM): a 4-byte bits offset, a BITMAPINFOHEADER,
// a colour table below 16 bits per pixel, then bottom-up rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vg {

// The image file's path (PlantImageName in common/plant_image_name.h).
bool PlantImagePath(const char* plantPath, std::string& imagePath);

struct PlantImage {
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bitsPerPixel = 0;
    std::vector<uint32_t> colorTable;  // blue, green, red, 0 as stored
    std::vector<uint8_t> pixels;       // rows bottom-up, 4-byte aligned
};

constexpr uint32_t kPlantImageHeaderSize = 40;  // BITMAPINFOHEADER
constexpr uint32_t kPlantImageTableOffset = 4 + kPlantImageHeaderSize;

uint32_t PlantImageRowBytes(int32_t width, int bitsPerPixel);
// Entries of the colour table: 2^bpp below 16 bits per pixel, else none.
uint32_t PlantImageColorCount(int bitsPerPixel);
// The pixel bytes the writer reserves (the header's image size): at least
// ((width + 7) / 8) * bpp * height, and never less than the rows need.
uint32_t PlantImageDataSize(int32_t width, int32_t height, int bitsPerPixel);

// Parses a whole file; false when it is short or not an uncompressed header.
bool ReadPlantImage(const uint8_t* data, size_t size, PlantImage& image);
// The file's bytes for an image whose pixels are laid out as above. Missing
// table entries and pixel bytes are written as zeros.
std::vector<uint8_t> WritePlantImage(const PlantImage& image);

}  // namespace vg
