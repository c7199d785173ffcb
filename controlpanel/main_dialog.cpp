// The control panel's main dialog (resource 106): the options, the plant
// list and its buttons, OK / Cancel / Quit, and ShowMessage.
#include <cstdarg>
#include <cstdio>

#include "common/win32/dialog_helpers.h"
#include "common/win32/dpi.h"
#include "controlpanel/hyperlink.h"
#include "controlpanel/panel.h"
#include "resources/verdigrove_ids.h"

namespace vg {

namespace {

constexpr const char* kOptionsName = "Options";
constexpr const char* kStartPlantsName = "StartPlants";

Hyperlink mainLink;
// The dialog at the DPI it was made at, for a move to another monitor.
DialogDpiLayout mainLayout;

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
    // The list has the focus, so that Enter means OK, and its first item
    // is the one the keys act on; the focus is shown from the start.
    HWND list = GetDlgItem(dialog, IDC_PLANT_LIST);
    if (ListView_GetItemCount(list) > 0)
        ListView_SetItemState(list, 0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    SetFocus(list);
    SendMessageA(dialog, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
    TakeOverDialogScaling(dialog);
    mainLayout.Capture(dialog, WindowDpi(dialog));
    return FALSE;
}

// On a monitor of another DPI: the layout scaled, and the list's column as
// wide as the list again.
INT_PTR OnDpiChanged(HWND dialog, WPARAM wParam, LPARAM lParam) {
    OnDialogDpiChanged(mainLayout, dialog, wParam, lParam);
    HWND list = GetDlgItem(dialog, IDC_PLANT_LIST);
    RECT client = {};
    GetClientRect(list, &client);
    ListView_SetColumnWidth(list, 0, client.right - client.left - GetSystemMetrics(SM_CXVSCROLL));
    return TRUE;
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

void OnQuit(bool byUser) {
    SaveSettings();
    panel.quitting = true;
    panel.quitByUser = byUser;
    PostQuitMessage(0);
}

// Cancel: every control goes back to what was applied last.
void OnCancel(HWND dialog) {
    ShowOptions(dialog);
    FillPlantList();
    ShowWindow(dialog, SW_HIDE);
}

// A second start asks the panel to show itself.
LRESULT OnShowRequest(HWND dialog, WPARAM show) {
    if (panel.quitting) return kPanelEnding;
    if (show) {
        ShowWindow(dialog, SW_SHOW);
        SetWindowPos(dialog, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetForegroundWindow(dialog);
        // Not from within the asking program's message.
        if (!panel.deferredMessages.empty()) PostMessageA(dialog, kShowDeferredMessage, 0, 0);
    }
    return kIdentifyAnswer;
}

// What happened at the hidden start, told now that the user is there.
void ShowDeferredMessages(HWND dialog) {
    panel.startedHidden = false;
    std::vector<std::string> messages;
    messages.swap(panel.deferredMessages);
    for (const std::string& text : messages) MessageBoxA(dialog, text.c_str(), "Verdigrove", MB_ICONEXCLAMATION | MB_OK);
}

INT_PTR OnCommand(HWND dialog, int command, LPARAM from) {
    switch (command) {
    case IDOK: OnOk(dialog); return TRUE;
    case IDCANCEL: OnCancel(dialog); return TRUE;
    case IDC_ADD: AddPlant(); return TRUE;
    case IDC_DELETE: DeleteSelectedPlant(); return TRUE;
    case IDC_ABOUT: ShowAboutBox(); return TRUE;
    case IDC_QUIT: OnQuit(from != 0); return TRUE;  // the button's own message names it
    case IDC_HELP_BUTTON: OpenGuide(dialog); return TRUE;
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
        mainLayout.Reset();
        return FALSE;
    case WM_DPICHANGED:
        return OnDpiChanged(dialog, wParam, lParam);
    case WM_WININICHANGE:
        if (wParam == SPI_SETDESKWALLPAPER) KeepWallpaperName();
        return FALSE;
    case WM_COMMAND:
        return OnCommand(dialog, LOWORD(wParam), lParam);
    case WM_NOTIFY: {
        // Del in the plant list is the Delete button.
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->idFrom == IDC_PLANT_LIST && header->code == LVN_KEYDOWN &&
            reinterpret_cast<const NMLVKEYDOWN*>(lParam)->wVKey == VK_DELETE)
            DeleteSelectedPlant();
        return FALSE;
    }
    case WM_CTLCOLORSTATIC:
        return INT_PTR(SendMessageA(HWND(lParam), WM_CTLCOLORSTATIC, wParam, lParam));
    case kIdentifyMessage:
        return Answer(dialog, kIdentifyAnswer);
    case kShowPanelMessage:
        return Answer(dialog, OnShowRequest(dialog, wParam));
    case kShowDeferredMessage:
        ShowDeferredMessages(dialog);
        return TRUE;
    case WM_QUERYENDSESSION:
        return Answer(dialog, TRUE);
    case WM_ENDSESSION:
        // Whatever is asked now is not done.
        if (wParam) panel.quitting = true;
        return Answer(dialog, 0);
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

void OpenGuide(HWND owner) {
    OpenHelp(nullptr, HelpPath::Short, owner);  // tells the user itself when it cannot
}

int ShowMessage(UINT stringId, UINT type, ...) {
    char format[1024] = {};
    LoadStringA(panel.instance, stringId, format, sizeof format);
    char text[2048];
    va_list args;
    va_start(args, type);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Nobody sees a box at a hidden start: it comes with the first showing.
    if (panel.startedHidden && (type & MB_TYPEMASK) == MB_OK && !panel.quitting &&
        !(panel.mainDialog && IsWindowVisible(panel.mainDialog))) {
        panel.deferredMessages.push_back(text);
        return IDOK;
    }
    const int answer = MessageBoxA(panel.mainDialog, text, "Verdigrove", type);
    return panel.quitting ? 0 : answer;
}

}  // namespace vg
