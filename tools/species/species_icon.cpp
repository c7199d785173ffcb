// The plant icon: an ICO file with one 32 x 32 image at 8 bits per pixel
// (directory, BITMAPINFOHEADER, 256-colour palette, colour rows and the
// transparency mask, bottom row first: 2238 bytes), padded to the 2240
// bytes of the icon field. Made from a PNG (read with libpng and scaled by
// averaging) or drawn here: a few leaves over a pot.
#include <cmath>
#include <cstring>

#include "tools/species/species_format.h"

#ifdef VG_HAVE_PNG
#include <png.h>
#endif

namespace vg {

namespace {

constexpr int kSide = 32;
constexpr uint32_t kIcoSize = 6 + 16 + 40 + 1024 + kSide * kSide + kSide * 4;
static_assert(kIcoSize == 2238, "a 32 x 32 icon at 8 bits per pixel");

struct Rgba {
    uint8_t r, g, b, a;
};

// Palette: a 6 x 7 x 6 colour cube, then four greys.
void PaletteColour(int index, uint8_t* r, uint8_t* g, uint8_t* b) {
    if (index < 252) {
        *r = uint8_t(index / 42 * 51);
        *g = uint8_t(std::lround((index / 6 % 7) * 255.0 / 6));
        *b = uint8_t(index % 6 * 51);
    } else {
        *r = *g = *b = uint8_t(64 * (index - 251) - 1);
    }
}

uint8_t NearestIndex(Rgba c) {
    int r = int(std::lround(c.r / 51.0)), g = int(std::lround(c.g * 6 / 255.0)), b = int(std::lround(c.b / 51.0));
    return uint8_t(r * 42 + g * 6 + b);
}

void Put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    v[at] = uint8_t(x);
    v[at + 1] = uint8_t(x >> 8);
}

std::vector<uint8_t> MakeIco(const Rgba (&pixels)[kSide][kSide]) {
    std::vector<uint8_t> ico(PlantHeader::kIconSize, 0);
    Put16(ico, 2, 1);  // type: icon
    Put16(ico, 4, 1);  // one image
    uint8_t* e = &ico[6];
    e[0] = kSide;
    e[1] = kSide;
    Put16(ico, 6 + 4, 1);   // planes
    Put16(ico, 6 + 6, 8);   // bits per pixel
    StoreU32(&ico[6 + 8], kIcoSize - 22);
    StoreU32(&ico[6 + 12], 22);
    uint8_t* bih = &ico[22];
    StoreU32(bih, 40);
    StoreU32(bih + 4, kSide);
    StoreU32(bih + 8, 2 * kSide);  // colour rows and mask rows
    Put16(ico, 22 + 12, 1);
    Put16(ico, 22 + 14, 8);
    StoreU32(bih + 20, kSide * kSide + kSide * 4);
    StoreU32(bih + 32, 256);
    uint8_t* palette = bih + 40;
    for (int i = 0; i < 256; i++) PaletteColour(i, &palette[4 * i + 2], &palette[4 * i + 1], &palette[4 * i]);
    uint8_t* colour = palette + 1024;
    uint8_t* mask = colour + kSide * kSide;
    for (int y = 0; y < kSide; y++) {
        const int row = kSide - 1 - y;  // bottom row first
        for (int x = 0; x < kSide; x++) {
            const Rgba p = pixels[y][x];
            if (p.a < 128) {
                colour[row * kSide + x] = 0;
                mask[row * 4 + x / 8] |= uint8_t(0x80 >> (x % 8));
            } else {
                colour[row * kSide + x] = NearestIndex(p);
            }
        }
    }
    return ico;
}

}  // namespace

std::vector<uint8_t> IconFromPng(const std::string& path) {
#ifdef VG_HAVE_PNG
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        throw SourceError("icon: cannot read the PNG " + path + ": " + image.message);
    image.format = PNG_FORMAT_RGBA;
    if (image.width == 0 || image.height == 0 || image.width > 4096 || image.height > 4096) {
        png_image_free(&image);
        throw SourceError("icon: " + path + " must be 1 to 4096 pixels on each side");
    }
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr))
        throw SourceError("icon: cannot read the PNG " + path + ": " + image.message);
    // Average each target pixel over its share of the source.
    Rgba pixels[kSide][kSide];
    const uint32_t w = image.width, h = image.height;
    for (int y = 0; y < kSide; y++) {
        for (int x = 0; x < kSide; x++) {
            uint32_t x0 = x * w / kSide, x1 = std::max(x0 + 1, (x + 1) * w / kSide);
            uint32_t y0 = y * h / kSide, y1 = std::max(y0 + 1, (y + 1) * h / kSide);
            double sum[4] = {0, 0, 0, 0};
            double weight = 0;
            for (uint32_t sy = y0; sy < y1; sy++)
                for (uint32_t sx = x0; sx < x1; sx++) {
                    const uint8_t* p = &rgba[(size_t(sy) * w + sx) * 4];
                    double a = p[3] / 255.0;
                    for (int c = 0; c < 3; c++) sum[c] += p[c] * a;
                    sum[3] += p[3];
                    weight += a;
                }
            const double n = double((x1 - x0) * (y1 - y0));
            Rgba& out = pixels[y][x];
            out.a = uint8_t(sum[3] / n);
            out.r = uint8_t(weight > 0 ? sum[0] / weight : 0);
            out.g = uint8_t(weight > 0 ? sum[1] / weight : 0);
            out.b = uint8_t(weight > 0 ? sum[2] / weight : 0);
        }
    }
    return MakeIco(pixels);
#else
    throw SourceError("icon: this vgplant was built without libpng; cannot read " + path);
#endif
}

std::vector<uint8_t> GeneratedIcon(uint32_t leafColor, uint32_t potColor) {
    const Rgba leaf{uint8_t(leafColor >> 24), uint8_t(leafColor >> 16), uint8_t(leafColor >> 8), 255};
    const Rgba pot{uint8_t(potColor >> 24), uint8_t(potColor >> 16), uint8_t(potColor >> 8), 255};
    Rgba pixels[kSide][kSide];
    std::memset(pixels, 0, sizeof pixels);
    // Leaves: three ellipses fanning out from the pot's rim.
    const struct {
        double cx, cy, rx, ry, angle;
    } leaves[] = {{16, 9, 4, 9, 0}, {9, 13, 3.5, 8, -0.8}, {23, 13, 3.5, 8, 0.8}};
    for (int y = 0; y < kSide; y++)
        for (int x = 0; x < kSide; x++)
            for (const auto& l : leaves) {
                double dx = x + 0.5 - l.cx, dy = y + 0.5 - l.cy;
                double u = dx * std::cos(l.angle) + dy * std::sin(l.angle);
                double v = -dx * std::sin(l.angle) + dy * std::cos(l.angle);
                if (u * u / (l.rx * l.rx) + v * v / (l.ry * l.ry) <= 1) pixels[y][x] = leaf;
            }
    // Pot: a trapezoid, wider at the rim.
    for (int y = 21; y < 31; y++) {
        int half = 9 - (y - 21) / 3;
        for (int x = 16 - half; x < 16 + half; x++) pixels[y][x] = pot;
    }
    return MakeIco(pixels);
}

}  // namespace vg
