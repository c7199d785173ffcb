// A stand-in for the Windows desktop shell, which Wine lacks: the window
// trees of the desktop as Windows 10 and Windows 11 24H2 have them, a
// taskbar, a restart and "show the desktop".
//
//   StandInShell.exe LAYOUT LOG
//
// LAYOUT:
//   win10         "Progman" > "SHELLDLL_DefView" > "SysListView32"
//   win10-split   after message 0x052C: "Progman" empty, a top-level "WorkerW"
//                 holding "SHELLDLL_DefView", and a second, empty "WorkerW"
//   win11-24h2    "Progman" > "SHELLDLL_DefView" > "SysListView32", and a
//                 "WorkerW" child of "Progman" below it; 0x052C only spawns
//                 a useless extra top-level "WorkerW"
//   icons-hidden  as win10, the list view hidden
//
// The list view shows a row of "icons" and logs every click on one. Control
// (messages posted to the window of class "VGStandInShellControl"):
//   WM_APP + 1  restart: a new process of the same layout takes over, then
//               this one destroys its windows and ends; the new one
//               broadcasts "TaskbarCreated"
//   WM_APP + 2  show the desktop: minimise the other programs' windows and
//               raise the desktop, as Win+D does
//   WM_APP + 3  hang the desktop's thread for lParam milliseconds
// Every event is a line in LOG.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr UINT kRestart = WM_APP + 1;
constexpr UINT kShowDesktop = WM_APP + 2;
constexpr UINT kHang = WM_APP + 3;
constexpr UINT kSplitDesktop = 0x052C;

constexpr COLORREF kWallpaper = RGB(0, 120, 110);
constexpr COLORREF kIcon = RGB(250, 210, 40);
constexpr int kIconSize = 32;

std::string layout;
char logPath[MAX_PATH];
HINSTANCE instance;
HWND control, progman, defView, listView, workerIcons, workerWallpaper, tray;

void Log(const char* format, ...) {
    FILE* f = std::fopen(logPath, "a");
    if (!f)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(f, format, args);
    va_end(args);
    std::fputc('\n', f);
    std::fclose(f);
}

unsigned long Handle(HWND w) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(w)); }

// Icons in a column down the left side, 64 pixels apart.
RECT IconRect(int i) { return RECT{20, 20 + 64 * i, 20 + kIconSize, 20 + 64 * i + kIconSize}; }
constexpr int kIcons = 8;

LRESULT CALLBACK ListViewProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        HBRUSH wall = CreateSolidBrush(kWallpaper), icon = CreateSolidBrush(kIcon);
        FillRect(dc, &ps.rcPaint, wall);
        for (int i = 0; i < kIcons; i++) {
            RECT r = IconRect(i);
            FillRect(dc, &r, icon);
        }
        DeleteObject(wall);
        DeleteObject(icon);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        POINT p = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        for (int i = 0; i < kIcons; i++) {
            RECT r = IconRect(i);
            if (PtInRect(&r, p))
                Log("icon-click %d", i);
        }
        Log("desktop-click %ld %ld", p.x, p.y);
        return 0;
    }
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

HWND CreateChildOf(HWND parent, const char* cls, bool visible) {
    RECT r;
    GetClientRect(parent, &r);
    return CreateWindowExA(0, cls, "", WS_CHILD | WS_CLIPSIBLINGS | (visible ? WS_VISIBLE : 0), 0, 0, r.right,
                           r.bottom, parent, nullptr, instance, nullptr);
}

HWND CreateDesktopWindow(const char* cls, const char* title) {
    int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    HWND window = CreateWindowExA(WS_EX_TOOLWINDOW, cls, title, WS_POPUP | WS_CLIPCHILDREN, 0, 0, w, h, nullptr,
                                  nullptr, instance, nullptr);
    SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    return window;
}

// Moves the icons out of Progman into a top-level WorkerW, with a second
// WorkerW behind them for the wallpaper, as 0x052C does on Windows 10.
void SplitDesktop() {
    if (workerIcons)
        return;
    workerWallpaper = CreateDesktopWindow("WorkerW", "");
    workerIcons = CreateDesktopWindow("WorkerW", "");
    SetParent(defView, workerIcons);
    SetWindowPos(workerIcons, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Progman, then the wallpaper WorkerW, then the icons, from the bottom up.
    SetWindowPos(workerWallpaper, workerIcons, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(progman, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Log("split workerw %lu", Handle(workerIcons));
}

HWND DesktopFront() { return workerIcons ? workerIcons : progman; }

BOOL CALLBACK MinimiseOther(HWND w, LPARAM) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    LONG style = GetWindowLongA(w, GWL_STYLE), ex = GetWindowLongA(w, GWL_EXSTYLE);
    if (pid != GetCurrentProcessId() && IsWindowVisible(w) && (style & WS_CAPTION) == WS_CAPTION &&
        !(ex & WS_EX_TOOLWINDOW) && !GetWindow(w, GW_OWNER))
        ShowWindowAsync(w, SW_MINIMIZE);
    return TRUE;
}

void ShowDesktop() {
    EnumWindows(MinimiseOther, 0);
    SetWindowPos(DesktopFront(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Log("show-desktop");
}

LRESULT CALLBACK DesktopProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kSplitDesktop) {
        Log("0x052C %lu %ld", static_cast<unsigned long>(wParam), static_cast<long>(lParam));
        if (layout == "win11-24h2")
            CreateDesktopWindow("WorkerW", "");  // spawned, and of no use
        else if (window == progman)
            SplitDesktop();
        return 0;
    }
    if (msg == WM_ERASEBKGND) {
        RECT r;
        GetClientRect(window, &r);
        HBRUSH wall = CreateSolidBrush(kWallpaper);
        FillRect(reinterpret_cast<HDC>(wParam), &r, wall);
        DeleteObject(wall);
        return 1;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

void Restart() {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string cmd = "\"" + std::string(self) + "\" " + layout + " \"" + logPath + "\" restarted";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    Log("restart");
    if (CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    // Explorer's windows go with it.
    DestroyWindow(tray);
    if (workerIcons)
        DestroyWindow(workerIcons);
    if (workerWallpaper)
        DestroyWindow(workerWallpaper);
    DestroyWindow(progman);
    DestroyWindow(control);
    PostQuitMessage(0);
}

LRESULT CALLBACK ControlProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case kRestart:
        Restart();
        return 0;
    case kShowDesktop:
        ShowDesktop();
        return 0;
    case kHang:
        Log("hang %ld", static_cast<long>(lParam));
        Sleep(static_cast<DWORD>(lParam));
        Log("hang-over");
        return 0;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

void Register(const char* cls, WNDPROC proc, COLORREF background) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = background == CLR_INVALID ? nullptr : CreateSolidBrush(background);
    wc.lpszClassName = cls;
    RegisterClassA(&wc);
}

}  // namespace

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR, int) {
    if (__argc < 3)
        return 2;
    instance = inst;
    layout = __argv[1];
    std::snprintf(logPath, sizeof logPath, "%s", __argv[2]);
    bool restarted = __argc > 3 && std::strcmp(__argv[3], "restarted") == 0;
    if (layout != "win10" && layout != "win10-split" && layout != "win11-24h2" && layout != "icons-hidden")
        return 2;

    Register("Progman", DesktopProc, CLR_INVALID);
    Register("WorkerW", DesktopProc, CLR_INVALID);
    Register("SHELLDLL_DefView", DefWindowProcA, CLR_INVALID);
    Register("SysListView32", ListViewProc, CLR_INVALID);
    Register("Shell_TrayWnd", DefWindowProcA, RGB(30, 30, 40));
    Register("VGStandInShellControl", ControlProc, CLR_INVALID);

    // A restarted shell waits until the old one's windows are gone.
    for (int i = 0; i < 250 && restarted && FindWindowA("VGStandInShellControl", nullptr); i++)
        Sleep(20);

    control = CreateWindowA("VGStandInShellControl", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
    progman = CreateDesktopWindow("Progman", "Program Manager");
    if (layout == "win11-24h2") {
        defView = CreateChildOf(progman, "SHELLDLL_DefView", true);
        // The wallpaper layer: a child below the icons.
        HWND worker = CreateChildOf(progman, "WorkerW", true);
        SetWindowPos(worker, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    } else {
        defView = CreateChildOf(progman, "SHELLDLL_DefView", true);
    }
    listView = CreateChildOf(defView, "SysListView32", layout != "icons-hidden");
    if (layout == "win10-split")
        SplitDesktop();
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    tray = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "Shell_TrayWnd", "", WS_POPUP | WS_VISIBLE, 0, sh - 30,
                           sw, 30, nullptr, nullptr, instance, nullptr);
    Log("ready %lu progman %lu defview %lu workerw %lu pid %lu", Handle(control), Handle(progman), Handle(defView),
        Handle(workerIcons), GetCurrentProcessId());
    if (restarted) {
        PostMessageA(HWND_BROADCAST, RegisterWindowMessageA("TaskbarCreated"), 0, 0);
        Log("taskbar-created");
    }

    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
