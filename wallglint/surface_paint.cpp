// Painting the surface: the background, then every listed server whose
// plant lies in the area composes itself (hook code 1) through the area's
// region in clipRegion, one server at a time from this thread. The frame
// around the plant whose dialog is open goes with the background.
#include "wallglint/surface.h"

namespace vg {

namespace {

constexpr int kFrameWidth = 3;
constexpr UINT kDrawTimeoutMs = 1000;  // a hung server must not freeze the desktop

RECT FrameAround(const EditBox& b) {
    return RECT{b.left - kFrameWidth, b.top - kFrameWidth, b.right + kFrameWidth, b.bottom + kFrameWidth};
}

HRGN RingRegion(const RECT& outer) {
    HRGN ring = CreateRectRgnIndirect(&outer);
    HRGN inner = CreateRectRgn(outer.left + kFrameWidth, outer.top + kFrameWidth,
                               outer.right - kFrameWidth, outer.bottom - kFrameWidth);
    CombineRgn(ring, ring, inner, RGN_DIFF);
    DeleteObject(inner);
    return ring;
}

void InvalidateRing(const RECT& outer) {
    if (IsRectEmpty(&outer) || !surface.window)
        return;
    HRGN ring = RingRegion(outer);
    InvalidateRgn(surface.window, ring, FALSE);
    DeleteObject(ring);
}

// Where the frame belongs now: the dragged rectangle during a drag, else
// the rectangle of the plant whose dialog is open.
RECT WantedFrame() {
    if (surface.drag.state == SurfaceDrag::Active)
        return FrameAround(surface.drag.currentRect);
    HWND server;
    EditBox rect;
    if (EditingPlant(&server, &rect))
        return FrameAround(rect);
    return RECT{};
}

// Puts the region into clipRegion: exactly when it fits, else its bounds.
bool WriteClipRegion(HRGN region) {
    auto* target = reinterpret_cast<RGNDATA*>(surface.sections.shared->clipRegion);
    DWORD size = GetRegionData(region, 0, nullptr);
    if (size > 0 && size <= kClipRegionSize)
        return GetRegionData(region, size, target) != 0;
    RECT box;
    if (GetRgnBox(region, &box) == NULLREGION)
        return false;
    HRGN coarse = CreateRectRgnIndirect(&box);
    size = GetRegionData(coarse, 0, nullptr);
    bool ok = size > 0 && size <= kClipRegionSize && GetRegionData(coarse, size, target) != 0;
    DeleteObject(coarse);
    return ok;
}

void ComposePlants(HRGN area) {
    ServerView views[kMaxServers];
    RECT whole = {0, 0, surface.width, surface.height};
    int n = SnapshotServers(surface.sections, whole, views);
    // In list order: later servers are drawn over earlier ones.
    for (int i = 0; i < n && surface.window; i++) {
        HRGN part = CreateRectRgnIndirect(&views[i].rect);
        if (CombineRgn(part, part, area, RGN_AND) != NULLREGION && WriteClipRegion(part))
            SendHook(views[i].window, HookDraw, 0, kDrawTimeoutMs);
        DeleteObject(part);
    }
}

// Drawn with the background, before the servers: what we draw afterwards
// would reach the screen after them and could cover their plants.
void DrawEditFrame(HDC dc) {
    RECT outer = surface.shownFrame;
    if (IsRectEmpty(&outer))
        return;
    // Black, white, black: visible on any wallpaper, never the key colour.
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    for (int i = 0; i < kFrameWidth; i++) {
        RECT r = {outer.left + i, outer.top + i, outer.right - i, outer.bottom - i};
        FrameRect(dc, &r, i == 1 ? white : black);
    }
}

// The servers draw straight to the screen; our background must be there
// before they do. Wine keeps it in a backing surface that it puts on the
// display when the thread waits, and the display may still have it queued:
// a zero wait flushes, reading a screen pixel waits for the display. The
// display's exposures (a window just mapped, one above it gone) reach us by
// then, and Wine answers them by copying the backing surface, plants not
// included: a second zero wait handles them now, before the servers draw,
// not while we wait for one of them.
void SettleBackground() {
    GdiFlush();
    if (surface.layered)
        return;  // Windows composes the window itself
    MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, 0);
    HDC screen = GetDC(nullptr);
    GetPixel(screen, 0, 0);
    ReleaseDC(nullptr, screen);
    MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, 0);
}

}  // namespace

bool EditingPlant(HWND* server, EditBox* rect) {
    const WallglintShared& shared = *surface.sections.shared;
    HWND editing = ToWindow(shared.editingServer);
    if (!editing || !IsWindow(editing) || FindServer(shared, shared.editingServer) < 0)
        return false;
    EditBox box{shared.editRect[0], shared.editRect[1], shared.editRect[2], shared.editRect[3]};
    if (box.width() <= 0 || box.height() <= 0)
        return false;
    *server = editing;
    *rect = box;
    return true;
}

void RefreshEditFrame() {
    RECT wanted = WantedFrame();
    if (EqualRect(&wanted, &surface.shownFrame))
        return;
    InvalidateRing(surface.shownFrame);
    InvalidateRing(wanted);
    surface.shownFrame = wanted;
}

void PaintSurface(HWND window) {
    if (surface.drawingPaused) {
        // Nobody sees it; everything is repainted when the pause ends.
        PAINTSTRUCT ps;
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        return;
    }
    HRGN area = CreateRectRgn(0, 0, 0, 0);
    int kind = GetUpdateRgn(window, area, FALSE);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    HBRUSH background = surface.layered ? CreateSolidBrush(kKeyColour) : GetSysColorBrush(COLOR_DESKTOP);
    FillRect(dc, &ps.rcPaint, background);
    if (surface.layered)
        DeleteObject(background);
    DrawEditFrame(dc);
    EndPaint(window, &ps);
    SettleBackground();
    // Wine puts the whole bounding box of what we painted on the display,
    // plants there included, so without a shell the servers redraw all of it.
    if (kind == ERROR || kind == NULLREGION || !surface.layered)
        SetRectRgn(area, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom);

    ComposePlants(area);
    DeleteObject(area);
}

}  // namespace vg
