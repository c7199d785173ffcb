// RenderFrame: one frame on the worker thread. The frame builder measures,
// places and draws the plant onto a GDI canvas in a new image pair that no
// other thread can see; the pair is handed over in one step under the pair
// lock, and the hook library is asked to repaint the old and the new area.
#include <windows.h>

#include "common/wallglint_win32.h"
#include "common/win32/stored_handle.h"
#include "render/frame.h"
#include "render/win32/gdi_canvas.h"
#include "server/win32/image_gdi.h"
#include "server/win32/server_core.h"
#include "server/win32/server_state.h"

namespace vg {

static bool StillCycling(void*) { return server.workerCommand == Cycle; }

// A new image of the given size, filled black, and its (not yet derived)
// mask. The window's context is given back at once.
static bool CreateFramePair(int width, int height, GdiImage& image, GdiImage& mask) {
    ReferenceDC reference;
    image = CreateColourImage(reference.Get(), width, height);
    mask = CreateMonoImage(reference.Get(), width, height);
    if (!image || !mask) {
        DeleteImage(image);
        DeleteImage(mask);
        return false;
    }
    SetBkColor(image.dc, RGB(0, 0, 0));
    SetBkColor(mask.dc, RGB(0, 0, 0));
    return true;
}

// Black image pixels become 1 (transparent), all others 0 (plant).
static bool DeriveMask(GdiImage& image, GdiImage& mask, int width, int height) {
    SetBkColor(image.dc, RGB(0, 0, 0));
    BitBlt(mask.dc, 0, 0, width, height, image.dc, 0, 0, SRCCOPY);
    if (!server.options.compatibilityMode) return true;
    const HDC before = mask.dc;
    MakeMaskColour(&mask.dc, &mask.bitmap, width, height);
    return mask.dc != before;
}

// Installs the new pair, unless the screen mode changed meanwhile (the
// display-change handler updates the screen fields under the same lock).
static bool HandOver(GdiImage image, GdiImage mask, const RECT& rect) {
    RECT dirty;
    {
        PairLock lock;
        if (!DisplayMatchesStart()) return false;
        const RECT old = server.plantRect;
        InstallPair(image, mask);
        UnionRect(&dirty, &old, &rect);
        server.plantRect = rect;
        WallglintShared* shared = Wallglint_SharedMem;
        if (shared != nullptr &&
            shared->editingServer == StoreWindow(server.mainWindow)) {
            SetSharedEditRect(rect);
            SetSharedEditAspect(rect);
        }
    }
    Wallglint_Update(&dirty);
    server.redrawPending = false;
    return true;
}

void RenderFrame() {
    const POINT origin = DesktopOrigin();
    FrameBuilder frame(server.plant, FrameInputs{server.screenWidth, server.screenHeight, server.pixelScale,
                                                 origin.x, origin.y});
    const KeepGoing keepGoing{StillCycling, nullptr};
    if (!frame.Measure(keepGoing)) return;
    {
        PlantLock lock;
        frame.Place();
    }
    const FrameRect r = frame.Rect();
    const RECT rect = {r.left, r.top, r.right, r.bottom};
    // Sizes come from the builder; an empty frame is a small blank picture,
    // so the plant disappears rather than leaving a stale one.
    // Sides beyond the int range (a saturated rectangle) make no bitmap:
    // the frame is given up, as when its buffers cannot be allocated.
    if (frame.Width() > INT32_MAX || frame.Height() > INT32_MAX) return;
    const int width = AtLeastOnePixel(int(frame.Width()));
    const int height = AtLeastOnePixel(int(frame.Height()));

    GdiImage image, mask;
    if (!CreateFramePair(width, height, image, mask)) return;
    if (!frame.Empty()) {
        SetPolyFillMode(image.dc, WINDING);
        GdiCanvas canvas(image.dc);
        if (!frame.Draw(canvas, keepGoing)) {
            DeleteImage(image);
            DeleteImage(mask);
            return;
        }
    }
    if (!DeriveMask(image, mask, width, height) || !HandOver(image, mask, rect)) {
        DeleteImage(image);
        DeleteImage(mask);
    }
}

}  // namespace vg
