// The plant image cache: read once at start-up for the start image, written
// once at shutdown from whatever the image holds then. The byte layout is
// render/image_file's; this file moves it between files and bitmaps.
#include "server/win32/image_cache.h"

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "render/image_file.h"
#include "server/win32/image_gdi.h"
#include "server/win32/server_state.h"
#include "simulation/plant_layout.h"

namespace vg {

namespace {

// A BITMAPINFO with room for the largest colour table.
struct DibInfo {
    BITMAPINFOHEADER header;
    // A biClrUsed of zero makes GDI take the full table of a depth of 8 bits or fewer, up to 256
    // entries, so the array has that size whatever count is stated.
    RGBQUAD colors[256];
};

bool IsDibDepth(int bpp) {
    return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
}

// An empty file counts as success with empty data, and rejecting it is left to the parser. On
// failure data comes back empty.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& data) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = false;
    DWORD size = GetFileSize(file, nullptr);
    if (size != INVALID_FILE_SIZE) {
        try {
            data.resize(size);
            DWORD done = 0;
            ok = true;
            while (done < size) {
                DWORD got = 0;
                // A read of zero bytes means the file ended before the size measured above;
                // without this test the loop would never end.
                if (!ReadFile(file, data.data() + done, size - done, &got, nullptr) || got == 0) {
                    ok = false;
                    break;
                }
                done += got;
            }
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    CloseHandle(file);
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    if (!ok) std::vector<uint8_t>().swap(data);
    return ok;
}

bool WriteAll(HANDLE file, const uint8_t* bytes, size_t count) {
    DWORD written = 0;
    // The count is cut to 32 bits for the call but compared in full, so a larger block is reported
    // as a failure and never as a complete write.
    return WriteFile(file, bytes, DWORD(count), &written, nullptr) && written == count;
}

}  // namespace

// The caller owns the returned bitmap and must delete it. *size is set only on success.
HBITMAP ReadImageCache(HDC reference, SIZE* size) {
    std::string path;
    if (!PlantImagePath(server.plantPath, path)) return nullptr;
    std::vector<uint8_t> data;
    if (!ReadWholeFile(path, data)) return nullptr;
    PlantImage image;
    if (!ReadPlantImage(data.data(), data.size(), image)) return nullptr;
    // The raw file bytes are dropped before GDI makes its own copy of the pixels, which keeps the
    // peak memory down.
    std::vector<uint8_t>().swap(data);

    // Only what the parser vouched for goes to GDI, which reads
    // rowBytes x height pixel bytes and the stated colour count.
    if (image.width <= 0 || image.height <= 0 || !IsDibDepth(image.bitsPerPixel) ||
        image.colorTable.size() > 256 ||
        uint64_t(image.pixels.size()) <
            uint64_t(PlantImageRowBytes(image.width, image.bitsPerPixel)) * image.height) {
        return nullptr;
    }
    DibInfo info = {};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = image.width;
    // A positive height means the bottom row comes first. ReadImagePixels asks GDI for the same
    // order, so the picture keeps its orientation from one run to the next.
    info.header.biHeight = image.height;
    info.header.biPlanes = 1;
    info.header.biBitCount = image.bitsPerPixel;
    info.header.biCompression = BI_RGB;
    info.header.biSizeImage = DWORD(image.pixels.size());
    info.header.biClrUsed = DWORD(image.colorTable.size());
    for (size_t i = 0; i < image.colorTable.size(); ++i) {
        const uint32_t c = image.colorTable[i];
        // The table entry holds blue in its lowest byte: 0x00FF8040 gives blue 0x40, green 0x80
        // and red 0xFF, in the field order of RGBQUAD.
        info.colors[i] = RGBQUAD{BYTE(c), BYTE(c >> 8), BYTE(c >> 16), 0};
    }
    HBITMAP bitmap = CreateDIBitmap(reference, &info.header, CBM_INIT, image.pixels.data(),
                                    reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    if (bitmap != nullptr) *size = SIZE{image.width, image.height};
    return bitmap;
}

// Reads the image bitmap's pixels as a DIB; false when GDI cannot.
static bool ReadImagePixels(HDC reference, PlantImage& image) {
    BITMAP bm = {};
    if (server.imageBitmap == nullptr ||
        GetObjectA(server.imageBitmap, sizeof bm, &bm) != int(sizeof bm)) {
        return false;
    }
    // The depth is planes times bits per plane, so one plane of 32 bits gives 32. The DIB itself
    // is always described with one plane.
    const int bpp = bm.bmPlanes * bm.bmBitsPixel;
    if (bm.bmWidth <= 0 || bm.bmHeight <= 0 || !IsDibDepth(bpp)) return false;
    const uint32_t colourCount = PlantImageColorCount(bpp);

    // The writer's reservation, which is never less than the rows GDI fills.
    const uint64_t bytes = PlantImageDataSize(bm.bmWidth, bm.bmHeight, bpp);
    // The product is taken in 64 bits so that a large bitmap cannot wrap round and pass. GDI
    // writes full rows into the buffer and is not told where it ends.
    if (bytes < uint64_t(PlantImageRowBytes(bm.bmWidth, bpp)) * bm.bmHeight) return false;
    try {
        // Bytes of the reservation beyond the rows GDI fills stay zero, so the file never carries
        // stray memory.
        image.pixels.assign(size_t(bytes), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }

    DibInfo info = {};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = bm.bmWidth;
    info.header.biHeight = bm.bmHeight;
    info.header.biPlanes = 1;
    info.header.biBitCount = WORD(bpp);
    info.header.biCompression = BI_RGB;
    info.header.biSizeImage = DWORD(bytes);
    info.header.biClrUsed = colourCount;

    // GetDIBits wants the bitmap out of its context meanwhile.
    HBITMAP stand = CreateBitmap(1, 1, 1, 1, nullptr);
    if (stand == nullptr) return false;
    HGDIOBJ shown = SelectObject(server.imageDC, stand);
    const int lines = GetDIBits(reference, server.imageBitmap, 0, UINT(bm.bmHeight),
                                image.pixels.data(), reinterpret_cast<BITMAPINFO*>(&info),
                                DIB_RGB_COLORS);
    SelectObject(server.imageDC, shown);
    DeleteObject(stand);
    // GetDIBits returns the number of rows copied; fewer than the full height would leave blank
    // rows in the cache, so that counts as a failure.
    if (lines != bm.bmHeight) return false;

    image.width = bm.bmWidth;
    image.height = bm.bmHeight;
    image.bitsPerPixel = uint16_t(bpp);
    image.colorTable.resize(colourCount);
    for (uint32_t i = 0; i < colourCount; ++i) {
        const RGBQUAD& c = info.colors[i];
        // This packs the table GDI filled in, the reverse of the unpacking in ReadImageCache.
        image.colorTable[i] = uint32_t(c.rgbBlue) | uint32_t(c.rgbGreen) << 8 |
                              uint32_t(c.rgbRed) << 16;
    }
    return true;
}

void WriteImageCache() {
    std::string path;
    if (!PlantImagePath(server.plantPath, path)) return;
    PlantImage image;
    {
        // The inner block ends the lock and releases the context before the image is laid out and
        // written, so slow disk work does not hold up users of the pair.
        ReferenceDC reference;
        PairLock lock;
        if (!ReadImagePixels(reference.Get(), image)) return;
    }
    const std::vector<uint8_t> bytes = WritePlantImage(image);
    if (bytes.size() < 44) return;
    // The first four bytes give the offset of the pixels. The bounds keep both unsigned
    // subtractions below from wrapping: an offset of 44 leaves 40 bytes for the second write.
    const uint32_t bitsOffset = LoadU32(bytes.data());
    if (bitsOffset < 44 || bitsOffset > bytes.size()) return;

    // CREATE_ALWAYS is refused on a read-only, hidden or system file, so those attributes are
    // cleared first. The result is ignored, since there may be no file yet.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    const bool ok = WriteAll(file, bytes.data(), 4) &&
                    WriteAll(file, bytes.data() + 4, bitsOffset - 4) &&
                    WriteAll(file, bytes.data() + bitsOffset, bytes.size() - bitsOffset);
    CloseHandle(file);
    // A partly written file is removed rather than left for the next start. The handle must be
    // closed first, as it was opened without delete sharing.
    if (!ok) DeleteFileA(path.c_str());
}

}  // namespace vg
