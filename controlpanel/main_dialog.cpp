// The control panel's main dialog (resource 106): the options, the plant
// list and its buttons, OK / Cancel / Quit, and ShowMessage.
#include <cstdarg>
#include <cstdio>

#include "common/win32/dialog_helpers.h"
#include "controlpanel/hyperlink.h"
#include "controlpanel/panel.h"
#include "resources/verdigrove_ids.h"

namespace vg {

namespace {

constexpr const char* kOptionsName = "Options";
constexpr const char* kStartPlantsName = "StartPlants";

Hyperlink mainLink;

void SetCheck(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }
int32_t Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0; }

void ShowOptions(HWND dialog) {
    const OptionsRecord& o = panel.options;
    SetCheck(dialog, IDC_AUTO_START, o.autoStart != 0);
    SetCheck(dialog, IDC_IDLE_CPU_ONLY, o.idleCpuOnly != 0);
    SetCheck(dialog, IDC_COMPATIBILITY_MODE, o.compatibilityMode != 0);
    SetCheck(dialog, IDC_FOLLOW_SCREEN_MODE, o.followScreenMode != 0);
    SetCheck(dialog, IDC_CENTIGRADE, o.temperatureUnit == 0);
    SetCheck(dialog, IDC_FAHRENHEIT, o.temperatureUnit == 1);
}

void ReadOptions(HWND dialog) {
    OptionsRecord& o = panel.options;
    o.autoStart = Checked(dialog, IDC_AUTO_START);
    o.idleCpuOnly = Checked(dialog, IDC_IDLE_CPU_ONLY);
    o.compatibilityMode = Checked(dialog, IDC_COMPATIBILITY_MODE);
    o.followScreenMode = Checked(dialog, IDC_FOLLOW_SCREEN_MODE);
    if (Checked(dialog, IDC_CENTIGRADE)) o.temperatureUnit = 0;
    else if (Checked(dialog, IDC_FAHRENHEIT)) o.temperatureUnit = 1;
}

INT_PTR OnInitDialog(HWND dialog) {
    panel.mainDialog = dialog;
    ApplyBoldFont(dialog, panel.boldFont);
    SendDlgItemMessageA(dialog, IDC_VERSION, WM_SETFONT, WPARAM(panel.boldFont), FALSE);
    WriteRunningHandle(dialog);
    mainLink.Attach(dialog, IDC_MAIN_LINK, kMakerWebAddress);
    HICON icon = LoadIconA(panel.instance, MAKEINTRESOURCEA(IDI_APP));
    SetClassLongPtrA(dialog, GCLP_HICON, LONG_PTR(icon));
    SetUpPlantList(GetDlgItem(dialog, IDC_PLANT_LIST));
    ShowOptions(dialog);
    // The list has the focus, so that Enter means OK.
    SetFocus(GetDlgItem(dialog, IDC_PLANT_LIST));
    return FALSE;
}

void OnOk(HWND dialog) {
    const OptionsRecord before = panel.options;
    ReadOptions(dialog);
    ApplyStartList();
    SaveSettings();
    const OptionsRecord& after = panel.options;
    const bool restartNeeded = before.idleCpuOnly != after.idleCpuOnly ||
                               before.compatibilityMode != after.compatibilityMode ||
                               before.followScreenMode != after.followScreenMode ||
                               before.temperatureUnit != after.temperatureUnit;
    if (restartNeeded)
        ShowMessage(IDS_RESTART_NEEDED, MB_ICONEXCLAMATION | MB_OK);
    else
        ShowWindow(dialog, SW_HIDE);
}

void OnQuit() {
    SaveSettings();
    PostQuitMessage(0);
}

INT_PTR OnCommand(HWND dialog, int command) {
    switch (command) {
    case IDOK: OnOk(dialog); return TRUE;
    case IDCANCEL: ShowWindow(dialog, SW_HIDE); return TRUE;
    case IDC_ADD: AddPlant(); return TRUE;
    case IDC_DELETE: DeleteSelectedPlant(); return TRUE;
    case IDC_ABOUT: ShowAboutBox(); return TRUE;
    case IDC_QUIT: OnQuit(); return TRUE;
    case IDC_HELP_BUTTON: OpenHelp(nullptr, HelpPath::Short, dialog); return TRUE;
    default: return FALSE;
    }
}

// The answer to a dialog message is its result, not the procedure's value.
INT_PTR Answer(HWND dialog, LRESULT result) {
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, LONG_PTR(result));
    return TRUE;
}

INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog(dialog);
    case WM_DESTROY:
        mainLink.Detach();
        return FALSE;
    case WM_WININICHANGE:
        if (wParam == SPI_SETDESKWALLPAPER) KeepWallpaperName();
        return FALSE;
    case WM_COMMAND:
        return OnCommand(dialog, LOWORD(wParam));
    case WM_CTLCOLORSTATIC:
        return INT_PTR(SendMessageA(HWND(lParam), WM_CTLCOLORSTATIC, wParam, lParam));
    case kIdentifyMessage:
        return Answer(dialog, kIdentifyAnswer);
    default:
        return FALSE;
    }
}

}  // namespace

HWND CreateMainDialog() {
    return CreateDialogParamA(panel.instance, MAKEINTRESOURCEA(IDD_MAIN), nullptr, MainDialogProc, 0);
}

void SaveSettings() {
    ConfigWrite(kOptionsName, kNoIndex, &panel.options, sizeof panel.options, kScopeUser);
    ConfigWrite(kStartPlantsName, kNoIndex, panel.startList, kStartPlantsSize, kScopeUser);
    UpdateAutoStartShortcut();
}

int ShowMessage(UINT stringId, UINT type, ...) {
    char format[1024] = {};
    LoadStringA(panel.instance, stringId, format, sizeof format);
    char text[2048];
    va_list args;
    va_start(args, type);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return MessageBoxA(panel.mainDialog, text, "Verdigrove", type);
}

}  // namespace vg
