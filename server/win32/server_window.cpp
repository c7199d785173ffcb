// The hidden main window: the server's only address. The hook library, the
// plant dialog and the control panel talk to the server through it.
#include <climits>
#include <cmath>
#include <cstring>

#include "common/wallglint_win32.h"
#include "common/win32/stored_handle.h"
#include "plantdialog/dialog_state.h"
#include "simulation/care_state.h"
#include "server/win32/server_core.h"
#include "server/win32/server_state.h"

namespace vg {

namespace {

WallglintShared* Shared() { return Wallglint_SharedMem; }

// A code-12 pause ends by itself after this long without code 13.
constexpr uint64_t kPauseLimitMs = 60000;
// A placed plant keeps at least this much of each side on the screen.
// Slack for the hook library's rounding of sizes kept to the limits.
constexpr int64_t kLimitSlackPixels = 2;

HWND WindowOf(uint32_t value) { return StoredWindow(value); }

RECT CurrentPlantRect() {
    PairLock lock;
    return server.plantRect;
}

double HeaderValue(Field<double> field) {
    return Get(HeaderBytes(server.plant), field);
}

// Code 1: mask with AND, then image with XOR, into the desktop window,
// clipped to the region the library gives. The region data comes from
// another process, so it is copied and checked before use.
LRESULT OnHookDraw() {
    WallglintShared* shared = Shared();
    if (!shared) return 0;
    alignas(RGNDATAHEADER) uint8_t data[kClipRegionSize];
    std::memcpy(data, shared->clipRegion, sizeof data);
    const RGNDATAHEADER* head = reinterpret_cast<const RGNDATAHEADER*>(data);
    const DWORD maxRects = (sizeof data - sizeof(RGNDATAHEADER)) / sizeof(RECT);
    if (head->dwSize != sizeof(RGNDATAHEADER) || head->iType != RDH_RECTANGLES ||
        head->nCount > maxRects)
        return 0;
    DWORD size = sizeof(RGNDATAHEADER) + head->nCount * sizeof(RECT);
    HRGN region = ExtCreateRegion(nullptr, size, reinterpret_cast<const RGNDATA*>(data));
    if (!region) return 0;

    HWND desktop = SurfaceWindow();
    if (!desktop) return 0;
    if (HDC dc = GetWindowDC(desktop)) {
        SelectClipRgn(dc, region);
        {
            PairLock lock;
            const RECT& r = server.plantRect;
            if (server.imageDC && server.maskDC) {
                int w = r.right - r.left, h = r.bottom - r.top;
                BitBlt(dc, r.left, r.top, w, h, server.maskDC, 0, 0, SRCAND);
                BitBlt(dc, r.left, r.top, w, h, server.imageDC, 0, 0, SRCINVERT);
            }
        }
        ReleaseDC(desktop, dc);
    }
    DeleteObject(region);
    return 0;
}

// Code 4: 1 when the mask is black under the point.
LRESULT OnHookHitTest(LPARAM lParam) {
    int x = int(LOWORD(lParam)), y = int(HIWORD(lParam));
    PairLock lock;
    const RECT& r = server.plantRect;
    if (!server.maskDC || x < r.left || x >= r.right || y < r.top || y >= r.bottom) return 0;
    return GetPixel(server.maskDC, x - r.left, y - r.top) == RGB(0, 0, 0) ? 1 : 0;
}

// The size limits of code 11, in pixels.
int32_t LimitPixels(int which) {
    double screen = which <= 2 ? server.screenWidth : server.screenHeight;
    Field<double> field = which == 1   ? PlantHeader::minWidth
                          : which == 2 ? PlantHeader::maxWidth
                          : which == 3 ? PlantHeader::minHeight
                                       : PlantHeader::maxHeight;
    double v = screen * HeaderValue(field);
    if (!(v > 0)) return 0;  // also NaN
    return v >= INT32_MAX ? INT32_MAX : int32_t(v);
}

bool WithinLimits(int64_t size, int32_t low, int32_t high) {
    if (high > 0 && high < low) high = low;  // contradicting limits: the minimum wins
    if (size < int64_t(low) - kLimitSlackPixels) return false;
    return high <= 0 || size <= int64_t(high) + kLimitSlackPixels;
}

// A rectangle for the plant from another process: it must have an area
// whose extent fits in 32 bits, keep to the size limits of code 11 when
// asked to, and leave enough of the plant on the screen to grab it again.
bool PlacementAcceptable(const RECT& r, bool keepLimits) {
    int64_t w = int64_t(r.right) - r.left, h = int64_t(r.bottom) - r.top;
    int64_t sw = server.screenWidth, sh = server.screenHeight;
    if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX || sw <= 0 || sh <= 0) return false;
    if (w > 16 * sw || h > 16 * sh) return false;  // a picture no screen could show
    if (keepLimits && (!WithinLimits(w, LimitPixels(1), LimitPixels(2)) ||
                       !WithinLimits(h, LimitPixels(3), LimitPixels(4))))
        return false;
    return ReachableOnMonitors(r);
}

// Moves and resizes the plant to next; the anchor keeps its place
// relative to the rectangle.
LRESULT ApplyPlantRect(const RECT& next, bool keepLimits) {
    if (!PlacementAcceptable(next, keepLimits)) return 0;
    if (server.plantDialog) server.placementChangedWhileOpen = true;
    RECT old = CurrentPlantRect();
    double oldH = old.bottom - old.top, newH = next.bottom - next.top;
    double r = oldH > 0 ? (1 / oldH) * newH : 1;

    Wallglint_Update(&old);
    // The anchor is a screen point, the rectangles desktop ones. (The
    // origin is read under the pair lock: never inside the plant lock.)
    const POINT o = DesktopOrigin();
    {
        PlantLock lock;
        uint8_t* h = HeaderBytes(server.plant);
        double sw = server.screenWidth, sh = server.screenHeight;
        Set(h, PlantHeader::sizeScale, Get(h, PlantHeader::sizeScale) * r);
        Set(h, PlantHeader::anchorX,
            ((sw * Get(h, PlantHeader::anchorX) - (double(old.left) + o.x)) * r + (double(next.left) + o.x)) / sw);
        Set(h, PlantHeader::anchorY,
            ((sh * Get(h, PlantHeader::anchorY) - (double(old.top) + o.y)) * r + (double(next.top) + o.y)) / sh);
    }
    {
        PairLock lock;
        if (oldH != newH) RescaleImage(next);
        server.plantRect = next;
    }
    Wallglint_Update(&next);
    if (oldH == newH && server.workerIdle) return 0;
    WakeWorker(0, Repeat);
    return 0;
}

// Code 8: the shared editRect, as the library has edited it.
LRESULT OnHookApplyRect() { return ApplyPlantRect(SharedEditRect(), true); }

LRESULT OnHookQueryLimit(LPARAM which) {
    switch (which) {
    case 1: return LRESULT(int32_t(server.screenWidth * HeaderValue(PlantHeader::minWidth)));
    case 2: return LRESULT(int32_t(server.screenWidth * HeaderValue(PlantHeader::maxWidth)));
    case 3: return LRESULT(int32_t(server.screenHeight * HeaderValue(PlantHeader::minHeight)));
    case 4: return LRESULT(int32_t(server.screenHeight * HeaderValue(PlantHeader::maxHeight)));
    default: return 0;
    }
}

// Code 12: the worker holds at its next pause point; the pause ends with
// code 13, or by itself (OnTimer).
void OnHookPauseWorker() {
    server.pausedBy = SurfaceWindow();
    server.pauseStartedMs = ServerMilliseconds();
    PauseWorker();
}

// A surface that asked for a pause and then ended never sends code 13.
void EndAbandonedPause(uint64_t now) {
    if (!server.pauseRequested) return;
    bool askerGone = !server.pausedBy || !IsWindow(server.pausedBy);
    if (askerGone || now - server.pauseStartedMs >= kPauseLimitMs) ResumeWorker();
}

// Code 14: 0 when queryPath names this plant, letter case aside.
LRESULT OnHookQueryPlantFile() {
    WallglintShared* shared = Shared();
    if (!shared) return 1;
    char query[kQueryPathSize + 1];
    std::memcpy(query, shared->queryPath, kQueryPathSize);
    query[kQueryPathSize] = 0;
    int sign = _strnicmp(server.plantPath, query, kQueryPathSize);
    return sign < 0 ? -1 : sign > 0 ? 1 : 0;
}

// Code 40: the care state from a copy of a few fields. The worker hands
// the plant lock over after the tick it is in, so this never waits long,
// even during a catch-up.
LRESULT OnHookQueryCare() {
    CareReading reading;
    {
        PlantLock lock;
        reading = ReadCareFields(server.plant);
    }
    return LRESULT(EncodeCareState(reading));
}

LRESULT OnHookOpenDialog() {
    // A dialog in the middle of its close is still the one frame there is.
    if (server.dialogClosing) return 0;
    if (server.plantDialog) {
        if (IsIconic(server.plantDialog)) ShowWindow(server.plantDialog, SW_RESTORE);
        SetForegroundWindow(server.plantDialog);
        return 0;
    }
    RECT r = CurrentPlantRect();
    if (WallglintShared* shared = Shared()) {
        shared->editingServer = StoreWindow(server.mainWindow);
        SetSharedEditRect(r);
        SetSharedEditAspect(r);
    }
    server.plantDialog = CreatePlantDialog();
    if (!server.plantDialog) NoteDialogClosed();  // no dialog: nothing is being edited
    return 0;
}

LRESULT OnHookCloseDialog() {
    if (server.plantDialog) SendMessageA(server.plantDialog, WM_COMMAND, IDOK, 0);
    return 0;
}

LRESULT OnHookMessage(WPARAM code, LPARAM lParam) {
    // Code 34 counts only when our own dialog reports its closing (it sets
    // dialogClosing first); from anyone else it would leave an open dialog
    // unknown. It is taken during the shutdown too, which waits for it.
    if (code == HookDialogClosed) {
        if (server.dialogClosing && server.plantDialog) NoteDialogClosed();
        return 0;
    }
    // Shutting down or shut down: the plant and the pair are going or gone,
    // and no plant file is ours any more.
    if (!server.mainWindow || server.shuttingDown) return code == HookQueryPlantFile ? 1 : 0;
    switch (code) {
    case HookDraw: return OnHookDraw();
    case HookHitTest: return OnHookHitTest(lParam);
    case HookApplyRect: return OnHookApplyRect();
    case HookRefresh: {
        RECT r = CurrentPlantRect();
        Wallglint_Update(&r);
        return 0;
    }
    case HookQueryLimit: return OnHookQueryLimit(lParam);
    case HookPauseWorker: OnHookPauseWorker(); return 0;
    case HookResumeWorker: ResumeWorker(); return 0;
    case HookQueryPlantFile: return OnHookQueryPlantFile();
    case HookOpenDialog: return OnHookOpenDialog();
    case HookCloseDialog: return OnHookCloseDialog();
    case HookQueryCare: return OnHookQueryCare();
    default: return 0;
    }
}

// The timer is set each time for the next tick or hook check, whichever
// is due first, rather than firing every second.
void OnTimer() {
    if (!server.mainWindow || server.shuttingDown) return;
    const uint64_t now = ServerMilliseconds();
    server.timerCount++;
    const TimerWake wake = OnTimerMessage(server.ticks, now);
    if (wake.check) {
        CheckHooked(CurrentPlantRect());
        RenderAfterPause();
    }
    EndAbandonedPause(now);
    SetTimer(server.mainWindow, kTickTimerId, NextTimerDelay(server.ticks, now), nullptr);
    if (wake.tick) WakeWorker(1, Cycle);
}

// 1025 with ResetPlacement: back to the natural size, centred.
void OnResetPlacement() {
    double scale;
    {
        PlantLock lock;
        scale = HeaderValue(PlantHeader::sizeScale);
    }
    if (!(scale > 0)) return;
    RECT r = CurrentPlantRect();
    int w = int(double(r.right - r.left) * (1 / scale));
    int h = int(double(r.bottom - r.top) * (1 / scale));
    // Centred on the monitor the plant is on: on a single monitor the screen.
    const RECT m = MonitorRectOf(r);
    RECT centred = {(m.left + m.right - w) / 2, (m.top + m.bottom - h) / 2, (m.left + m.right + w) / 2,
                    (m.top + m.bottom + h) / 2};
    SetSharedEditRect(centred);
    ApplyPlantRect(centred, false);
}

// 1025 otherwise: the appearance changed; show the banner until redrawn.
void OnAppearanceChanged() {
    RECT r;
    {
        PairLock lock;
        ShowDrawingBanner();
        r = server.plantRect;
    }
    Wallglint_Update(&r);
    WakeWorker(0, Repeat);
}

// Monitors came or went: the plant keeps its place on the screen while the
// virtual screen's corner (the desktop window's origin) moves, and comes
// back from a monitor that is gone.
void FollowMonitors() {
    if (!server.mainWindow || server.shuttingDown) return;
    const POINT before = DesktopOrigin();
    if (MeasureDesktopOrigin()) {
        const POINT after = DesktopOrigin();
        RECT r;
        {
            PairLock lock;
            OffsetRect(&server.plantRect, before.x - after.x, before.y - after.y);
            r = server.plantRect;
        }
        if (server.plantDialog) SetSharedEditRect(r);
        Wallglint_Update(&r);
        WakeWorker(0, Repeat);
    }
    const RECT now = CurrentPlantRect();
    const RECT back = BroughtOntoMonitors(now);
    if (!EqualRect(&back, &now)) {
        if (server.plantDialog) SetSharedEditRect(back);
        ApplyPlantRect(back, false);
    }
}

void OnDisplayChange(WPARAM depth, LPARAM size) {
    {
        PairLock lock;
        server.colourDepth = int32_t(depth);
        server.screenWidth = LOWORD(size);
        server.screenHeight = HIWORD(size);
    }
    if (server.options.followScreenMode || DisplayMatchesStart()) FollowMonitors();
    if (!server.options.followScreenMode && !(DisplayMatchesStart() && server.redrawPending)) return;
    double sw = server.screenWidth, sh = server.screenHeight;
    if (!server.mainWindow || server.shuttingDown || sw <= 0 || sh <= 0) return;

    RECT old = CurrentPlantRect();
    RECT next;
    const POINT origin = DesktopOrigin();
    {
        PlantLock lock;
        uint8_t* h = HeaderBytes(server.plant);
        StorePlacement(h, old, sw, sh, origin);
        server.pixelScale = sh * Get(h, PlantHeader::pixelScaleFactor);
        next = PlantRectFromPlacement(h, sw, sh, origin);
    }
    RECT refresh;
    UnionRect(&refresh, &old, &next);
    {
        PairLock lock;
        RescaleImage(next);
        server.plantRect = next;
    }
    if (server.plantDialog) SetSharedEditRect(next);
    Wallglint_Update(&refresh);
    WakeWorker(0, Repeat);
}

}  // namespace

void RestorePlantPlacement(const RECT& rect, double sizeScale, double anchorX, double anchorY) {
    if (!server.mainWindow || server.shuttingDown) return;
    // The picture at once where it was; then the values it came from.
    if (PlacementAcceptable(rect, false)) {
        SetSharedEditRect(rect);
        ApplyPlantRect(rect, false);
    }
    {
        PlantLock lock;
        uint8_t* h = HeaderBytes(server.plant);
        if (std::isfinite(sizeScale) && sizeScale > 0) Set(h, PlantHeader::sizeScale, sizeScale);
        if (std::isfinite(anchorX)) Set(h, PlantHeader::anchorX, anchorX);
        if (std::isfinite(anchorY)) Set(h, PlantHeader::anchorY, anchorY);
    }
    server.placementChangedWhileOpen = false;
    WakeWorker(0, Repeat);
}

RECT SharedEditRect() {
    RECT r = {};
    if (WallglintShared* shared = Wallglint_SharedMem) {
        r.left = shared->editRect[0];
        r.top = shared->editRect[1];
        r.right = shared->editRect[2];
        r.bottom = shared->editRect[3];
    }
    return r;
}

UINT HookMessage() {
    if (!server.hookMessage) server.hookMessage = RegisterWindowMessageA(kWallglintHookMessageName);
    return server.hookMessage;
}

HWND SurfaceWindow() {
    WallglintShared* shared = Shared();
    if (!shared) return nullptr;
    HWND window = WindowOf(shared->desktopWindow);
    if (!window || window == server.mainWindow || !IsWindow(window)) return nullptr;
    char name[64] = {};
    if (!GetClassNameA(window, name, sizeof name) || std::strcmp(name, kWallglintSurfaceClass) != 0)
        return nullptr;
    return window;
}

void NoteDialogClosed() {
    server.plantDialog = nullptr;
    WallglintShared* shared = Shared();
    if (!shared) return;
    shared->editingServer = 0;
    DWORD_PTR result = 0;
    if (HWND desktop = SurfaceWindow())
        SendMessageTimeoutA(desktop, HookMessage(), HookDialogClosedNotice, 0, SMTO_ABORTIFHUNG,
                            2000, &result);
    SetSharedEditRect(RECT{0, 0, 0, 0});
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    UINT hook = HookMessage();
    if (hook && message == hook) return OnHookMessage(wParam, lParam);
    switch (message) {
    case WM_CLOSE:
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_QUERYENDSESSION:
        ShutDown(true);  // returns at once when a shutdown is under way
        return 1;
    case WM_DISPLAYCHANGE:
        OnDisplayChange(wParam, lParam);
        return 0;
    case WM_TIMER:
        OnTimer();
        return 0;
    case kRefreshMessage:
        if (!server.mainWindow || server.shuttingDown) return 0;
        if (wParam == ResetPlacement)
            OnResetPlacement();
        else
            OnAppearanceChanged();
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

bool RegisterMainWindowClass() {
    WNDCLASSA wc = {};
    wc.style = 0;
    wc.lpfnWndProc = MainWindowProc;
    wc.hInstance = server.instance;
    wc.hIcon = server.plantIcon;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kMainWindowClass;
    return RegisterClassA(&wc) != 0;
}

}  // namespace vg
