// The plant dialog's frame (dialog 103): the tab control with the pages
// Care, Options and Info, OK, Cancel and the button that opens the control
// panel. It loads the working copy dialogState from the plant when it
// opens, places itself beside the plant, and on OK commits the working copy
// into the plant under the plant lock; Cancel puts the plant back to the
// size and place it had when the dialog opened, if the user changed them.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/wallglint_win32.h"
#include "common/win32/code_pages.h"
#include "common/win32/dialog_helpers.h"
#include "common/win32/dpi.h"
#include "common/win32/monitors.h"
#include "common/win32/stored_handle.h"
#include "plantdialog/dialog_state.h"
#include "plantdialog/plant_dialog.h"
#include "resources/vgserver_ids.h"
#include "server/win32/server_core.h"
#include "server/win32/server_state.h"

namespace vg {

OptionsRecord dialogOptions;

namespace {

constexpr int kTabImageSize = 16;
constexpr COLORREF kTabImageTransparent = RGB(255, 0, 255);

struct PageInfo {
    const char* tabText;
    int resource;
    DLGPROC procedure;
    const char* helpAnchor;
};

const PageInfo kPages[kPageCount] = {
    {"Care", IDD_CARE_PAGE, CarePageProc, "PlantCare"},
    {"Options", IDD_OPTIONS_PAGE, OptionsPageProc, "PlantOptions"},
    {"Info", IDD_INFO_PAGE, InfoPageProc, "PlantInfo"},
};

// The frame's own state; it lives exactly as long as the frame window.
struct FrameState {
    HWND pages[kPageCount] = {};
    HIMAGELIST tabImages = nullptr;
    HWND tooltip = nullptr;
    HICON smallIcon = nullptr;
    RECT pageRect = {};
    bool closing = false;
};

FrameState frameState;
// The frame's controls and pages at the DPI it opened at.
DialogDpiLayout frameLayout;

WallglintShared* Shared() { return Wallglint_SharedMem; }

HWND Tabs(HWND frame) { return GetDlgItem(frame, IDC_PAGE_TABS); }

int ValidPage(int index) { return index >= 0 && index < kPageCount ? index : kPageCare; }

// The hook message with a code, sent to the main window.
void SendHookToServer(HWND owner, WPARAM code) {
    const UINT hook = HookMessage();
    if (hook) SendMessageA(owner, hook, code, 0);
}

// The options are read into the dialog's own copy, never over the record
// the worker reads; of them the dialog applies the temperature unit, one
// aligned word stored at once.
void ReadSettingsAgain() {
    dialogOptions = server.options;
    ConfigRead("Options", kNoIndex, &dialogOptions, sizeof dialogOptions, kScopeUser);
    server.options.temperatureUnit = dialogOptions.temperatureUnit;
    ConfigRead("SelTabIndex", kNoIndex, &server.selectedTab, sizeof server.selectedTab, kScopeUser);
}

void LoadDialogState() {
    PlantDialogState& s = dialogState;
    s = PlantDialogState();
    {
        PlantLock lock;
        if (server.plant.header.size() >= PlantHeader::kFixedSize) {
            const uint8_t* h = HeaderBytes(server.plant);
            s.water = s.waterSeen = Get(h, PlantHeader::waterLevel);
            s.fertilizer = s.fertilizerSeen = Get(h, PlantHeader::fertilizerLevel);
            s.light = Get(h, PlantHeader::light);
            s.temperature = Get(h, PlantHeader::temperature);
            const uint32_t flags = Get(h, PlantHeader::flags);
            s.growWhileOff = flags & GrowWhileOff;
            s.automaticCare = flags & AutoCare;
            s.brightnessPercent = int32_t(std::lround((Get(h, PlantHeader::brightness) + 1) * 100));
            s.potColor = Get(h, PlantHeader::potColor);
            s.saucerColor = Get(h, PlantHeader::saucerColor);
            s.openSizeScale = Get(h, PlantHeader::sizeScale);
            s.openAnchorX = Get(h, PlantHeader::anchorX);
            s.openAnchorY = Get(h, PlantHeader::anchorY);
        }
    }
    s.savedRect = SharedEditRect();
    server.placementChangedWhileOpen = false;
    s.changeCode = kChangeNone;
}

void SetFrameIcons(HWND frame) {
    if (server.plantIcon) SendMessageA(frame, WM_SETICON, ICON_BIG, LPARAM(server.plantIcon));
    frameState.smallIcon = HICON(LoadImageA(nullptr, server.plantPath, IMAGE_ICON, 16, 16,
                                            LR_LOADFROMFILE));
    if (frameState.smallIcon)
        SendMessageA(frame, WM_SETICON, ICON_SMALL, LPARAM(frameState.smallIcon));
}

HWND CreateTooltipWindow(HWND frame) {
    return CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, TTS_ALWAYSTIP, 0, 0, 0, 0, frame, nullptr,
                           server.instance, nullptr);
}

void SetPlantNameAsCaption(HWND frame) {
    char name[PlantHeader::plantNameSize + 1] = {};
    {
        PlantLock lock;
        if (server.plant.header.size() >= PlantHeader::kFixedSize)
            std::memcpy(name, HeaderBytes(server.plant) + PlantHeader::plantName,
                        PlantHeader::plantNameSize);
    }
    SetWindowText1252(frame, name);
}

void PlaceBesidePlant(HWND frame) {
    WallglintShared* shared = Shared();
    if (!shared) return;
    HWND desktop = StoredWindow(shared->desktopWindow);
    RECT client, window;
    if (!IsWindow(desktop) || !GetClientRect(desktop, &client) || !GetWindowRect(frame, &window))
        return;
    const RECT plant = SharedEditRect();
    POINT corner = FramePositionBesidePlant(window, client.right, client.bottom, plant);
    ClientToScreen(desktop, &corner);
    // Inside the work area of the plant's monitor, so OK is never under
    // the taskbar.
    POINT plantCorners[2] = {{plant.left, plant.top}, {plant.right, plant.bottom}};
    MapWindowPoints(desktop, nullptr, plantCorners, 2);
    const RECT onScreen = {plantCorners[0].x, plantCorners[0].y, plantCorners[1].x, plantCorners[1].y};
    const MonitorList monitors = PresentMonitors();
    const int monitor = MonitorOfBox(monitors, BoxOf(onScreen));
    if (monitor >= 0) corner = FrameKeptInside(corner, window, RectOf(monitors[size_t(monitor)].work));
    SetWindowPos(frame, nullptr, corner.x, corner.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The tabs' pictures at the tab control's DPI; the list they had goes.
void SetTabImages(HWND tabs) {
    const UINT dpi = WindowDpi(tabs);
    const int size = ScaleToDpi(kTabImageSize, dpi);
    HIMAGELIST images = ImageList_Create(size, size, ILC_COLOR24 | ILC_MASK, kPageCount, 0);
    if (HBITMAP strip = HBITMAP(LoadImageA(server.instance, MAKEINTRESOURCEA(IDB_TAB_IMAGES),
                                           IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION))) {
        strip = BitmapForDpi(strip, dpi);
        if (images) ImageList_AddMasked(images, strip, kTabImageTransparent);
        DeleteObject(strip);
    }
    SendMessageA(tabs, TCM_SETIMAGELIST, 0, LPARAM(images));
    if (frameState.tabImages) ImageList_Destroy(frameState.tabImages);
    frameState.tabImages = images;
}

void InsertTabs(HWND tabs) {
    SetTabImages(tabs);
    for (int i = 0; i < kPageCount; i++) {
        TCITEMA item = {};
        item.mask = TCIF_TEXT | TCIF_IMAGE;
        item.pszText = const_cast<char*>(kPages[i].tabText);
        item.iImage = i;
        SendMessageA(tabs, TCM_INSERTITEMA, i, LPARAM(&item));
    }
}

RECT PageRectangle(HWND tabs) {
    RECT r = {};
    GetClientRect(tabs, &r);
    SendMessageA(tabs, TCM_ADJUSTRECT, FALSE, LPARAM(&r));
    r.top += 1;
    return r;
}

// Tab and the arrows walk into the controls of the shown page and out to
// the frame's buttons: the tab control and the pages are control parents.
void MakeControlParent(HWND window) {
    if (window)
        SetWindowLongA(window, GWL_EXSTYLE, GetWindowLongA(window, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
}

void CreatePages(HWND tabs) {
    MakeControlParent(tabs);
    for (int i = 0; i < kPageCount; i++) {
        frameState.pages[i] =
            CreateDialogParamA(server.instance, MAKEINTRESOURCEA(kPages[i].resource), tabs,
                               kPages[i].procedure, LPARAM(&frameState.pageRect));
        MakeControlParent(frameState.pages[i]);
    }
}

// Moved to a monitor of another DPI: the controls and fonts scaled, the
// tab pictures remade and the pages put at the new page rectangle.
INT_PTR OnDpiChanged(HWND frame, WPARAM wParam, LPARAM lParam) {
    // Before the pages are there (the frame placed beside the plant while
    // it opens), the end of the opening scales it.
    if (frameState.closing || !frameLayout.Dpi()) return TRUE;
    OnDialogDpiChanged(frameLayout, frame, wParam, lParam);
    HWND tabs = Tabs(frame);
    SetTabImages(tabs);
    frameState.pageRect = PageRectangle(tabs);
    for (HWND page : frameState.pages) {
        if (!page) continue;
        SetWindowPos(page, nullptr, frameState.pageRect.left, frameState.pageRect.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageA(page, WM_DPICHANGED_AFTERPARENT, 0, 0);
    }
    return TRUE;
}

void ShowPage(int index) {
    if (HWND page = frameState.pages[index]) ShowWindow(page, SW_SHOW);
}

void HidePage(int index) {
    if (HWND page = frameState.pages[index]) ShowWindow(page, SW_HIDE);
}

// Posted at creation: once the double-click that opened the dialog has
// been handled, the dialog is brought to the front and its caption drawn
// active (under Wine the mouse-up on the desktop surface leaves it grey).
constexpr UINT kComeToFront = WM_APP + 21;

INT_PTR OnInitDialog(HWND frame) {
    frameState = FrameState();
    // The DPI the template was laid out at, before the frame moves beside
    // the plant, perhaps onto a monitor of another DPI.
    const UINT createdDpi = WindowDpi(frame);
    TakeOverDialogScaling(frame);
    ApplyBoldFont(frame, server.dialogFont);
    dialogState.changeCode = kChangeNone;
    ReadSettingsAgain();
    LoadDialogState();
    SetFrameIcons(frame);
    frameState.tooltip = CreateTooltipWindow(frame);
    SetWindowLongA(frame, GWL_EXSTYLE, GetWindowLongA(frame, GWL_EXSTYLE) | WS_EX_APPWINDOW);
    SetPlantNameAsCaption(frame);
    PlaceBesidePlant(frame);

    HWND tabs = Tabs(frame);
    InsertTabs(tabs);
    frameState.pageRect = PageRectangle(tabs);
    CreatePages(tabs);
    RegisterTooltips(frame, frameState.tooltip);
    for (HWND page : frameState.pages)
        if (page) TakeOverDialogScaling(page);
    frameLayout.Capture(frame, createdDpi);
    if (WindowDpi(frame) != createdDpi) {
        const UINT dpi = WindowDpi(frame);
        OnDpiChanged(frame, MAKEWPARAM(dpi, dpi), 0);
    }

    server.selectedTab = ValidPage(server.selectedTab);
    SendMessageA(tabs, TCM_SETCURSEL, server.selectedTab, 0);
    ShowPage(server.selectedTab);
    PostMessageA(frame, kComeToFront, 0, 0);
    return TRUE;
}

void OnTabChanged(HWND frame) {
    const int chosen = int(SendMessageA(Tabs(frame), TCM_GETCURSEL, 0, 0));
    if (chosen < 0 || chosen >= kPageCount) return;
    HidePage(ValidPage(server.selectedTab));
    ShowPage(chosen);
    server.selectedTab = chosen;
}

// Ctrl+Tab and Ctrl+Shift+Tab: the next or the previous page.
void StepPage(HWND frame, int step) {
    HWND tabs = Tabs(frame);
    const int current = ValidPage(server.selectedTab);
    const int next = (current + step + kPageCount) % kPageCount;
    SendMessageA(tabs, TCM_SETCURSEL, next, 0);
    OnTabChanged(frame);
    SetFocus(tabs);
}

INT_PTR OnNotify(HWND frame, const NMHDR* note) {
    if (note && note->idFrom == IDC_PAGE_TABS && note->code == UINT(TCN_SELCHANGE)) {
        OnTabChanged(frame);
        return TRUE;
    }
    return FALSE;
}

INT_PTR OnHelp(HWND frame) {
    OpenHelp(kPages[ValidPage(server.selectedTab)].helpAnchor, HelpPath::Quoted, frame);
    return TRUE;
}

// A value of the working copy, or the stored one where it is not a number.
void SetFinite(uint8_t* h, Field<double> field, double value) {
    if (std::isfinite(value)) Set(h, field, value);
}

// The working copy into the plant, under the plant lock; 1025 with the
// change code tells the main window to draw the plant anew, and the worker
// saves the plant at once. The levels keep what the plant drank since the
// pages were last refreshed.
void Commit(HWND owner) {
    PlantDialogState& s = dialogState;
    {
        PlantLock lock;
        if (server.plant.header.size() < PlantHeader::kFixedSize) return;
        uint8_t* h = HeaderBytes(server.plant);
        SetFinite(h, PlantHeader::waterLevel,
                  s.water - (s.waterSeen - Get(h, PlantHeader::waterLevel)));
        SetFinite(h, PlantHeader::fertilizerLevel,
                  s.fertilizer - (s.fertilizerSeen - Get(h, PlantHeader::fertilizerLevel)));
        SetFinite(h, PlantHeader::light, s.light);
        SetFinite(h, PlantHeader::temperature, s.temperature);
        uint32_t flags = Get(h, PlantHeader::flags) & ~(GrowWhileOff | AutoCare);
        flags |= (s.growWhileOff & GrowWhileOff) | (s.automaticCare & AutoCare);
        Set(h, PlantHeader::flags, flags);
        if (s.automaticCare) {
            Set(h, PlantHeader::waterLevel, Get(h, PlantHeader::idealWater));
            Set(h, PlantHeader::fertilizerLevel, Get(h, PlantHeader::idealFertilizer));
            Set(h, PlantHeader::temperature, Get(h, PlantHeader::idealTemperature));
            Set(h, PlantHeader::light, Get(h, PlantHeader::idealLight));
        }
        // The brightness is compared as the percent the dialog showed, so
        // a stored value that percent only approximates (0.16 against
        // 116 * 0.01 - 1) is left alone when the user did not change it.
        const double stored = Get(h, PlantHeader::brightness);
        if (s.brightnessPercent != int32_t(std::lround((stored + 1) * 100))) {
            s.changeCode = kChangeBrightness;
            Set(h, PlantHeader::brightness, s.brightnessPercent * 0.01 - 1);
        }
        Set(h, PlantHeader::potColor, s.potColor);
        Set(h, PlantHeader::saucerColor, s.saucerColor);
    }
    if (s.changeCode != kChangeNone) PostMessageA(owner, kRefreshMessage, WPARAM(s.changeCode), 0);
    RequestSave();
}

// Cancel: the plant goes back to the size and place it had at the opening,
// but only when it was moved, resized or set to its default meanwhile;
// growth while the dialog was open is the plant's own.
void RestoreOpeningPlacement() {
    if (!server.placementChangedWhileOpen) return;
    const PlantDialogState& s = dialogState;
    RestorePlantPlacement(s.savedRect, s.openSizeScale, s.openAnchorX, s.openAnchorY);
}

void CloseFrame(HWND frame, bool keep) {
    if (frameState.closing || server.dialogClosing) return;
    frameState.closing = true;
    server.dialogClosing = true;
    HWND owner = GetWindow(frame, GW_OWNER);
    if (!owner) owner = server.mainWindow;

    HWND tabs = Tabs(frame);
    SendMessageA(tabs, TCM_SETIMAGELIST, 0, 0);
    if (frameState.tabImages) ImageList_Destroy(frameState.tabImages);
    frameState.tabImages = nullptr;
    for (HWND& page : frameState.pages) {
        if (page) DestroyWindow(page);
        page = nullptr;
    }
    if (keep)
        Commit(owner);
    else
        RestoreOpeningPlacement();

    // Code 34 goes through the main window as the hook library would see
    // it; its notice to the desktop may deliver other messages meanwhile,
    // and dialogClosing keeps a code 33 among them from opening a frame.
    if (HookMessage())
        SendHookToServer(owner, HookDialogClosed);
    if (server.plantDialog == frame) NoteDialogClosed();
    ConfigWrite("SelTabIndex", kNoIndex, &server.selectedTab, sizeof server.selectedTab, kScopeUser);
    DestroyWindow(frame);
    frameLayout.Reset();
    if (frameState.smallIcon) DestroyIcon(frameState.smallIcon);
    frameState.smallIcon = nullptr;
    frameState.tooltip = nullptr;  // destroyed with its owner
    server.dialogClosing = false;
}

void StartControlPanel() {
    char program[kPathSize + 32];
    if (std::snprintf(program, sizeof program, "%s\\%s", installDir, "Verdigrove.exe") >=
        int(sizeof program))
        return;
    ShellExecuteA(nullptr, nullptr, program, nullptr, nullptr, SW_SHOW);
}

INT_PTR OnCommand(HWND frame, WPARAM wParam) {
    switch (LOWORD(wParam)) {
    case IDOK:
        CloseFrame(frame, true);
        return TRUE;
    case IDCANCEL:
        CloseFrame(frame, false);
        return TRUE;
    case IDC_HELP_KEY:
        PostMessageA(frame, WM_HELP, 0, 0);
        return TRUE;
    case IDC_CONTROL_PANEL_BUTTON:
        CloseFrame(frame, true);
        StartControlPanel();
        return TRUE;
    default:
        return FALSE;
    }
}

// The worker's refresh after a cycle goes on to the pages that show
// plant values.
INT_PTR OnRefresh(WPARAM wParam, LPARAM lParam) {
    if (frameState.closing) return TRUE;
    if (HWND care = frameState.pages[kPageCare]) SendMessageA(care, kRefreshMessage, wParam, lParam);
    if (HWND info = frameState.pages[kPageInfo]) SendMessageA(info, kRefreshMessage, wParam, lParam);
    return TRUE;
}

INT_PTR OnComeToFront(HWND frame) {
    if (frameState.closing) return TRUE;
    if (GetForegroundWindow() != frame) SetForegroundWindow(frame);
    if (GetForegroundWindow() == frame) SendMessageA(frame, WM_NCACTIVATE, TRUE, 0);
    return TRUE;
}

INT_PTR CALLBACK PlantDialogProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog(frame);
    case WM_NOTIFY:
        return OnNotify(frame, reinterpret_cast<const NMHDR*>(lParam));
    case WM_HELP:
        return OnHelp(frame);
    case WM_COMMAND:
        return OnCommand(frame, wParam);
    case kRefreshMessage:
        return OnRefresh(wParam, lParam);
    case kComeToFront:
        return OnComeToFront(frame);
    case WM_DPICHANGED:
        return OnDpiChanged(frame, wParam, lParam);
    default:
        return FALSE;
    }
}

}  // namespace

POINT FrameKeptInside(POINT corner, const RECT& frame, const RECT& area) {
    int32_t x = corner.x, y = corner.y;
    KeptInsideArea(x, y, frame.right - frame.left, frame.bottom - frame.top, BoxOf(area));
    return POINT{x, y};
}

bool PlantDialogKey(const MSG& msg) {
    HWND frame = server.plantDialog;
    if (!frame || msg.message != WM_KEYDOWN || msg.wParam != VK_TAB) return false;
    if (!(GetKeyState(VK_CONTROL) & 0x8000) || frameState.closing) return false;
    StepPage(frame, (GetKeyState(VK_SHIFT) & 0x8000) ? -1 : 1);
    return true;
}

POINT FramePositionBesidePlant(const RECT& frame, int clientWidth, int clientHeight,
                               const RECT& plant) {
    const int w = frame.right - frame.left, h = frame.bottom - frame.top;
    const int cx = (plant.left + plant.right) / 2, cy = (plant.top + plant.bottom) / 2;

    int x1 = cx - w >= 0 ? cx - w : frame.left;
    if (cx > clientWidth) x1 = plant.left - w;
    int x = cx + w <= clientWidth ? cx : x1;
    if (cx < 0) x = plant.right;

    int y1 = cy - h >= 0 ? cy - h : frame.top;
    if (cy > clientHeight) y1 = plant.top - h;
    int y = cy + h <= clientHeight ? cy : y1;
    if (cy < 0) y = plant.bottom;

    if (x < 0) x = 0;
    if (x + w > clientWidth) x = clientWidth - w;
    if (y < 0) y = 0;
    if (y + h > clientHeight) y = clientHeight - h;
    return POINT{x, y};
}

HWND CreatePlantDialog() {
    return CreateDialogParamA(server.instance, MAKEINTRESOURCEA(IDD_PLANT_DIALOG), server.mainWindow,
                              PlantDialogProc, 0);
}

}  // namespace vg
