// A stand-in plant server for the Wallglint tests: a hidden window that
// registers with the library and answers the hook codes the way VGServer
// does, showing a square with a see-through hole in its middle. Every code
// it receives is logged, one line each, to the file named on its command
// line:  FakePlantServer.exe LOG LEFT TOP RIGHT BOTTOM [RRGGBB]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/wallglint_win32.h"

namespace {

// Size limits the fake answers to code 11.
constexpr int kMinSize = 20;
constexpr int kMaxSize = 200;

HWND mainWindow;
UINT hookMessage;
RECT plantRect;
COLORREF colour = RGB(220, 30, 30);
HDC imageDC, maskDC;
HBITMAP imageBitmap, maskBitmap;
bool dialogOpen;
char logPath[MAX_PATH];
const char* kPlantPath = "C:\\fake\\plant.plt";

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

vg::WallglintShared& Shared() { return *Wallglint_SharedMem; }
HWND DesktopWindow() { return reinterpret_cast<HWND>(static_cast<uintptr_t>(Shared().desktopWindow)); }

// The picture: a square in `colour` on black, the middle half see-through.
void MakePicture() {
    int w = plantRect.right - plantRect.left, h = plantRect.bottom - plantRect.top;
    if (imageDC) {
        DeleteDC(imageDC);
        DeleteDC(maskDC);
        DeleteObject(imageBitmap);
        DeleteObject(maskBitmap);
    }
    HDC screen = GetDC(nullptr);
    imageDC = CreateCompatibleDC(screen);
    maskDC = CreateCompatibleDC(screen);
    imageBitmap = CreateCompatibleBitmap(screen, w, h);
    maskBitmap = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    SelectObject(imageDC, imageBitmap);
    SelectObject(maskDC, maskBitmap);
    RECT all = {0, 0, w, h};
    RECT hole = {w / 4, h / 4, w - w / 4, h - h / 4};
    HBRUSH fill = CreateSolidBrush(colour);
    FillRect(imageDC, &all, fill);
    FillRect(imageDC, &hole, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    FillRect(maskDC, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    FillRect(maskDC, &hole, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DeleteObject(fill);
}

void LogEditRect(const char* what, WPARAM code, LPARAM lParam) {
    const int32_t* r = Shared().editRect;
    Log("%s %u %ld edit %d %d %d %d", what, static_cast<unsigned>(code), static_cast<long>(lParam), r[0], r[1],
        r[2], r[3]);
}

void Draw() {
    auto* data = reinterpret_cast<const RGNDATA*>(Shared().clipRegion);
    DWORD count = data->rdh.nCount;
    if (count > (vg::kClipRegionSize - sizeof(RGNDATAHEADER)) / sizeof(RECT))
        count = 0;
    HRGN region = ExtCreateRegion(nullptr, sizeof(RGNDATAHEADER) + count * sizeof(RECT), data);
    RECT box = {};
    if (region)
        GetRgnBox(region, &box);
    Log("draw 1 0 rects %lu box %ld %ld %ld %ld", count, box.left, box.top, box.right, box.bottom);
    HWND desktop = DesktopWindow();
    HDC dc = GetWindowDC(desktop);
    SelectClipRgn(dc, region);
    int w = plantRect.right - plantRect.left, h = plantRect.bottom - plantRect.top;
    BitBlt(dc, plantRect.left, plantRect.top, w, h, maskDC, 0, 0, SRCAND);
    BitBlt(dc, plantRect.left, plantRect.top, w, h, imageDC, 0, 0, SRCINVERT);
    ReleaseDC(desktop, dc);
    if (region)
        DeleteObject(region);
}

LRESULT OnHook(WPARAM code, LPARAM lParam) {
    vg::WallglintShared& shared = Shared();
    switch (code) {
    case vg::HookDraw:
        Draw();
        return 0;
    case vg::HookHitTest: {
        int x = LOWORD(lParam) - plantRect.left, y = HIWORD(lParam) - plantRect.top;
        int hit = GetPixel(maskDC, x, y) == RGB(0, 0, 0) ? 1 : 0;
        Log("hit 4 %ld answer %d", static_cast<long>(lParam), hit);
        return hit;
    }
    case vg::HookApplyRect: {
        LogEditRect("apply", code, lParam);
        RECT old = plantRect;
        Wallglint_Update(&old);
        const int32_t* r = shared.editRect;
        plantRect = RECT{r[0], r[1], r[2], r[3]};
        MakePicture();
        Wallglint_Update(&plantRect);
        return 0;
    }
    case vg::HookRefresh:
        Log("refresh 9 %ld", static_cast<long>(lParam));
        Wallglint_Update(&plantRect);
        return 0;
    case vg::HookQueryLimit:
        Log("limit 11 %ld", static_cast<long>(lParam));
        return lParam >= 1 && lParam <= 4 ? ((lParam & 1) ? kMinSize : kMaxSize) : 0;
    case vg::HookPauseWorker:
    case vg::HookResumeWorker:
        LogEditRect(code == vg::HookPauseWorker ? "pause" : "resume", code, lParam);
        return 0;
    case vg::HookQueryPlantFile:
        return _strnicmp(kPlantPath, shared.queryPath, vg::kQueryPathSize);
    case vg::HookOpenDialog:
        Log("open 33 %ld", static_cast<long>(lParam));
        if (!dialogOpen) {
            dialogOpen = true;
            shared.editingServer = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(mainWindow));
            shared.editRect[0] = plantRect.left;
            shared.editRect[1] = plantRect.top;
            shared.editRect[2] = plantRect.right;
            shared.editRect[3] = plantRect.bottom;
            shared.editAspect = static_cast<double>(plantRect.bottom - plantRect.top) /
                                (plantRect.right - plantRect.left);
        }
        return 0;
    case vg::HookCloseDialog:
        Log("close 35 %ld", static_cast<long>(lParam));
        if (dialogOpen) {
            dialogOpen = false;
            shared.editingServer = 0;
            SendMessageA(DesktopWindow(), hookMessage, vg::HookDialogClosedNotice, 0);
            std::memset(shared.editRect, 0, sizeof shared.editRect);
        }
        return 0;
    }
    Log("other %u %ld", static_cast<unsigned>(code), static_cast<long>(lParam));
    return 0;
}

LRESULT CALLBACK MainProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hookMessage && msg == hookMessage)
        return OnHook(wParam, lParam);
    switch (msg) {
    case WM_TIMER:
        if (!IsWindow(DesktopWindow())) {
            Log("rehook");
            Wallglint_Rehook(&plantRect);
        }
        return 0;
    case WM_CLOSE:
        if (dialogOpen)
            OnHook(vg::HookCloseDialog, 0);
        Wallglint_Unregister(mainWindow);
        Wallglint_Update(&plantRect);
        Log("closed");
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    if (__argc < 6)
        return 2;
    std::snprintf(logPath, sizeof logPath, "%s", __argv[1]);
    plantRect = RECT{std::atoi(__argv[2]), std::atoi(__argv[3]), std::atoi(__argv[4]), std::atoi(__argv[5])};
    if (__argc > 6) {
        unsigned long rgb = std::strtoul(__argv[6], nullptr, 16);
        colour = RGB((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255);
    }
    if (!Wallglint_SharedMem)
        return 3;
    hookMessage = Wallglint_SharedMem->hookMessage;

    WNDCLASSA wc = {};
    wc.lpfnWndProc = MainProc;
    wc.hInstance = instance;
    wc.lpszClassName = "VerdigroveMainWnd";  // the library lists only plant servers
    RegisterClassA(&wc);
    mainWindow = CreateWindowA(wc.lpszClassName, "Fake plant", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                               instance, nullptr);
    MakePicture();
    if (!Wallglint_Register(mainWindow, kPlantPath)) {
        Log("register failed");
        return 1;
    }
    Log("registered %lu", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(mainWindow)));
    Wallglint_Update(&plantRect);
    SetTimer(mainWindow, 1, 1000, nullptr);

    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
