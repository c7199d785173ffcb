// Verdigrove.exe, the control panel: start-up in its fixed order, the
// message loop, and the end that takes every plant server with it.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <cstdio>
#include <cstring>

#include "common/config_store.h"
#include "common/win32/dpi.h"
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

// A new user gets copies of the shared plants, once: a user who has deleted
// every plant keeps an empty folder, and nothing comes back.
void SeedUserDirectory() {
    if (PathExists(userDataDir) || !HoldsPlantFile(commonDataDir)) return;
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
        if (!JoinPath(from, sizeof from, commonDataDir, found.cFileName) ||
            !JoinPath(to, sizeof to, userDataDir, found.cFileName) || !CopyFileA(from, to, FALSE))
            continue;
        // The copy is the user's plant: its server saves it.
        const DWORD attributes = GetFileAttributesA(to);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
            SetFileAttributesA(to, attributes & ~FILE_ATTRIBUTE_READONLY);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

// At the system's DPI; a dialog on a monitor of another DPI scales it.
HFONT CreateBoldMessageFont() {
    LOGFONTA font = {};
    if (!MessageFontForDpi(&font, SystemDpi())) return nullptr;
    font.lfWeight = FW_BOLD;
    return CreateFontIndirectA(&font);
}

void ReadSettings() {
    ConfigRead("Options", kNoIndex, &panel.options, sizeof panel.options, kScopeUser);
    ReadStartPlants(panel.startList);
    // A unit the dialog cannot show is not saved back either.
    if (panel.options.temperatureUnit != 0 && panel.options.temperatureUnit != 1) panel.options.temperatureUnit = 0;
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
    const bool hidden = showCommand == kStartHidden;
    InitAllCommonControls();
    // The shell opens the web address and the guide through COM.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    struct ComEnd {
        HRESULT com;
        ~ComEnd() {
            if (SUCCEEDED(com)) CoUninitialize();
        }
    } comEnd{com};
    if (InitDataDirectories() != 0) {
        // At a hidden start at logon nobody is there to read it.
        if (!hidden) ShowMessage(IDS_NO_INSTALL_RECORD, MB_ICONSTOP | MB_OK);
        return 1;
    }
    // Before anything else is shown or written: a second start only hands
    // over to the running panel.
    HANDLE placeHeld = BecomeTheOnlyPanel(hidden);
    if (!placeHeld) return 0;
    panel.startedHidden = hidden;

    SeedUserDirectory();
    panel.imageList = ImageList_Create(16, 16, ILC_COLOR8 | ILC_MASK, 0, 1);
    panel.boldFont = CreateBoldMessageFont();
    ReadSettings();
    CheckActiveDesktop();
    CheckColourDepth();
    KeepWallpaperName();

    // Without its dialog the control panel can do nothing; it has started
    // no server yet.
    if (!CreateMainDialog()) {
        ReleaseResources();
        LeaveThePanelPlace(placeHeld);
        return 1;
    }
    CreateTrayIcon();
    // The checked plants come to the desktop at every start when none runs
    // (after a Quit and a new start, as the restart message asks).
    if (hidden) ApplyStartList();
    else if (!AnyServerRunning()) StartCheckedPlants();
    if (!hidden) {
        ShowWindow(panel.mainDialog, SW_SHOWNORMAL);
        SetForegroundWindow(panel.mainDialog);
    }

    const int quitCode = RunMessageLoop();
    RemoveTrayIcon();

    // The panel is gone for the user at once; it goes on answering while
    // the servers end.
    panel.quitting = true;
    ShowWindow(panel.mainDialog, SW_HIDE);
    const int left = StopServers(nullptr);
    WriteRunningHandle(nullptr);
    if (left > 0 && panel.quitByUser)
        ShowMessage(IDS_SERVERS_LEFT_RUNNING, MB_ICONEXCLAMATION | MB_OK, left, int(kStopBoundMs / 1000));
    DestroyWindow(panel.mainDialog);
    panel.mainDialog = nullptr;
    ReleaseResources();
    LeaveThePanelPlace(placeHeld);
    return quitCode;
}

}  // namespace vg

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    return vg::RunControlPanel(instance, showCommand);
}
