// Verdigrove.exe, the control panel: start-up in its fixed order, the
// message loop, and the end that takes every plant server with it.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstring>

#include "common/config_store.h"
#include "controlpanel/panel.h"
#include "controlpanel/tray_icon.h"
#include "resources/verdigrove_ids.h"

namespace vg {

PanelState panel;

namespace {

constexpr int kStartHidden = SW_SHOWMINNOACTIVE;  // the Startup shortcut's show command

void InitAllCommonControls() {
    INITCOMMONCONTROLSEX controls = {sizeof controls,
                                     ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_USEREX_CLASSES |
                                         ICC_COOL_CLASSES | ICC_INTERNET_CLASSES | ICC_PAGESCROLLER_CLASS |
                                         ICC_NATIVEFNTCTL_CLASS | ICC_STANDARD_CLASSES | ICC_LINK_CLASS};
    InitCommonControlsEx(&controls);
}

// "<dir>\<name>" into out; false when it does not fit.
bool JoinPath(char* out, size_t size, const char* dir, const char* name) {
    const size_t length = std::strlen(dir);
    const char* separator = (length > 0 && dir[length - 1] == '\\') ? "" : "\\";
    const int written = std::snprintf(out, size, "%s%s%s", dir, separator, name);
    return written > 0 && size_t(written) < size;
}

bool HoldsPlantFile(const char* dir) {
    char pattern[kPathSize];
    if (!JoinPath(pattern, sizeof pattern, dir, "*.plt")) return false;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
}

// A user without plants of their own gets copies of the shared ones.
void SeedUserDirectory() {
    if (HoldsPlantFile(userDataDir) || !HoldsPlantFile(commonDataDir)) return;
    char userDir[kDataDirSize];
    lstrcpynA(userDir, userDataDir, sizeof userDir);
    CreateDirectoryPath(userDir);

    char pattern[kPathSize];
    if (!JoinPath(pattern, sizeof pattern, commonDataDir, "*.plt")) return;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        char from[kPathSize], to[kPathSize];
        if (JoinPath(from, sizeof from, commonDataDir, found.cFileName) &&
            JoinPath(to, sizeof to, userDataDir, found.cFileName))
            CopyFileA(from, to, FALSE);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

HFONT CreateBoldMessageFont() {
    NONCLIENTMETRICSA metrics = {};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        // Systems before Vista know the structure without its last field.
        metrics.cbSize = offsetof(NONCLIENTMETRICSA, iPaddedBorderWidth);
        if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0)) return nullptr;
    }
    metrics.lfMessageFont.lfWeight = FW_BOLD;
    return CreateFontIndirectA(&metrics.lfMessageFont);
}

void ReadSettings() {
    ConfigRead("Options", kNoIndex, &panel.options, sizeof panel.options, kScopeUser);
    ReadStartPlants(panel.startList);
}

void ShowRunningPanel(HWND running) {
    ShowWindow(running, SW_SHOW);
    SetWindowPos(running, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(running);
}

void ReleaseResources() {
    if (panel.imageList) ImageList_Destroy(panel.imageList);
    if (panel.boldFont) DeleteObject(panel.boldFont);
    panel.imageList = nullptr;
    panel.boldFont = nullptr;
}

int RunMessageLoop() {
    HACCEL accelerators = LoadAcceleratorsA(panel.instance, MAKEINTRESOURCEA(IDR_ACCELERATORS));
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (accelerators && TranslateAcceleratorA(panel.mainDialog, accelerators, &message)) continue;
        if (IsDialogMessageA(panel.mainDialog, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return int(message.wParam);
}

}  // namespace

int RunControlPanel(HINSTANCE instance, int showCommand) {
    panel.instance = instance;
    InitAllCommonControls();
    if (InitDataDirectories() != 0) return 1;
    SeedUserDirectory();
    panel.imageList = ImageList_Create(16, 16, ILC_COLOR8 | ILC_MASK, 0, 1);
    panel.boldFont = CreateBoldMessageFont();
    ReadSettings();
    CheckActiveDesktop();

    if (HWND running = FindRunningPanel()) {
        ShowRunningPanel(running);
        ReleaseResources();
        return 0;
    }

    CheckColourDepth();
    KeepWallpaperName();

    // Without its dialog the control panel can do nothing; it has started
    // no server yet.
    if (!CreateMainDialog()) {
        ReleaseResources();
        return 1;
    }
    CreateTrayIcon();
    if (showCommand == kStartHidden)
        ApplyStartList();
    else
        ShowWindow(panel.mainDialog, SW_SHOWNORMAL);

    const int quitCode = RunMessageLoop();
    RemoveTrayIcon();

    StopServers(nullptr);
    WriteRunningHandle(nullptr);
    DestroyWindow(panel.mainDialog);
    panel.mainDialog = nullptr;
    ReleaseResources();
    return quitCode;
}

}  // namespace vg

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    return vg::RunControlPanel(instance, showCommand);
}
