// The "Drawing Plant..." banner, laid over the plant image while a new frame
// is on its way. A plant smaller than the banner gets a larger image and
// rectangle around it.
#include "resources/vgserver_ids.h"
#include "server/win32/image_gdi.h"
#include "server/win32/server_state.h"

namespace vg {

constexpr int kBannerWidth = 112;
constexpr int kBannerHeight = 32;

// Lays the banner over the pair; the caller holds the pair lock.
static void LayBanner(HDC reference, HDC bannerDC) {
    const RECT old = server.plantRect;
    const int w = old.right - old.left;
    const int h = old.bottom - old.top;
    const int width = w > kBannerWidth ? w : kBannerWidth;
    const int height = h > kBannerHeight ? h : kBannerHeight;
    const bool grows = width > w || height > h;

    // A grown image is new, with the old one in its middle; otherwise the
    // banner goes straight onto the shown image.
    GdiImage image{server.imageDC, server.imageBitmap};
    if (grows) {
        image = CreateColourImage(reference, width, height);
        if (!image) return;
        if (server.imageDC != nullptr) {
            BitBlt(image.dc, int((width - w) * 0.5), int((height - h) * 0.5), w, h,
                   server.imageDC, 0, 0, SRCCOPY);
        }
    } else if (!image) {
        return;
    }
    BitBlt(image.dc, int((width - kBannerWidth) * 0.5), int((height - kBannerHeight) * 0.5),
           kBannerWidth, kBannerHeight, bannerDC, 0, 0, SRCCOPY);
    GdiImage mask = BuildMask(reference, image.dc, width, height);
    if (!mask) {
        if (grows) DeleteImage(image);
        return;
    }
    if (grows) {
        const double dx = (width - w) * 0.5;
        const double dy = (height - h) * 0.5;
        server.plantRect.left = int(old.left - dx);
        server.plantRect.top = int(old.top - dy);
        server.plantRect.right = int(old.right + dx);
        server.plantRect.bottom = int(old.bottom + dy);
        InstallPair(image, mask);
    } else {
        GdiImage oldMask{server.maskDC, server.maskBitmap};
        server.maskDC = mask.dc;
        server.maskBitmap = mask.bitmap;
        DeleteImage(oldMask);
    }
}

void ShowDrawingBanner() {
    HBITMAP bannerBitmap = LoadBitmapA(server.instance, MAKEINTRESOURCEA(IDB_DRAWING_BANNER));
    if (bannerBitmap == nullptr) return;
    ReferenceDC reference;
    HDC bannerDC = CreateCompatibleDC(reference.Get());
    if (bannerDC != nullptr) {
        HGDIOBJ before = SelectObject(bannerDC, bannerBitmap);
        {
            PairLock lock;
            LayBanner(reference.Get(), bannerDC);
        }
        SelectObject(bannerDC, before);
        DeleteDC(bannerDC);
    }
    DeleteObject(bannerBitmap);
}

}  // namespace vg
