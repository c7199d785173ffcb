// GDI building blocks of the image pair (see image_gdi.h).
#include "server/win32/image_gdi.h"

#include "server/win32/server_state.h"

namespace vg {

// The window is kept because ReleaseDC must be given the one the context came from, even if
// server.mainWindow has changed since. window_ is declared before dc_ and is therefore set when
// GetDC uses it.
ReferenceDC::ReferenceDC() : window_(server.mainWindow), dc_(GetDC(window_)) {}

ReferenceDC::~ReferenceDC() {
    if (dc_ != nullptr) ReleaseDC(window_, dc_);
}

int AtLeastOnePixel(int size) { return size < 1 ? 1 : size; }

// Takes ownership of both handles. Callers create them side by side, so one may exist without the
// other, and the survivor is freed here.
static GdiImage SelectInto(HDC dc, HBITMAP bitmap) {
    GdiImage image;
    if (dc == nullptr || bitmap == nullptr) {
        if (dc != nullptr) DeleteDC(dc);
        if (bitmap != nullptr) DeleteObject(bitmap);
        return image;
    }
    SelectObject(dc, bitmap);
    image.dc = dc;
    image.bitmap = bitmap;
    return image;
}

GdiImage CreateColourImage(HDC reference, int width, int height) {
    width = AtLeastOnePixel(width);
    height = AtLeastOnePixel(height);
    GdiImage image = SelectInto(CreateCompatibleDC(reference),
                                CreateCompatibleBitmap(reference, width, height));
    if (image) FillBlack(image.dc, width, height);
    return image;
}

GdiImage CreateMonoImage(HDC reference, int width, int height) {
    return SelectInto(CreateCompatibleDC(reference),
                      CreateBitmap(AtLeastOnePixel(width), AtLeastOnePixel(height), 1, 1, nullptr));
}

void DeleteImage(GdiImage& image) {
    if (image.dc != nullptr) DeleteDC(image.dc);
    if (image.bitmap != nullptr) DeleteObject(image.bitmap);
    image = GdiImage{};
}

void FillBlack(HDC dc, int width, int height) {
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    if (black == nullptr) return;
    RECT all = {0, 0, width, height};
    FillRect(dc, &all, black);
    DeleteObject(black);
}

GdiImage BuildMask(HDC reference, HDC imageDC, int width, int height) {
    GdiImage mask = CreateMonoImage(reference, width, height);
    if (!mask) return mask;
    // In a blit from colour to one bit, GDI turns pixels equal to the source's background colour
    // into 1 and all others into 0.
    SetBkColor(imageDC, RGB(0, 0, 0));
    BitBlt(mask.dc, 0, 0, AtLeastOnePixel(width), AtLeastOnePixel(height), imageDC, 0, 0, SRCCOPY);
    if (server.options.compatibilityMode) {
        HDC before = mask.dc;
        MakeMaskColour(&mask.dc, &mask.bitmap, AtLeastOnePixel(width), AtLeastOnePixel(height));
        // A successful conversion creates its new context while the old one still exists, so an
        // unchanged handle can only mean failure.
        if (mask.dc == before) DeleteImage(mask);  // conversion failed
    }
    return mask;
}

// Takes over the handles passed in; empty images simply free the old pair. The installed pair
// itself must not be passed, since it would be deleted while still in use.
void InstallPair(GdiImage image, GdiImage mask) {
    GdiImage oldImage{server.imageDC, server.imageBitmap};
    GdiImage oldMask{server.maskDC, server.maskBitmap};
    server.imageDC = image.dc;
    server.imageBitmap = image.bitmap;
    server.maskDC = mask.dc;
    server.maskBitmap = mask.bitmap;
    DeleteImage(oldImage);
    DeleteImage(oldMask);
}

}  // namespace vg
