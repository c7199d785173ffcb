// The Care page of the plant dialog (dialog 106): water and fertilizer
// bars with their fill buttons, the light and temperature sliders. It edits
// dialogState at once, and on each refresh (1025) lowers the shown levels
// by what the plant has drunk since the last one.
#include <windows.h>

#include <commctrl.h>

#include <string>

#include "common/win32/code_pages.h"
#include "common/win32/dialog_helpers.h"
#include "common/win32/dpi.h"
#include "plantdialog/dialog_state.h"
#include "plantdialog/painted_controls.h"
#include "resources/vgserver_ids.h"
#include "server/win32/server_core.h"
#include "server/win32/server_state.h"
#include "simulation/care_values.h"

namespace vg {

namespace {

// Moves the page without changing its size, z-order or activation. A null rectangle, as when
// WM_INITDIALOG brings no parameter, leaves the page where it was created.
void MoveToPageCorner(HWND page, const RECT* pageRect) {
    if (!pageRect) return;
    SetWindowPos(page, nullptr, pageRect->left, pageRect->top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The button does not own a bitmap set with BM_SETIMAGE, so the page has to delete it. The handle
// of the previous picture, which the message returns, is dropped here: call this only while the
// button has none, at the start or after FreeButtonPicture.
void LoadButtonPicture(HWND page, int buttonId, int bitmapId) {
    HBITMAP picture = BitmapForDpi(HBITMAP(LoadImageA(server.instance, MAKEINTRESOURCEA(bitmapId),
                                                      IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS)),
                                   WindowDpi(page));
    SendDlgItemMessageA(page, buttonId, BM_SETIMAGE, IMAGE_BITMAP, LPARAM(picture));
}

// Setting a null image makes the button let go of its bitmap and returns the old handle, so
// nothing still in use is deleted. A second call gets null and does nothing.
void FreeButtonPicture(HWND page, int buttonId) {
    HGDIOBJ picture =
        HGDIOBJ(SendDlgItemMessageA(page, buttonId, BM_SETIMAGE, IMAGE_BITMAP, 0));
    if (picture) DeleteObject(picture);
}

void SetUpSlider(HWND page, int sliderId, int max, int position, int pageSize) {
    // The range comes before the position, because a trackbar clamps a position to its current
    // range. Both ends are packed into 16 bits each, so max has to fit there. The redraw is left
    // to TBM_SETPOS.
    SendDlgItemMessageA(page, sliderId, TBM_SETRANGE, FALSE, MAKELPARAM(0, max));
    SendDlgItemMessageA(page, sliderId, TBM_SETPOS, TRUE, position);
    SendDlgItemMessageA(page, sliderId, TBM_SETPAGESIZE, 0, pageSize);
}

int SliderPosition(HWND page, int sliderId) {
    return int(SendDlgItemMessageA(page, sliderId, TBM_GETPOS, 0, 0));
}

// Sent, not posted: OnCommand has read the slider and updated dialogState by the time this
// returns.
void SendSliderCommand(HWND page, int sliderId, WORD code) {
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(sliderId, code),
                 LPARAM(GetDlgItem(page, sliderId)));
}

INT_PTR OnInitDialog(HWND page, const RECT* pageRect) {
    ApplyBoldFont(page, server.dialogFont);
    MoveToPageCorner(page, pageRect);
    LoadButtonPicture(page, IDC_WATER_BUTTON, IDB_WATER_BUTTON);
    LoadButtonPicture(page, IDC_FERTILIZE_BUTTON, IDB_FERTILIZER_BUTTON);
    ScaleDialogPictures(page, WindowDpi(page));
    // The bars get the address of the level, not a copy, so OnRefresh can change the field and
    // then merely invalidate the bar.
    InstallLevelBar(GetDlgItem(page, IDC_WATER_BAR), &dialogState.water, kWaterBarColour);
    InstallLevelBar(GetDlgItem(page, IDC_FERTILIZER_BAR), &dialogState.fertilizer,
                    kFertilizerBarColour);
    SetUpSlider(page, IDC_LIGHT_SLIDER, kLightSliderMax, LightSliderPosition(dialogState.light),
                kLightSliderPage);
    SetUpSlider(page, IDC_TEMPERATURE_SLIDER, kTemperatureSliderMax,
                TemperatureSliderPosition(dialogState.temperature), kTemperatureSliderPage);
    // TBM_SETPOS sends the page no scroll message, so the label is filled in by this call. It also
    // stores the temperature again as converted back from the slider's position.
    SendSliderCommand(page, IDC_TEMPERATURE_SLIDER, 0);
    InstallLightIndicator(GetDlgItem(page, IDC_LIGHT_INDICATOR), &dialogState.light);
    InstallFillButton(GetDlgItem(page, IDC_WATER_BUTTON), &dialogState.water);
    InstallFillButton(GetDlgItem(page, IDC_FERTILIZE_BUTTON), &dialogState.fertilizer);
    return FALSE;
}

void OnLightChanged(HWND page) {
    dialogState.light = LightFromSlider(SliderPosition(page, IDC_LIGHT_SLIDER));
    InvalidateRect(GetDlgItem(page, IDC_LIGHT_INDICATOR), nullptr, FALSE);
}

// The label's text is Windows-1252 (its degree sign is 0xB0); it is shown
// through the wide call, so the sign is right under every code page.
void SetLabelText1252(HWND page, int id, const std::string& text) { SetDlgItemText1252(page, id, text.c_str()); }

void OnTemperatureChanged(HWND page) {
    dialogState.temperature = TemperatureFromSlider(SliderPosition(page, IDC_TEMPERATURE_SLIDER));
    SetLabelText1252(page, IDC_TEMPERATURE_LABEL,
                     FormatTemperature(dialogState.temperature, server.options.temperatureUnit));
}

// What the plant has used since the last refresh comes off the shown
// levels; the levels are not clamped here.
void OnRefresh(HWND page) {
    // Starting from the values seen last makes both differences zero when no full plant header is
    // loaded, and the shown levels stay as they are.
    double waterLevel = dialogState.waterSeen, fertilizerLevel = dialogState.fertilizerSeen;
    {
        // Both levels are read under one lock, which ends with the block, before the arithmetic
        // and the repainting.
        PlantLock lock;
        if (server.plant.header.size() >= PlantHeader::kFixedSize) {
            const uint8_t* header = HeaderBytes(server.plant);
            waterLevel = Get(header, PlantHeader::waterLevel);
            fertilizerLevel = Get(header, PlantHeader::fertilizerLevel);
        }
    }
    // Only the difference is taken off, so what the user has filled in survives. With 80 shown, 50
    // seen last and 47 in the plant now, 80 - (50 - 47) gives 77; 47 is then stored as seen, so
    // the same use is not subtracted twice.
    dialogState.water -= dialogState.waterSeen - waterLevel;
    dialogState.waterSeen = waterLevel;
    dialogState.fertilizer -= dialogState.fertilizerSeen - fertilizerLevel;
    dialogState.fertilizerSeen = fertilizerLevel;
    InvalidateRect(GetDlgItem(page, IDC_WATER_BAR), nullptr, FALSE);
    InvalidateRect(GetDlgItem(page, IDC_FERTILIZER_BAR), nullptr, FALSE);
}

// Only the control id counts; the notification code is ignored, so any command from a slider makes
// its position be read again.
INT_PTR OnCommand(HWND page, WPARAM wParam) {
    switch (LOWORD(wParam)) {
    case IDC_LIGHT_SLIDER:
        OnLightChanged(page);
        return TRUE;
    case IDC_TEMPERATURE_SLIDER:
        OnTemperatureChanged(page);
        return TRUE;
    default:
        return FALSE;
    }
}

// The trackbar's handle arrives in lParam; null means a standard scroll bar of the window itself.
// The thumb position in wParam is not used, since the handlers ask the slider with TBM_GETPOS.
void OnHorizontalScroll(HWND page, WPARAM wParam, HWND slider) {
    if (!slider) return;
    SendSliderCommand(page, GetDlgCtrlID(slider), LOWORD(wParam));
}

// Shown or hidden: the temperature label follows the slider.
void OnShowWindow(HWND page) { SendSliderCommand(page, IDC_TEMPERATURE_SLIDER, 0); }

void FreeButtonPictures(HWND page) {
    FreeButtonPicture(page, IDC_WATER_BUTTON);
    FreeButtonPicture(page, IDC_FERTILIZE_BUTTON);
}

void OnDestroy(HWND page) {
    // WM_DESTROY reaches the page before its child windows are destroyed, so the buttons can still
    // hand back their bitmaps.
    FreeButtonPictures(page);
    RestoreDialogPictures(page);
}

}  // namespace

// A slider movement passes through here twice: WM_HSCROLL is turned into a WM_COMMAND sent to this
// same page, and that nested call does the work.
INT_PTR CALLBACK CarePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog(page, reinterpret_cast<const RECT*>(lParam));
    case WM_SHOWWINDOW:
        OnShowWindow(page);
        return FALSE;
    case WM_HSCROLL:
        OnHorizontalScroll(page, wParam, reinterpret_cast<HWND>(lParam));
        return TRUE;
    case WM_COMMAND:
        return OnCommand(page, wParam);
    case kRefreshMessage:
        OnRefresh(page);
        return TRUE;
    case WM_DESTROY:
        OnDestroy(page);
        return FALSE;
    case WM_DPICHANGED_AFTERPARENT:
        // The pictures at the frame's new DPI.
        FreeButtonPictures(page);
        // Loaded afresh from the resources instead of rescaling the pictures already scaled for
        // the old DPI. The old ones must be freed first, as loading overwrites their handles.
        LoadButtonPicture(page, IDC_WATER_BUTTON, IDB_WATER_BUTTON);
        LoadButtonPicture(page, IDC_FERTILIZE_BUTTON, IDB_FERTILIZER_BUTTON);
        ScaleDialogPictures(page, WindowDpi(page));
        return FALSE;
    default:
        return FALSE;
    }
}

}  // namespace vg
