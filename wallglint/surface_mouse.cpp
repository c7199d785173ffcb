// The mouse on the surface: a double-click on a plant opens its dialog
// (hook codes 4, 35, 33); while a dialog is open, dragging that plant moves
// it and dragging its edge or corner resizes it (codes 12, 11, 8, 13).
#include "wallglint/surface.h"

#include <cstdlib>

namespace vg {

namespace {

// Turns mouse events on the surface into hook messages to the plant servers. The state of a drag
// lives in surface.drag: a press makes it Pending, enough movement makes it Active, and release or
// loss of capture returns it to Idle. While the mouse moves only the edit frame follows; the
// server gets the new rectangle on release. The worker paused when a drag turns Active is resumed
// on both ways out. State can change while a hook call waits, so handlers copy what they need
// first.
constexpr UINT kHitTimeoutMs = 300;
constexpr UINT kOpenTimeoutMs = 5000;
constexpr UINT kEditTimeoutMs = 2000;
constexpr UINT kApplyTimeoutMs = 5000;  // the server stretches its picture
constexpr int kGrabInside = 6;
constexpr int kGrabOutside = 4;  // the frame drawn around the plant

// x goes in the low word and y in the high word: (300, 200) becomes 200 * 65536 + 300 = 13107500.
LPARAM PackPoint(POINT pt) {
    return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)));
}

// The topmost plant (last listed first) that covers the point.
HWND PlantAt(POINT pt) {
    // Each coordinate must fit in 16 bits for PackPoint; -1 would otherwise arrive as 65535.
    if (pt.x < 0 || pt.y < 0 || pt.x > 0xFFFF || pt.y > 0xFFFF)
        return nullptr;
    ServerView views[kMaxServers];
    RECT whole = {0, 0, surface.width, surface.height};
    int n = SnapshotServers(surface.sections, whole, views);
    for (int i = n - 1; i >= 0; i--) {
        if (!PtInRect(&views[i].rect, pt))
            continue;
        // The rectangle test above spares a call to servers that cannot be hit. Any answer but 1
        // lets the search go on to the plant underneath.
        if (SendHook(views[i].window, HookHitTest, PackPoint(pt), kHitTimeoutMs) == 1)
            return views[i].window;
    }
    return nullptr;
}

// Zero, negative and huge answers all become 0, which EditLimits reads as "not given".
int QueryLimit(HWND server, int which) {
    LRESULT v = SendHook(server, HookQueryLimit, which, kEditTimeoutMs);
    return v > 0 && v < 0x7FFFFFFF ? static_cast<int>(v) : 0;
}

// Works from the start rectangle and the total offset, not from the last currentRect, so rounding
// and clamping do not add up over many moves.
void UpdateDragRect(POINT pt) {
    SurfaceDrag& d = surface.drag;
    int dx = pt.x - d.start.x, dy = pt.y - d.start.y;
    d.currentRect = d.zone == ZoneMove ? MoveEditBox(d.startRect, dx, dy, surface.width, surface.height)
                                       : ResizeEditBox(d.startRect, d.zone, dx, dy, d.aspect, d.limits);
}

// The drag really starts once the mouse has moved: pause the worker and
// learn the size limits.
bool BeginDrag() {
    SurfaceDrag& d = surface.drag;
    // A copy, because d refers to the shared drag and may change during the calls below.
    HWND server = d.server;
    SendHook(server, HookPauseWorker, 0, kEditTimeoutMs);
    EditLimits limits;
    limits.minWidth = QueryLimit(server, 1);
    limits.maxWidth = QueryLimit(server, 2);
    limits.minHeight = QueryLimit(server, 3);
    limits.maxHeight = QueryLimit(server, 4);
    // Button-up and capture loss resume the worker only for an Active drag, so a drag that ended
    // while still Pending has to be resumed here.
    if (d.state != SurfaceDrag::Pending || d.server != server) {
        // The dialog closed while we asked.
        SendHook(server, HookResumeWorker, 0, kEditTimeoutMs);
        return false;
    }
    d.limits = limits;
    d.state = SurfaceDrag::Active;
    return true;
}

// Opposite corners share a cursor, as do opposite edges; ZoneNone falls through to the arrow.
LPCSTR CursorFor(int zone) {
    switch (zone) {
    case ZoneMove:
        return IDC_SIZEALL;
    case ZoneLeft | ZoneTop:
    case ZoneRight | ZoneBottom:
        return IDC_SIZENWSE;
    case ZoneRight | ZoneTop:
    case ZoneLeft | ZoneBottom:
        return IDC_SIZENESW;
    case ZoneLeft:
    case ZoneRight:
        return IDC_SIZEWE;
    case ZoneTop:
    case ZoneBottom:
        return IDC_SIZENS;
    }
    return IDC_ARROW;
}

}  // namespace

void OnDoubleClick(POINT pt) {
    if (surface.drag.state == SurfaceDrag::Active)
        return;
    HWND plant = PlantAt(pt);
    if (!plant)
        return;
    // One dialog at a time: the open one closes, keeping its changes.
    HWND editing = ToWindow(surface.sections.shared->editingServer);
    // Double-clicking the plant already being edited skips the close and just sends the open
    // request again.
    if (editing && editing != plant && IsWindow(editing))
        SendHook(editing, HookCloseDialog, 0, kEditTimeoutMs);
    // We received the click, so we may let the server's dialog come forward.
    DWORD pid = 0;
    GetWindowThreadProcessId(plant, &pid);
    if (pid)
        AllowSetForegroundWindow(pid);
    SendHook(plant, HookOpenDialog, 0, kOpenTimeoutMs);
    RefreshEditFrame();
}

void OnButtonDown(POINT pt) {
    HWND server;
    EditBox rect;
    // server and rect are filled in only when EditingPlant returns true.
    if (surface.drag.state != SurfaceDrag::Idle || !EditingPlant(&server, &rect))
        return;
    int zone = EditZoneAt(rect, pt.x, pt.y, kGrabInside, kGrabOutside);
    if (zone == ZoneNone)
        return;
    SurfaceDrag& d = surface.drag;
    d = SurfaceDrag();
    d.state = SurfaceDrag::Pending;
    d.server = server;
    d.zone = zone;
    d.start = pt;
    d.startRect = d.currentRect = rect;
    double aspect = surface.sections.shared->editAspect;
    // Height over width. An unusable shared value, NaN included, gives way to the rectangle's own
    // ratio: 200 wide and 300 high gives 1.5. The width is not zero, since EditingPlant rejects
    // empty rectangles.
    d.aspect = aspect > 0 && aspect < 1e6 ? aspect : static_cast<double>(rect.height()) / rect.width();
    // Keeps moves and the release coming here when the pointer leaves the window.
    SetCapture(surface.window);
}

void OnMouseMove(POINT pt) {
    SurfaceDrag& d = surface.drag;
    if (d.state == SurfaceDrag::Idle)
        return;
    if (d.state == SurfaceDrag::Pending) {
        // Both axes must stay under the system threshold to remain a click: with a threshold of 4,
        // (3, 3) waits and (4, 0) starts the drag.
        if (std::abs(pt.x - d.start.x) < GetSystemMetrics(SM_CXDRAG) &&
            std::abs(pt.y - d.start.y) < GetSystemMetrics(SM_CYDRAG))
            return;
        if (!BeginDrag())
            return;
    }
    UpdateDragRect(pt);
    RefreshEditFrame();
}

void OnButtonUp(POINT pt) {
    SurfaceDrag& d = surface.drag;
    if (d.state == SurfaceDrag::Idle)
        return;
    bool active = d.state == SurfaceDrag::Active;
    // The release point may differ from the last move seen, so the rectangle is computed once
    // more.
    if (active)
        UpdateDragRect(pt);
    SurfaceDrag done = d;
    d.state = SurfaceDrag::Idle;  // before ReleaseCapture: no second resume
    ReleaseCapture();
    if (active) {
        WallglintShared& shared = *surface.sections.shared;
        // If the dialog has closed or moved to another plant, editRect no longer belongs to this
        // drag and must not be overwritten.
        bool stillEditing = ToWindow(shared.editingServer) == done.server;
        if (stillEditing && !(done.currentRect == done.startRect)) {
            // The rectangle travels through shared memory, so it has to be written before
            // HookApplyRect, which carries no data itself.
            shared.editRect[0] = done.currentRect.left;
            shared.editRect[1] = done.currentRect.top;
            shared.editRect[2] = done.currentRect.right;
            shared.editRect[3] = done.currentRect.bottom;
            SendHook(done.server, HookApplyRect, 0, kApplyTimeoutMs);
        }
        // Sent even when nothing was applied, to balance the pause in BeginDrag.
        SendHook(done.server, HookResumeWorker, 0, kEditTimeoutMs);
    }
    RefreshEditFrame();
}

void OnCaptureLost() {
    SurfaceDrag& d = surface.drag;
    if (d.state == SurfaceDrag::Idle)
        return;
    bool active = d.state == SurfaceDrag::Active;
    HWND server = d.server;
    // Set before the hook call, so a nested call returns early. currentRect is dropped and
    // editRect left alone: losing the capture cancels the drag.
    d.state = SurfaceDrag::Idle;
    if (active)
        SendHook(server, HookResumeWorker, 0, kEditTimeoutMs);
    RefreshEditFrame();
}

void OnDialogClosed(HWND) {
    if (surface.drag.state != SurfaceDrag::Idle && GetCapture() == surface.window)
        ReleaseCapture();  // ends the drag through WM_CAPTURECHANGED
    else
        OnCaptureLost();
    // OnCaptureLost returns early when no drag is on, so the closed dialog's frame is removed
    // here.
    RefreshEditFrame();
}

LRESULT OnSetCursor(HWND window, LPARAM lParam) {
    if (LOWORD(lParam) == HTCLIENT) {
        // During a drag the grabbed zone decides the cursor, even if the pointer has run ahead of
        // the edge.
        int zone = surface.drag.state != SurfaceDrag::Idle ? surface.drag.zone : ZoneNone;
        HWND server;
        EditBox rect;
        if (zone == ZoneNone && EditingPlant(&server, &rect)) {
            POINT pt;
            // WM_SETCURSOR carries no position, so it is asked for and converted to the client
            // coordinates EditZoneAt expects.
            GetCursorPos(&pt);
            ScreenToClient(window, &pt);
            zone = EditZoneAt(rect, pt.x, pt.y, kGrabInside, kGrabOutside);
        }
        SetCursor(LoadCursor(nullptr, CursorFor(zone)));
        return TRUE;
    }
    return DefWindowProcA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), lParam);
}

}  // namespace vg
