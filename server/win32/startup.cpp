// Start-up of the server, in order: the claim on the plant file and the
// desktop surface set starting, settings, the plant, the hidden main
// window, the clock, registration with the hook library, the start image,
// the worker and the timer.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "common/wallglint_win32.h"
#include "common/win32/dpi.h"
#include "plantdialog/plant_dialog.h"
#include "resources/vgserver_ids.h"
#include "server/catch_up.h"
#include "server/plant_file.h"
#include "server/win32/server_core.h"
#include "server/win32/server_state.h"
#include "simulation/advance.h"

namespace vg {

HACCEL serverAccelerators = nullptr;

namespace {

void ShowPlantFileError(const std::string& path, int code) {
    std::string text(path.size() + 64, '\0');
    int n = std::snprintf(&text[0], text.size(), "Corrupt or missing plant file: %s\nError Code: %d",
                          path.c_str(), code);
    text.resize(n > 0 ? size_t(n) : 0);
    MessageBoxA(nullptr, text.c_str(), kErrorTitle, MB_ICONERROR | MB_OK);
}

// A desktop surface that does not run yet takes about as long to start as
// this program: asked for first, on a thread of its own, it starts while
// the plant loads and the window is made, and registering waits for that
// same start. A library without the call is registered with as before.
DWORD WINAPI SurfaceStarter(void*) {
    HMODULE library = GetModuleHandleA("Wallglint.dll");
    auto start = library ? reinterpret_cast<WallglintStartSurfaceFunction>(reinterpret_cast<void*>(
                               GetProcAddress(library, kWallglintStartSurfaceExport)))
                         : nullptr;
    if (start) start();
    return 0;
}

void StartSurfaceEarly() {
    constexpr SIZE_T kStack = 64 * 1024;
    HANDLE thread = CreateThread(nullptr, kStack, SurfaceStarter, nullptr, STACK_SIZE_PARAM_IS_A_RESERVATION,
                                 nullptr);
    if (thread) CloseHandle(thread);
}

// The plant file: 0, or the loader's error code (1 for a path too long).
int LoadPlant(const char* commandTail, std::string& shownPath) {
    bool fits = PlantPathFromTail(commandTail, shownPath);
    if (!fits) return 1;
    std::memcpy(server.plantPath, shownPath.c_str(), shownPath.size() + 1);
    int code = LoadPlantFile(server.plantPath, server.plant);
    if (code != 0) return code;
    // Sizes 0 without LR_DEFAULTSIZE: the icon at the size stored in the file.
    server.plantIcon =
        HICON(LoadImageA(nullptr, server.plantPath, IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
    return 0;
}

void ReadDisplay() {
    HWND desktop = GetDesktopWindow();
    HDC dc = GetDC(desktop);
    server.colourDepth = server.startDepth = GetDeviceCaps(dc, BITSPIXEL);
    ReleaseDC(desktop, dc);
}

void ReadSettings() {
    ConfigRead("Options", kNoIndex, &server.options, sizeof server.options, kScopeUser);
    ConfigRead("SelTabIndex", kNoIndex, &server.selectedTab, sizeof server.selectedTab, kScopeUser);
}

void ReadScreenSize() {
    server.screenWidth = server.startWidth = GetSystemMetrics(SM_CXSCREEN);
    server.screenHeight = server.startHeight = GetSystemMetrics(SM_CYSCREEN);
    MeasureDesktopOrigin();
}

// A plant whose monitor is gone comes back onto a present one, its anchor
// moved with it; the next save stores the new place.
void PlacePlant() {
    uint8_t* h = HeaderBytes(server.plant);
    double sw = server.screenWidth, sh = server.screenHeight;
    server.pixelScale = sh * Get(h, PlantHeader::pixelScaleFactor);
    const RECT stored = PlantRectFromPlacement(h, sw, sh, DesktopOrigin());
    server.plantRect = BroughtOntoMonitors(stored);
    const LONG dx = server.plantRect.left - stored.left, dy = server.plantRect.top - stored.top;
    if (sw > 0 && dx != 0) Set(h, PlantHeader::anchorX, Get(h, PlantHeader::anchorX) + dx / sw);
    if (sh > 0 && dy != 0) Set(h, PlantHeader::anchorY, Get(h, PlantHeader::anchorY) + dy / sh);
}

// At the system's DPI; a dialog on a monitor of another DPI scales it.
HFONT CreateDialogFont() {
    return CreateFontA(ScaleToDpi(15, SystemDpi()), 0, 0, 0, 700, FALSE, FALSE, FALSE, 0, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                       "MS Sans Serif");
}

HANDLE CreateWakeEvent() {
    const char* name = std::strrchr(server.plantPath, '\\');
    name = name ? name + 1 : server.plantPath;
    char eventName[300];
    std::snprintf(eventName, sizeof eventName, "VerdigroveEvent_%s", name);
    return CreateEventA(nullptr, TRUE, TRUE, eventName);
}

// A new plant greets its user once: the flag is set only when the box is
// really there, and reaches the file with the next save. Called before the
// worker starts, so the header is the main thread's alone.
void ShowWelcomeOnce(HWND owner) {
    uint8_t* h = HeaderBytes(server.plant);
    if (Get(h, PlantHeader::flags) & WelcomeShown) return;
    if (!CreateWelcomeDialog(owner)) return;
    Set(h, PlantHeader::flags, Get(h, PlantHeader::flags) | WelcomeShown);
}

}  // namespace

bool StartServer(HINSTANCE instance, const char* commandTail, int* exitCode) {
    server.instance = instance;
    server.mainThreadId = GetCurrentThreadId();
    InitDataDirectories();  // the plant path is absolute: go on without

    std::string path;
    const bool named = PlantPathFromTail(commandTail, path);
    // A plant file that has a server already: this one ends, touching nothing.
    if (named && !ClaimPlantFile(path.c_str())) {
        *exitCode = 1;
        return false;
    }
    if (named) StartSurfaceEarly();

    // The common controls load here, while the surface starts.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    serverAccelerators = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(IDR_ACCELERATORS));

    ReadDisplay();
    ReadSettings();
    ReadScreenSize();

    if (int code = LoadPlant(commandTail, path)) {
        ShowPlantFileError(path, code);
        *exitCode = 1;
        return false;
    }

    if (!RegisterMainWindowClass()) {
        *exitCode = 0;
        return false;
    }
    HWND window = CreateWindowExA(0, kMainWindowClass, kMainWindowTitle, 0, 0, 0, 0, 0, nullptr,
                                  nullptr, instance, nullptr);
    if (!window) {
        *exitCode = 1;
        return false;
    }
    server.mainWindow = window;
    server.dialogFont = CreateDialogFont();
    PlacePlant();

    int64_t now = int64_t(time(nullptr));
    uint32_t catchUp = BoundCatchUp(server.plant, StartupCatchUpTicks(server.plant, now), now);
    server.plant.randomState = uint32_t(now) + uint32_t(uintptr_t(window));
    server.pendingTicks = LONG(catchUp);

    if (!Wallglint_Register(window, server.plantPath)) {
        *exitCode = 1;
        return false;
    }
    {
        PairLock lock;
        CreateStartImage();
        ShowDrawingBanner();
    }
    // Before the worker starts: from then on the plant lock may be held for
    // a whole catch-up, which the main thread must not wait for.
    ShowWelcomeOnce(window);
    server.wakeEvent = CreateWakeEvent();
    if (!server.wakeEvent) {
        *exitCode = 1;
        return false;
    }
    if (!StartWorker()) {
        *exitCode = 1;
        return false;
    }
    server.workerPriority = server.options.idleCpuOnly ? THREAD_PRIORITY_IDLE : THREAD_PRIORITY_NORMAL;
    SetThreadPriority(server.workerThread, int(server.workerPriority));

    RECT r;
    {
        PairLock lock;
        r = server.plantRect;
    }
    Wallglint_Update(&r);
    WakeWorker(0, Repeat);
    const uint64_t started = ServerMilliseconds();
    StartTickSchedule(server.ticks, started, Get(HeaderBytes(server.plant), PlantHeader::tickSeconds));
    SetTimer(window, kTickTimerId, NextTimerDelay(server.ticks, started), nullptr);
    return true;
}

}  // namespace vg
