// The DPI tests' shared helpers.
#include "tests/wine/dpi_support.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/wine/control_panel_support.h"
#include "tests/wine/text_fit_support.h"

namespace vgtest {

// The function is looked up at run time because older Windows versions lack it and a direct import
// would keep the program from loading. Call this before any window is created; where the function
// is missing, nothing changes.
void BecomeDpiAware() {
    using SetContext = BOOL(WINAPI*)(HANDLE);
    HMODULE user = GetModuleHandleA("user32.dll");
    if (auto set = reinterpret_cast<SetContext>(reinterpret_cast<void*>(
            GetProcAddress(user, "SetProcessDpiAwarenessContext")))) {
        if (!set(HANDLE(-4))) set(HANDLE(-3));  // per monitor v2, else v1
    }
}

// 96 stands for 100 % scaling. A process that is not DPI aware is told 96 on any screen, so
// BecomeDpiAware comes first.
UINT ScreenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return UINT(dpi);
}

std::string DpiName(const char* what, UINT dpi) {
    char name[96];
    std::snprintf(name, sizeof name, "dpi%u-%s", dpi, what);
    return name;
}

LOGFONTA FontOf(HWND window) {
    LOGFONTA font = {};
    HFONT handle = HFONT(SendMessageA(window, WM_GETFONT, 0, 0));
    // A control without a font of its own answers null, and the returned LOGFONTA is then all
    // zeros.
    if (handle) GetObjectA(handle, sizeof font, &font);
    return font;
}

RECT ClientRect(HWND window) {
    RECT r = {};
    GetClientRect(window, &r);
    return r;
}

// Shared edges count as inside.
bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

std::string Describe(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) +
           "," + std::to_string(r.bottom) + ")";
}

void ExpectChildrenInside(HWND dialog, const std::string& what) {
    const RECT client = ClientRect(dialog);
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // Tests the control's own style bit, since IsWindowVisible would also be false for every
        // control of a hidden dialog.
        if (!(GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE)) continue;
        const RECT r = RectInParent(child);
        EXPECT_TRUE(Inside(r, client)) << what << ": control " << GetDlgCtrlID(child) << " at " << Describe(r)
                                       << " outside the client area " << Describe(client);
    }
}

void ExpectTextsFit(HWND dialog, const std::string& what) {
    for (const std::string& misfit : Misfits(dialog)) ADD_FAILURE() << what << ": " << misfit;
}

// Points to pixels, rounded: at 96 DPI 8 * 96 / 72 gives 11, at 144 DPI 16. The minus sign makes
// it a character height, without internal leading, as LOGFONT defines it.
int TemplateFontHeight(UINT dpi) { return -MulDiv(8, int(dpi), 72); }

}  // namespace vgtest
