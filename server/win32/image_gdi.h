// GDI building blocks of the image pair: the reference context, one half of
// the pair (a memory context with its bitmap), the black fill and the mask
// rule. Used by the image-pair operations and by the frame hand-over.
#pragma once

#include <windows.h>

namespace vg {

// The main window's device context, taken for the length of one operation.
class ReferenceDC {
public:
    ReferenceDC();
    ~ReferenceDC();
    ReferenceDC(const ReferenceDC&) = delete;
    ReferenceDC& operator=(const ReferenceDC&) = delete;
    HDC Get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// A memory context with its own bitmap selected into it.
struct GdiImage {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    explicit operator bool() const { return dc != nullptr && bitmap != nullptr; }
};

// Sizes below one pixel are made one pixel.
int AtLeastOnePixel(int size);

// A screen-compatible colour image, filled black; empty on failure.
GdiImage CreateColourImage(HDC reference, int width, int height);
// A one-bit image (contents undefined); empty on failure.
GdiImage CreateMonoImage(HDC reference, int width, int height);
// Deletes the context, then its bitmap; leaves image empty.
void DeleteImage(GdiImage& image);

void FillBlack(HDC dc, int width, int height);

// Derives a mask from the image: black image pixels become 1 (white,
// transparent), all others 0 (black, plant). In compatibility mode the mask
// is then converted to the screen's format. Empty on failure.
GdiImage BuildMask(HDC reference, HDC imageDC, int width, int height);

// Installs image and mask as the server's pair and deletes the old pair,
// each context before its bitmap. The caller holds the pair lock.
void InstallPair(GdiImage image, GdiImage mask);

}  // namespace vg
