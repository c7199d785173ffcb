// The welcome box (dialog 104): shown once for a new plant, with its icon
// and name and a word on how to care for it, beside its plant as the plant
// dialog is, so that the boxes of several new plants do not lie on top of
// each other. It closes with OK or its close box and changes nothing.
#include <cstdint>
#include <cstring>

#include "common/wallglint_win32.h"

#include "common/win32/code_pages.h"
#include "common/win32/dialog_helpers.h"
#include "common/win32/dpi.h"
#include "plantdialog/plant_dialog.h"
#include "resources/vgserver_ids.h"
#include "server/win32/server_state.h"

namespace vg {

namespace {

// The box at the DPI it was made at, for a move to another monitor.
DialogDpiLayout welcomeLayout;

// The box's corner on its plant's centre (to the left or above it where it
// would leave the desktop), as the plant dialog's.
void PlaceBesideItsPlant(HWND box) {
    RECT plant;
    {
        PairLock lock;
        plant = server.plantRect;
    }
    RECT client = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    POINT origin = {0, 0};
    WallglintShared* shared = Wallglint_SharedMem;
    HWND desktop = shared ? HWND(uintptr_t(shared->desktopWindow)) : nullptr;
    if (desktop && IsWindow(desktop) && GetClientRect(desktop, &client)) ClientToScreen(desktop, &origin);
    RECT window;
    if (!GetWindowRect(box, &window)) return;
    POINT corner = FramePositionBesidePlant(window, client.right, client.bottom, plant);
    SetWindowPos(box, nullptr, origin.x + corner.x, origin.y + corner.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR OnWelcomeInit(HWND box) {
    ApplyBoldFont(box, server.dialogFont);
    if (server.plantIcon)
        SendDlgItemMessageA(box, IDC_WELCOME_ICON, STM_SETICON, WPARAM(server.plantIcon), 0);
    char name[PlantHeader::plantNameSize + 1] = {};
    {
        PlantLock lock;
        if (server.plant.header.size() >= PlantHeader::kFixedSize)
            std::memcpy(name, HeaderBytes(server.plant) + PlantHeader::plantName,
                        PlantHeader::plantNameSize);
    }
    if (server.dialogFont)
        SendDlgItemMessageA(box, IDC_WELCOME_NAME, WM_SETFONT, WPARAM(server.dialogFont), FALSE);
    SetDlgItemText1252(box, IDC_WELCOME_NAME, name);
    PlaceBesideItsPlant(box);
    TakeOverDialogScaling(box);
    return TRUE;
}

INT_PTR CALLBACK WelcomeProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return OnWelcomeInit(box);
    case WM_DPICHANGED:
        return OnDialogDpiChanged(welcomeLayout, box, wParam, lParam);
    case WM_DESTROY:
        welcomeLayout.Reset();
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            DestroyWindow(box);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

}  // namespace

HWND CreateWelcomeDialog(HWND owner) {
    return CreateDialogParamA(server.instance, MAKEINTRESOURCEA(IDD_WELCOME), owner, WelcomeProc, 0);
}

}  // namespace vg
