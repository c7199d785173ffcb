// The notification-area icon: added while the control panel runs (hidden
// at logon as well as shown), again after the shell's taskbar comes back,
// and removed at the end. Left click or double click shows the main
// dialog; right click opens the menu of running plants.
#include "controlpanel/tray_icon.h"

#include <shellapi.h>

#include <cwchar>

#include "common/config_store.h"
#include "controlpanel/panel.h"
#include "resources/verdigrove_ids.h"

namespace vg {

namespace {

constexpr UINT kIconId = 1;
constexpr UINT kCommandOpen = 1;
constexpr UINT kCommandHelp = 2;
constexpr UINT kCommandQuit = 3;
constexpr UINT kCommandNotices = 4;
constexpr UINT kCommandFirstPlant = 100;

HWND trayWindow = nullptr;
HICON trayIcon = nullptr;
UINT taskbarCreated = 0;
bool iconAdded = false;
int tipCount = -1;  // the count the tooltip shows

void BaseData(NOTIFYICONDATAW* data) {
    ZeroMemory(data, sizeof *data);
    // The layout every version since Windows 2000 takes, balloons included.
    data->cbSize = NOTIFYICONDATAW_V2_SIZE;
    data->hWnd = trayWindow;
    data->uID = kIconId;
}

void TipText(wchar_t* tip, size_t size, int count) {
    if (count == 1)
        std::swprintf(tip, size, L"Verdigrove: 1 plant");
    else
        std::swprintf(tip, size, L"Verdigrove: %d plants", count);
}

void AddIcon() {
    NOTIFYICONDATAW data;
    BaseData(&data);
    data.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
    data.uCallbackMessage = kTrayCallbackMessage;
    data.hIcon = trayIcon;
    tipCount = CountRunningServers();
    TipText(data.szTip, ARRAYSIZE(data.szTip), tipCount);
    iconAdded = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
    // A "TaskbarCreated" while the icon is there: the shell refuses a
    // second one, and the first stays ours.
    if (!iconAdded) iconAdded = Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

void UpdateTip() {
    if (!iconAdded) {
        AddIcon();  // no taskbar yet at logon: tried again
        return;
    }
    int count = CountRunningServers();
    if (count == tipCount) return;
    NOTIFYICONDATAW data;
    BaseData(&data);
    data.uFlags = NIF_TIP;
    tipCount = count;
    TipText(data.szTip, ARRAYSIZE(data.szTip), count);
    if (!Shell_NotifyIconW(NIM_MODIFY, &data)) iconAdded = false;
}

void ShowMainDialog() {
    if (!panel.mainDialog) return;
    ShowWindow(panel.mainDialog, SW_SHOW);
    SetWindowPos(panel.mainDialog, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(panel.mainDialog);
}

void OpenNoticePlant() {
    if (NoticePlant().empty()) return;
    if (HWND server = ServerOfPlant(NoticePlant())) OpenPlantDialog(server, true);
}

void ShowMenu(HWND window) {
    std::vector<RunningPlant> plants = FindRunningPlants(true);
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    for (size_t i = 0; i < plants.size(); i++)
        AppendMenuW(menu, MF_STRING, kCommandFirstPlant + i, PlantMenuText(plants[i]).c_str());
    if (!plants.empty()) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING | (CareNoticesOn() ? MF_CHECKED : MF_UNCHECKED), kCommandNotices,
                L"Tell me when a plant needs care");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kCommandOpen, L"Open Verdigrove");
    AppendMenuW(menu, MF_STRING, kCommandHelp, L"Help");
    AppendMenuW(menu, MF_STRING, kCommandQuit, L"Quit");
    SetMenuDefaultItem(menu, kCommandOpen, FALSE);

    POINT at;
    GetCursorPos(&at);
    // The menu closes when the user clicks elsewhere only if its window
    // is in front (and the message after it lets the shell know).
    SetForegroundWindow(window);
    UINT command = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0,
                                       window, nullptr));
    PostMessageW(window, WM_NULL, 0, 0);
    DestroyMenu(menu);

    if (command >= kCommandFirstPlant && command - kCommandFirstPlant < plants.size()) {
        // The server may have gone while the menu was open.
        const RunningPlant& plant = plants[command - kCommandFirstPlant];
        if (IsWindow(plant.server)) OpenPlantDialog(plant.server, false);
        return;
    }
    switch (command) {
    case kCommandOpen: ShowMainDialog(); break;
    case kCommandHelp: SendMessageA(panel.mainDialog, WM_COMMAND, IDC_HELP_BUTTON, 0); break;
    case kCommandQuit: SendMessageA(panel.mainDialog, WM_COMMAND, IDC_QUIT, 0); break;
    case kCommandNotices: SetCareNotices(!CareNoticesOn()); break;
    default: break;
    }
}

void OnCallback(HWND window, LPARAM event) {
    switch (UINT(event)) {
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK: ShowMainDialog(); break;
    case WM_RBUTTONUP:
    case WM_CONTEXTMENU: ShowMenu(window); break;
    case NIN_BALLOONUSERCLICK: OpenNoticePlant(); break;
    default: break;
    }
}

LRESULT CALLBACK TrayWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (taskbarCreated && message == taskbarCreated) {
        // Explorer started again: its notification area is empty.
        AddIcon();
        return 0;
    }
    switch (message) {
    case kTrayCallbackMessage:
        OnCallback(window, lParam);
        return 0;
    case WM_TIMER:
        if (wParam == kTrayTipTimer) UpdateTip();
        if (wParam == kTrayCareTimer) CheckPlantsForCare(window);
        return 0;
    case WM_ENDSESSION:
        if (wParam) RemoveTrayIcon();
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

bool CreateTrayIcon() {
    taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
    WNDCLASSA wc = {};
    wc.lpfnWndProc = TrayWindowProc;
    wc.hInstance = panel.instance;
    wc.lpszClassName = kTrayWindowClass;
    if (!RegisterClassA(&wc)) return false;
    // A top-level window, hidden: "TaskbarCreated" is broadcast to those.
    trayWindow = CreateWindowExA(WS_EX_TOOLWINDOW, kTrayWindowClass, "Verdigrove", WS_POPUP, 0, 0, 0, 0,
                                 nullptr, nullptr, panel.instance, nullptr);
    if (!trayWindow) return false;
    trayIcon = HICON(LoadImageA(panel.instance, MAKEINTRESOURCEA(IDI_APP), IMAGE_ICON,
                                GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    AddIcon();
    SetTimer(trayWindow, kTrayTipTimer, kTrayTipPeriodMs, nullptr);
    SetTimer(trayWindow, kTrayCareTimer, kTrayCarePeriodMs, nullptr);
    return true;
}

void RemoveTrayIcon() {
    if (!trayWindow) return;
    if (iconAdded) {
        NOTIFYICONDATAW data;
        BaseData(&data);
        Shell_NotifyIconW(NIM_DELETE, &data);
        iconAdded = false;
    }
}

bool ShowTrayNotice(const std::wstring& text) {
    if (!iconAdded) return false;
    NOTIFYICONDATAW data;
    BaseData(&data);
    data.uFlags = NIF_INFO;
    lstrcpynW(data.szInfo, text.c_str(), ARRAYSIZE(data.szInfo));
    lstrcpynW(data.szInfoTitle, L"Verdigrove", ARRAYSIZE(data.szInfoTitle));
    data.uTimeout = 20000;
    data.dwInfoFlags = NIIF_INFO;
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

bool CareNoticesOn() {
    int32_t on = 1;
    ConfigRead(kCareNoticesName, kNoIndex, &on, sizeof on, kScopeUser);
    return on != 0;
}

void SetCareNotices(bool on) {
    int32_t value = on ? 1 : 0;
    ConfigWrite(kCareNoticesName, kNoIndex, &value, sizeof value, kScopeUser);
}

}  // namespace vg
