// The Info page of the plant dialog (dialog 108): the plant's icon, name,
// age, health and care tips. It changes nothing; each refresh (1025) shows
// the age and health anew.
#include <cstring>
#include <string>

#include "common/win32/code_pages.h"
#include "common/win32/dialog_helpers.h"
#include "plantdialog/dialog_state.h"
#include "plantdialog/painted_controls.h"
#include "resources/vgserver_ids.h"
#include "server/win32/server_core.h"
#include "server/win32/server_state.h"
#include "simulation/advance.h"
#include "simulation/plant_texts.h"

namespace vg {

namespace {

// A text field of the plant header, which need not end inside its field.
std::string HeaderText(uint32_t offset, uint32_t size) {
    // The lock is held until the function returns, so the string is a copy made under it and the
    // caller can use the text without locking.
    PlantLock lock;
    // With a header shorter than kFixedSize the field is not read at all; the caller gets an empty
    // string and the control shows no text.
    if (server.plant.header.size() < PlantHeader::kFixedSize) return std::string();
    const char* field = reinterpret_cast<const char*>(HeaderBytes(server.plant) + offset);
    size_t length = 0;
    while (length < size && field[length]) length++;
    return std::string(field, length);
}

// Returns FALSE so that the dialog manager does not move the keyboard focus into the page while it
// is being created.
INT_PTR OnInitDialog(HWND page, const RECT* pageRect) {
    ApplyBoldFont(page, server.dialogFont);
    InstallHealthBar(GetDlgItem(page, IDC_HEALTH_BAR));
    if (server.plantIcon)
        SendDlgItemMessageA(page, IDC_PLANT_ICON, STM_SETICON, WPARAM(server.plantIcon), 0);
    if (pageRect)
        SetWindowPos(page, nullptr, pageRect->left, pageRect->top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (server.dialogFont)
        SendDlgItemMessageA(page, IDC_PLANT_NAME, WM_SETFONT, WPARAM(server.dialogFont), FALSE);
    // The plant file's texts are Windows-1252.
    SetDlgItemText1252(page, IDC_PLANT_NAME,
                       HeaderText(PlantHeader::plantName, PlantHeader::plantNameSize).c_str());
    SetDlgItemText1252(page, IDC_CARE_TIPS,
                       HeaderText(PlantHeader::careTips, PlantHeader::careTipsSize).c_str());
    // Sent, not posted: the first age and health go through the same path as later refreshes and
    // are in place before WM_INITDIALOG returns.
    SendMessageA(page, kRefreshMessage, 0, 0);
    return FALSE;
}

void OnRefresh(HWND page) {
    uint32_t tickCount = 0, tickSeconds = 0;
    // With too short a header, -1 stays as the health and both tick values stay 0; these still go
    // through the formatters below.
    double health = -1;
    {
        // The lock covers only the reading; the window calls below work on the local copies after
        // it is released.
        PlantLock lock;
        if (server.plant.header.size() >= PlantHeader::kFixedSize) {
            const uint8_t* header = HeaderBytes(server.plant);
            tickCount = Get(header, PlantHeader::tickCount);
            tickSeconds = Get(header, PlantHeader::tickSeconds);
            health = plantHealth(server.plant);
        }
    }
    SetDlgItemTextA(page, IDC_PLANT_AGE, FormatPlantAge(tickCount, tickSeconds).c_str());
    SetDlgItemTextA(page, IDC_HEALTH_TEXT, FormatPlantHealth(health).c_str());
    HWND bar = GetDlgItem(page, IDC_HEALTH_BAR);
    // PaintHealthBar reads the percent back from GWLP_USERDATA, so it must be stored before the
    // bar is invalidated. No erase is asked for, since the painter covers the whole client area.
    SetWindowLongPtrA(bar, GWLP_USERDATA, LONG_PTR(HealthPercent(health)));
    InvalidateRect(bar, nullptr, FALSE);
}

}  // namespace

INT_PTR CALLBACK InfoPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)wParam;
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog(page, reinterpret_cast<const RECT*>(lParam));
    case kRefreshMessage:
        OnRefresh(page);
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace vg
