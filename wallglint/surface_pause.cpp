// Drawing pauses while nobody can see the plants: a full-screen program in
// front (a window covering at least 95 % of its monitor: games, videos,
// presentations) or a locked session. The servers go on growing their
// plants; the surface only stops asking them to draw, and repaints all of
// itself when the plants can be seen again.
#include "wallglint/surface.h"

#include <cstring>

namespace vg {

namespace {

constexpr UINT_PTR kPauseTimer = 4;
constexpr UINT kPauseCheckMs = 250;
constexpr UINT kSessionLock = 0x7, kSessionUnlock = 0x8;  // WTS_SESSION_LOCK, WTS_SESSION_UNLOCK
constexpr DWORD kCloakedAttribute = 14;                   // DWMWA_CLOAKED
constexpr DWORD kNotifyThisSession = 0;                   // NOTIFY_FOR_THIS_SESSION

// The shell's own full-screen windows (Start, Task View, the desktop) are
// no program in front of the plants.
bool ShellWindow(HWND window) {
    static const char* const kShellClasses[] = {
        "Progman", "WorkerW", "Shell_TrayWnd", "Shell_SecondaryTrayWnd", "Windows.UI.Core.CoreWindow",
        "MultitaskingViewFrame", "XamlExplorerHostIslandWindow", "ForegroundStaging",
    };
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    for (const char* shell : kShellClasses)
        if (std::strcmp(name, shell) == 0)
            return true;
    return false;
}

// Hidden by the compositor (a window on another virtual desktop, a
// suspended app); never cloaked where there is no compositor.
bool Cloaked(HWND window) {
    using GetAttribute = HRESULT(WINAPI*)(HWND, DWORD, void*, DWORD);
    static HMODULE dwm = LoadLibraryA("dwmapi.dll");
    static auto get = dwm ? reinterpret_cast<GetAttribute>(
                                reinterpret_cast<void*>(GetProcAddress(dwm, "DwmGetWindowAttribute")))
                          : nullptr;
    DWORD cloaked = 0;
    return get && SUCCEEDED(get(window, kCloakedAttribute, &cloaked, sizeof cloaked)) && cloaked;
}

bool ProgramCoversItsMonitor(HWND window) {
    // The desktop window itself is in front when nothing is active (Wine
    // makes it so once the last active window of a desktop is gone).
    if (!window || window == surface.window || window == GetDesktopWindow() || !IsWindowVisible(window) ||
        IsIconic(window) || ShellWindow(window) || Cloaked(window))
        return false;
    RECT r;
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONULL);
    if (!GetWindowRect(window, &r) || !monitor || !GetMonitorInfoA(monitor, &info))
        return false;
    RECT shown;
    if (!IntersectRect(&shown, &r, &info.rcMonitor))
        return false;
    const RECT& m = info.rcMonitor;
    long long covered = 1LL * (shown.right - shown.left) * (shown.bottom - shown.top);
    long long whole = 1LL * (m.right - m.left) * (m.bottom - m.top);
    return whole > 0 && covered * 100 >= whole * 95;
}

void SetPaused(bool paused) {
    if (paused == surface.drawingPaused)
        return;
    surface.drawingPaused = paused;
    {
        ListLock lock(surface.sections);
        if (lock.locked())
            surface.sections.priv->drawingPaused = paused ? 1 : 0;
    }
    // What was asked for meanwhile was left undrawn: draw everything now.
    if (!paused && surface.window)
        InvalidateRect(surface.window, nullptr, FALSE);
}

void CheckPause() { SetPaused(surface.sessionLocked || ProgramCoversItsMonitor(GetForegroundWindow())); }

}  // namespace

void StartPauseWatch(HWND window) {
    SetTimer(window, kPauseTimer, kPauseCheckMs, nullptr);
    using Register = BOOL(WINAPI*)(HWND, DWORD);
    static HMODULE wts = LoadLibraryA("wtsapi32.dll");
    if (auto reg = wts ? reinterpret_cast<Register>(reinterpret_cast<void*>(
                             GetProcAddress(wts, "WTSRegisterSessionNotification")))
                       : nullptr)
        reg(window, kNotifyThisSession);
}

bool OnPauseTimer(UINT_PTR id) {
    if (id != kPauseTimer)
        return false;
    CheckPause();
    return true;
}

void OnSessionChange(WPARAM event) {
    if (event == kSessionLock)
        surface.sessionLocked = true;
    else if (event == kSessionUnlock)
        surface.sessionLocked = false;
    else
        return;
    CheckPause();
}

}  // namespace vg
