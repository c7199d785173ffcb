// Checks of the desktop the plants are shown on: an Active Desktop (web
// content on the shell's desktop window), a screen of 256 colours or fewer,
// and a wallpaper name kept in the user's desktop settings.
#include <cstring>

#include "common/win32/dpi.h"
#include "controlpanel/panel.h"
#include "resources/verdigrove_ids.h"

namespace vg {

namespace {

constexpr char kWebContentClass[] = "Internet Explorer_Server";
constexpr char kWallpaperName[] = "Verdigrove";
constexpr UINT kBroadcastTimeoutMs = 2000;

BOOL CALLBACK FindWebContent(HWND window, LPARAM lParam) {
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    if (_strnicmp(className, kWebContentClass, sizeof kWebContentClass - 1) == 0) {
        *reinterpret_cast<bool*>(lParam) = true;
        return FALSE;
    }
    return TRUE;
}

// Both warnings: the dialog's parameter is the option flag it sets.
INT_PTR OnWarningInit(HWND dialog, LPARAM flag) {
    SetWindowLongPtrA(dialog, DWLP_USER, LONG_PTR(flag));
    SendDlgItemMessageA(dialog, IDC_WARNING_HEADING, WM_SETFONT, WPARAM(panel.boldFont), FALSE);
    return TRUE;
}

void OnWarningClose(HWND dialog, int command) {
    int32_t* flag = reinterpret_cast<int32_t*>(GetWindowLongPtrA(dialog, DWLP_USER));
    if (flag) {
        *flag = IsDlgButtonChecked(dialog, IDC_DONT_SHOW_AGAIN) == BST_CHECKED ? 0 : 1;
        // Kept at once: the panel may run hidden until the session ends.
        ConfigWrite("Options", kNoIndex, &panel.options, sizeof panel.options, kScopeUser);
    }
    EndDialog(dialog, command);
}

DialogDpiLayout warningLayout;

INT_PTR CALLBACK WarningProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        TakeOverDialogScaling(dialog);
        return OnWarningInit(dialog, lParam);
    case WM_DPICHANGED:
        return OnDialogDpiChanged(warningLayout, dialog, wParam, lParam);
    case WM_DESTROY:
        warningLayout.Reset();
        break;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            OnWarningClose(dialog, LOWORD(wParam));
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

void ShowWarning(int resourceId, int32_t* flag) {
    DialogBoxParamA(panel.instance, MAKEINTRESOURCEA(resourceId), panel.mainDialog, WarningProc,
                    LPARAM(flag));
}

}  // namespace

bool ActiveDesktopOn() {
    HWND shell = FindWindowA("Progman", nullptr);
    if (!shell) return false;
    bool found = false;
    EnumChildWindows(shell, FindWebContent, LPARAM(&found));
    return found;
}

void CheckActiveDesktop() {
    if (panel.options.showActiveDesktopWarning != 0 && ActiveDesktopOn())
        ShowWarning(IDD_ACTIVE_DESKTOP_WARNING, &panel.options.showActiveDesktopWarning);
}

void CheckColourDepth() {
    if (panel.options.showColorWarning == 0) return;
    HWND desktop = GetDesktopWindow();
    HDC dc = GetDC(desktop);
    const int bits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
    ReleaseDC(desktop, dc);
    if (bits <= 8) ShowWarning(IDD_COLOR_WARNING, &panel.options.showColorWarning);
}

void KeepWallpaperName() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return;
    char value[MAX_PATH + 1] = {};
    DWORD size = sizeof value - 1;
    DWORD type = 0;
    const LONG read = RegQueryValueExA(key, "Wallpaper", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    // A value too long for the buffer names something: it is left alone.
    const bool unset = (read != ERROR_SUCCESS && read != ERROR_MORE_DATA) ||
                       (read == ERROR_SUCCESS && (size <= 1 || value[0] == '('));
    if (!unset) {
        RegCloseKey(key);
        return;
    }
    RegSetValueExA(key, "Wallpaper", 0, REG_SZ, reinterpret_cast<const BYTE*>(kWallpaperName),
                   sizeof kWallpaperName);
    RegCloseKey(key);
    static const char kChanged[] = "HKEY_CURRENT_USER\\Control Panel\\Desktop\\Wallpaper";
    // Sent to every top-level window; one that hangs does not hold us up.
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(HWND_BROADCAST, WM_WININICHANGE, SPI_SETDESKWALLPAPER, LPARAM(kChanged),
                        SMTO_ABORTIFHUNG | SMTO_NORMAL, kBroadcastTimeoutMs, &ignored);
}

}  // namespace vg
