// The welcome box (dialog 104): shown once for a new plant, with its icon
// and name and a word on how to care for it. It closes with OK or its
// close box and changes nothing.
#include <cstring>

#include "common/win32/dialog_helpers.h"
#include "plantdialog/plant_dialog.h"
#include "resources/vgserver_ids.h"
#include "server/win32/server_state.h"

namespace vg {

namespace {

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
    SetDlgItemTextA(box, IDC_WELCOME_NAME, name);
    return TRUE;
}

INT_PTR CALLBACK WelcomeProc(HWND box, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        return OnWelcomeInit(box);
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
