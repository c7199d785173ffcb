// The server's image pair: the start image, the stretched copy shown while
// the plant is resized, the screen-format mask of compatibility mode, and
// freeing the pair at shutdown. The banner is in banner.cpp, the image
// cache file in image_cache.cpp.
#include "server/win32/image_gdi.h"
#include "server/win32/image_cache.h"
#include "server/win32/server_state.h"

namespace vg {

static int Width(const RECT& r) { return r.right - r.left; }
static int Height(const RECT& r) { return r.bottom - r.top; }

static bool UsesPlantImages() {
    if (server.plant.header.size() < PlantHeader::kFixedSize) return false;
    return (Get(server.plant.header.data(), PlantHeader::flags) & UsePlantImages) != 0;
}

// Stretches the cached picture of the last run, if there is one, onto image.
static void DrawCachedPicture(HDC reference, HDC imageDC, int width, int height) {
    SIZE size = {};
    HBITMAP cached = ReadImageCache(reference, &size);
    if (cached == nullptr) return;
    HDC cachedDC = CreateCompatibleDC(reference);
    if (cachedDC != nullptr) {
        HGDIOBJ before = SelectObject(cachedDC, cached);
        SetStretchBltMode(imageDC, COLORONCOLOR);
        StretchBlt(imageDC, 0, 0, width, height, cachedDC, 0, 0, size.cx, size.cy, SRCCOPY);
        SelectObject(cachedDC, before);
        DeleteDC(cachedDC);
    }
    DeleteObject(cached);
}

void CreateStartImage() {
    ReferenceDC reference;
    PairLock lock;
    const int width = AtLeastOnePixel(Width(server.plantRect));
    const int height = AtLeastOnePixel(Height(server.plantRect));
    GdiImage image = CreateColourImage(reference.Get(), width, height);
    if (!image) return;
    if (UsesPlantImages()) DrawCachedPicture(reference.Get(), image.dc, width, height);
    // Derived even from a blank image: should the banner not come, the
    // plant is invisible rather than a black box.
    GdiImage mask = BuildMask(reference.Get(), image.dc, width, height);
    if (!mask) {
        DeleteImage(image);
        return;
    }
    InstallPair(image, mask);
}

void RescaleImage(const RECT& newRect) {
    ReferenceDC reference;
    PairLock lock;
    const int width = AtLeastOnePixel(Width(newRect));
    const int height = AtLeastOnePixel(Height(newRect));
    GdiImage image = CreateColourImage(reference.Get(), width, height);
    if (!image) return;
    SetStretchBltMode(image.dc, COLORONCOLOR);
    SetBkColor(image.dc, RGB(0, 0, 0));
    if (server.imageDC != nullptr) {
        StretchBlt(image.dc, 0, 0, width, height, server.imageDC, 0, 0,
                   AtLeastOnePixel(Width(server.plantRect)),
                   AtLeastOnePixel(Height(server.plantRect)), SRCCOPY);
    }
    GdiImage mask = BuildMask(reference.Get(), image.dc, width, height);
    if (!mask) {
        DeleteImage(image);
        return;
    }
    InstallPair(image, mask);
}

void MakeMaskColour(HDC* maskDC, HBITMAP* maskBitmap, int width, int height) {
    ReferenceDC reference;
    GdiImage colour = CreateColourImage(reference.Get(), width, height);
    if (!colour) return;
    // One bits take the background colour (white), zero bits the text
    // colour (black).
    SetBkColor(colour.dc, RGB(255, 255, 255));
    SetTextColor(colour.dc, RGB(0, 0, 0));
    BitBlt(colour.dc, 0, 0, AtLeastOnePixel(width), AtLeastOnePixel(height), *maskDC, 0, 0,
           SRCCOPY);
    GdiImage old{*maskDC, *maskBitmap};
    *maskDC = colour.dc;
    *maskBitmap = colour.bitmap;
    DeleteImage(old);
}

void DeleteImagePair() {
    PairLock lock;
    InstallPair(GdiImage{}, GdiImage{});
}

}  // namespace vg
