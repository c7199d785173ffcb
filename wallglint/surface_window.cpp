// The surface window: creation (attached to the shell or bottom-most on its
// own), re-creation when the shell restarts, housekeeping of the server
// list, the end of the surface, and the window procedure.
#include "wallglint/surface.h"

#include <windowsx.h>

#include "common/win32/monitors.h"

namespace vg {

namespace {

constexpr UINT_PTR kHousekeepingTimer = 1;
constexpr UINT kHousekeepingMs = 1000;
// A surface nobody registered with ends after this long.
constexpr DWORD kFirstServerGraceMs = 10000;
constexpr UINT kCloseDialogTimeoutMs = 2000;

LRESULT CALLBACK SurfaceProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

bool RegisterSurfaceClass() {
    static bool registered = false;
    if (registered)
        return true;
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = SurfaceProc;
    wc.hInstance = surface.instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kSurfaceClassName;
    registered = RegisterClassExA(&wc) != 0;
    return registered;
}

DWORD WindowProcess(HWND window) {
    DWORD pid = 0;
    if (window)
        GetWindowThreadProcessId(window, &pid);
    return pid;
}

// Wine puts a newly shown window on top of the display's stacking order and
// never lowers one there, whatever its own order says: a surface made while
// other windows are open (the last one was killed, the shell left) would
// hide them and take their clicks. Raising each visible window above us
// again, from the lowest up, keeps their order and puts them over us on the
// display too. A window whose program hangs is left alone.
void LiftWindowsAboveUnderWine(HWND window) {
    if (!RunningUnderWine())
        return;
    HWND above[512];
    int n = 0;
    for (HWND w = GetWindow(window, GW_HWNDPREV); w && n < 512; w = GetWindow(w, GW_HWNDPREV))
        if (IsWindowVisible(w))
            above[n++] = w;
    for (int i = 0; i < n; i++) {
        DWORD_PTR ignored;
        if (!IsWindow(above[i]) ||
            !SendMessageTimeoutA(above[i], WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 200, &ignored))
            continue;
        SetWindowPos(above[i], HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    }
}

// Without a shell the surface belongs under every visible window; put it
// back there if something raised it (Wine may, activating a window when
// another program's ends).
void KeepAtBottom() {
    if (!surface.window || surface.layered)
        return;
    bool under = false;
    for (HWND w = GetWindow(surface.window, GW_HWNDNEXT); w && !under; w = GetWindow(w, GW_HWNDNEXT))
        under = IsWindowVisible(w) != 0;
    if (!under)
        return;
    SetWindowPos(surface.window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    LiftWindowsAboveUnderWine(surface.window);
}

// The surface covers every monitor: its (0, 0) is the virtual screen's
// top-left corner, the primary monitor's on a single monitor.
ScreenBox MeasureDesktop() {
    const ScreenBox all = VirtualScreen();
    surface.width = all.Width();
    surface.height = all.Height();
    return all;
}

HWND MakeWindow() {
    const ScreenBox all = MeasureDesktop();
    HWND shell = FindShellDesktop();
    HWND window = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kSurfaceClassName, "Wallglint",
                                  WS_POPUP, all.left, all.top, surface.width, surface.height, shell, nullptr,
                                  surface.instance, nullptr);
    if (!window)
        return nullptr;
    surface.shellWindow = shell;
    surface.shellProcessId = WindowProcess(shell);
    surface.layered = shell != nullptr;
    if (surface.layered)
        MakeSeeThrough(window);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    LiftWindowsAboveUnderWine(window);
    return window;
}

// Makes the window the desktopWindow of all servers.
void Publish(HWND window) {
    ListLock lock(surface.sections);
    surface.sections.shared->desktopWindow = FromWindow(window);
    surface.sections.priv->surfaceProcessId = GetCurrentProcessId();
}

// The public section is anyone's to write: while we run, it names our
// window and the hook message, whatever was written over them.
void RepublishIfChanged() {
    if (!surface.window)
        return;
    Sections& s = surface.sections;
    ListLock lock(s);
    if (!lock.locked())
        return;
    if (s.shared->desktopWindow != FromWindow(surface.window))
        s.shared->desktopWindow = FromWindow(surface.window);
    if (s.priv->surfaceProcessId != GetCurrentProcessId())
        s.priv->surfaceProcessId = GetCurrentProcessId();
    if (s.shared->hookMessage != surface.hookMessage)
        s.shared->hookMessage = surface.hookMessage;
}

// Takes the surface out of the shared section, so the next registration
// starts a new one. Call with the list lock held.
void Withdraw() {
    Sections& s = surface.sections;
    if (s.shared->desktopWindow == FromWindow(surface.window))
        s.shared->desktopWindow = 0;
    if (s.priv->surfaceProcessId == GetCurrentProcessId()) {
        s.priv->surfaceProcessId = 0;
        s.priv->drawingPaused = 0;
    }
}

void Finish() {
    surface.ending = true;
    HWND window = surface.window;
    surface.window = nullptr;
    if (window)
        DestroyWindow(window);
    PostQuitMessage(0);
}

// Drops servers that died without unregistering; ends when none is left.
// A server that left was listed, even if we never saw it.
void EndIfEmpty(bool serverLeft) {
    if (surface.ending)
        return;
    if (serverLeft)
        surface.everListed = true;
    {
        ListLock lock(surface.sections);
        if (!lock.locked())
            return;
        RECT gone = {};
        if (RemoveDeadServers(surface.sections, &gone) > 0 && surface.window)
            InvalidateRect(surface.window, &gone, FALSE);  // their pictures go with them
        if (ListedCount(*surface.sections.shared) > 0) {
            surface.everListed = true;
            return;
        }
        if (!surface.everListed && GetTickCount() - surface.startTick < kFirstServerGraceMs)
            return;
        Withdraw();
    }
    Finish();
}

// The shell broadcasts "TaskbarCreated" when it starts, and also after a
// DPI change; only a new desktop window means we must re-attach.
void OnTaskbarCreated() {
    HWND shell = FindShellDesktop();
    bool changed = shell != surface.shellWindow ||
                   (shell && (!IsWindow(shell) || WindowProcess(shell) != surface.shellProcessId));
    if (changed)
        RecreateSurfaceWindow();
}

void OnDisplayChange() {
    const ScreenBox all = MeasureDesktop();
    SetWindowPos(surface.window, nullptr, all.left, all.top, surface.width, surface.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(surface.window, nullptr, FALSE);
}

void OnUpdateArea(WPARAM wParam, LPARAM lParam) {
    RECT area = {static_cast<short>(LOWORD(wParam)), static_cast<short>(HIWORD(wParam)),
                 static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    if (area.right > area.left && area.bottom > area.top)
        InvalidateRect(surface.window, &area, FALSE);
    RefreshEditFrame();
}

LRESULT OnHookMessage(WPARAM code, LPARAM) {
    if (code == HookDialogClosedNotice)
        OnDialogClosed(nullptr);
    return 0;
}

POINT PointOf(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

LRESULT CALLBACK SurfaceProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == surface.hookMessage && surface.hookMessage)
        return OnHookMessage(wParam, lParam);
    if (msg == surface.taskbarCreated && surface.taskbarCreated) {
        OnTaskbarCreated();
        return 0;
    }
    switch (msg) {
    case kSurfaceUpdateArea:
        OnUpdateArea(wParam, lParam);
        return 0;
    case kSurfaceCheckEmpty:
        EndIfEmpty(true);
        return 0;
    case WM_TIMER:
        if (OnPauseTimer(wParam))
            return 0;
        if (wParam == kHousekeepingTimer) {
            EndIfEmpty(false);
            if (surface.ending)
                return 0;
            // The shell's desktop has gone (the shell crashed or quit):
            // stand on our own until it announces itself again.
            if (surface.shellWindow && !IsWindow(surface.shellWindow))
                RecreateSurfaceWindow();
            RepublishIfChanged();
            KeepAtBottom();
            RefreshEditFrame();
        }
        return 0;
    case WM_PAINT:
        PaintSurface(window);
        return 0;
    case WM_ERASEBKGND:
        return 1;  // the background is painted with the plants
    case WM_WINDOWPOSCHANGING: {
        // Stay at the bottom, whatever asks otherwise.
        auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
        if (!(pos->flags & SWP_NOZORDER))
            pos->hwndInsertAfter = HWND_BOTTOM;
        return 0;
    }
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_DISPLAYCHANGE:
        OnDisplayChange();
        return 0;
    case WM_WTSSESSION_CHANGE:
        OnSessionChange(wParam);
        return 0;
    case WM_LBUTTONDBLCLK:
        OnDoubleClick(PointOf(lParam));
        return 0;
    case WM_LBUTTONDOWN:
        OnButtonDown(PointOf(lParam));
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(PointOf(lParam));
        return 0;
    case WM_LBUTTONUP:
        OnButtonUp(PointOf(lParam));
        return 0;
    case WM_CAPTURECHANGED:
        OnCaptureLost();
        return 0;
    case WM_SETCURSOR:
        return OnSetCursor(window, lParam);
    case WM_CLOSE:
        EndSurface();
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        if (wParam)
            EndSurface();
        return 0;
    case WM_DESTROY:
        // Destroyed with the shell's desktop that owned it: make another.
        if (window == surface.window && !surface.ending) {
            surface.window = nullptr;
            PostThreadMessageA(GetCurrentThreadId(), kSurfaceRecreate, 0, 0);
        }
        return 0;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

}  // namespace

bool CreateSurfaceWindow() {
    if (!RegisterSurfaceClass())
        return false;
    HWND window = MakeWindow();
    if (!window)
        return false;
    surface.window = window;
    SetTimer(window, kHousekeepingTimer, kHousekeepingMs, nullptr);
    StartPauseWatch(window);
    Publish(window);
    return true;
}

void RecreateSurfaceWindow() {
    if (surface.ending)
        return;
    HWND old = surface.window;
    // The new window is published before the old one goes, so servers
    // never see desktopWindow dangling while the surface runs.
    if (!CreateSurfaceWindow()) {
        Sleep(kHousekeepingMs / 4);  // and try again
        PostThreadMessageA(GetCurrentThreadId(), kSurfaceRecreate, 0, 0);
        return;
    }
    if (old && IsWindow(old))
        DestroyWindow(old);
    surface.shownFrame = RECT{};
    InvalidateRect(surface.window, nullptr, FALSE);
    PostRefreshToAll();
}

void EndSurface() {
    if (surface.ending)
        return;
    HWND editing = ToWindow(surface.sections.shared->editingServer);
    if (editing && IsWindow(editing))
        SendHook(editing, HookCloseDialog, 0, kCloseDialogTimeoutMs);
    {
        ListLock lock(surface.sections);
        Withdraw();
    }
    Finish();
}

LRESULT SendHook(HWND server, WPARAM code, LPARAM lParam, UINT timeoutMs) {
    DWORD_PTR result = 0;
    // SMTO_NORMAL: messages sent to us meanwhile (code 22) are still served.
    if (!SendMessageTimeoutA(server, surface.hookMessage, code, lParam, SMTO_NORMAL | SMTO_ABORTIFHUNG,
                             timeoutMs, &result))
        return 0;
    return static_cast<LRESULT>(result);
}

void PostRefreshToAll() {
    ServerView views[kMaxServers];
    RECT whole = {0, 0, surface.width, surface.height};
    int n = SnapshotServers(surface.sections, whole, views);
    for (int i = 0; i < n; i++)
        PostMessageA(views[i].window, surface.hookMessage, HookRefresh, 0);
}

}  // namespace vg
