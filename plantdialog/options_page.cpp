// The Options page of the plant dialog (dialog 107): grow while the
// computer is off, the Automatic Care System, the brightness correction,
// the pot and saucer colours, and the button that puts the plant back to
// its natural size and place. Check boxes and brightness go into
// dialogState when the page is destroyed; colours at once.
#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>

#include <cstdio>
#include <cstring>

#include "common/win32/code_pages.h"
#include "common/win32/dialog_helpers.h"
#include "plantdialog/dialog_state.h"
#include "plantdialog/painted_controls.h"
#include "resources/vgserver_ids.h"
#include "server/win32/server_core.h"
#include "server/win32/server_state.h"
#include "simulation/care_values.h"

namespace vg {

namespace {

// The colour dialog's custom colours, kept for the life of the process.
COLORREF customColours[16] = {};

// The swatch areas in the page's client coordinates.
RECT potSwatchArea = {}, saucerSwatchArea = {};

// A text field of the plant header, which need not end inside its field.
void HeaderText(uint32_t offset, uint32_t size, char* text) {
    text[0] = 0;
    PlantLock lock;
    if (server.plant.header.size() < PlantHeader::kFixedSize) return;
    const char* field = reinterpret_cast<const char*>(HeaderBytes(server.plant) + offset);
    size_t length = 0;
    while (length < size && field[length]) length++;
    std::memcpy(text, field, length);
    text[length] = 0;
}

uint32_t HeaderColour(Field<uint32_t> field, uint32_t fallback) {
    PlantLock lock;
    if (server.plant.header.size() < PlantHeader::kFixedSize) return fallback;
    return Get(HeaderBytes(server.plant), field);
}

RECT AreaInPage(HWND page, int controlId) {
    RECT pageRect, area;
    GetWindowRect(page, &pageRect);
    GetWindowRect(GetDlgItem(page, controlId), &area);
    OffsetRect(&area, -pageRect.left, -pageRect.top);
    return area;
}

void RepaintSwatches(HWND page) {
    RedrawWindow(page, &potSwatchArea, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    RedrawWindow(page, &saucerSwatchArea, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// The label of a colour, or a greyed label when the plant has none.
void SetUpColour(HWND page, uint32_t labelOffset, int labelId, int swatchId,
                 const uint32_t* colour) {
    char label[PlantHeader::potLabelSize + 1];
    HeaderText(labelOffset, PlantHeader::potLabelSize, label);
    if (label[0]) {
        SetDlgItemText1252(page, labelId, label);
        InstallColourSwatch(GetDlgItem(page, swatchId), colour);
    } else {
        EnableWindow(GetDlgItem(page, labelId), FALSE);
    }
}

INT_PTR OnInitDialog(HWND page, const RECT* pageRect) {
    ApplyBoldFont(page, server.dialogFont);
    potSwatchArea = AreaInPage(page, IDC_POT_SWATCH);
    saucerSwatchArea = AreaInPage(page, IDC_SAUCER_SWATCH);
    if (pageRect)
        SetWindowPos(page, nullptr, pageRect->left, pageRect->top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    CheckDlgButton(page, IDC_GROW_WHILE_OFF, dialogState.growWhileOff ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, IDC_AUTOMATIC_CARE, dialogState.automaticCare ? BST_CHECKED : BST_UNCHECKED);
    char text[16];
    std::snprintf(text, sizeof text, "%d", int(dialogState.brightnessPercent));
    SetDlgItemTextA(page, IDC_BRIGHTNESS_EDIT, text);
    SendDlgItemMessageA(page, IDC_BRIGHTNESS_UPDOWN, UDM_SETRANGE, 0,
                        MAKELPARAM(kBrightnessMax, kBrightnessMin));
    SetUpColour(page, PlantHeader::potLabel, IDC_POT_LABEL, IDC_POT_SWATCH, &dialogState.potColor);
    SetUpColour(page, PlantHeader::saucerLabel, IDC_SAUCER_LABEL, IDC_SAUCER_SWATCH,
                &dialogState.saucerColor);
    return FALSE;
}

void OnDefaultColours(HWND page) {
    SetDlgItemTextA(page, IDC_BRIGHTNESS_EDIT, "100");
    const uint32_t pot = HeaderColour(PlantHeader::defaultPotColor, dialogState.potColor);
    const uint32_t saucer = HeaderColour(PlantHeader::defaultSaucerColor, dialogState.saucerColor);
    if (dialogState.potColor != pot) {
        dialogState.potColor = pot;
        dialogState.changeCode = kChangeColour;
    }
    if (dialogState.saucerColor != saucer) {
        dialogState.saucerColor = saucer;
        dialogState.changeCode = kChangeColour;
    }
    RepaintSwatches(page);
}

// The plant goes back to its natural size, centred on the screen, at once;
// Cancel in the frame puts it back.
void OnDefaultPlacement() { PostMessageA(server.mainWindow, kRefreshMessage, ResetPlacement, 0); }

// A click on a swatch opens the colour chooser, and so does a double-click;
// the second half of a double-click whose first click opened it opens no
// second one, nor does anything while the chooser is open.
bool choosingColour = false;
DWORD colourClickTime = 0;
bool colourClicked = false;

bool OpensChooser(int code) {
    if (choosingColour) return false;
    const DWORD now = GetMessageTime();
    if (code == STN_CLICKED) {
        colourClicked = true;
        colourClickTime = now;
        return true;
    }
    if (code != STN_DBLCLK) return false;
    const bool secondHalf = colourClicked && now - colourClickTime <= GetDoubleClickTime();
    colourClicked = false;
    return !secondHalf;
}

void OnChooseColour(HWND page, uint32_t labelOffset, uint32_t* colour) {
    char label[PlantHeader::potLabelSize + 1];
    HeaderText(labelOffset, PlantHeader::potLabelSize, label);
    if (!label[0]) return;
    const Rgb start = RgbOfPlantColor(*colour);
    CHOOSECOLORA choice = {};
    choice.lStructSize = sizeof choice;
    choice.hwndOwner = page;
    choice.rgbResult = RGB(start.red, start.green, start.blue);
    choice.lpCustColors = customColours;
    choice.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ANYCOLOR;
    choosingColour = true;
    const BOOL chosen = ChooseColorA(&choice);
    choosingColour = false;
    if (!chosen) return;
    *colour = PlantColorWithRgb(*colour, Rgb{GetRValue(choice.rgbResult), GetGValue(choice.rgbResult),
                                             GetBValue(choice.rgbResult)});
    RepaintSwatches(page);
    dialogState.changeCode = kChangeColour;
}

INT_PTR OnCommand(HWND page, WPARAM wParam) {
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    switch (id) {
    case IDC_DEFAULT_COLORS:
        OnDefaultColours(page);
        return TRUE;
    case IDC_DEFAULT_PLACEMENT:
        OnDefaultPlacement();
        return TRUE;
    case IDC_POT_SWATCH:
        if (!OpensChooser(code)) return FALSE;
        OnChooseColour(page, PlantHeader::potLabel, &dialogState.potColor);
        return TRUE;
    case IDC_SAUCER_SWATCH:
        if (!OpensChooser(code)) return FALSE;
        OnChooseColour(page, PlantHeader::saucerLabel, &dialogState.saucerColor);
        return TRUE;
    default:
        return FALSE;
    }
}

void OnDestroy(HWND page) {
    dialogState.growWhileOff = IsDlgButtonChecked(page, IDC_GROW_WHILE_OFF) == BST_CHECKED ? GrowWhileOff : 0;
    dialogState.automaticCare = IsDlgButtonChecked(page, IDC_AUTOMATIC_CARE) == BST_CHECKED ? AutoCare : 0;
    char text[5] = {};
    GetDlgItemTextA(page, IDC_BRIGHTNESS_EDIT, text, sizeof text);
    dialogState.brightnessPercent = BrightnessFromText(text, dialogState.brightnessPercent);
}

}  // namespace

INT_PTR CALLBACK OptionsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog(page, reinterpret_cast<const RECT*>(lParam));
    case WM_COMMAND:
        return OnCommand(page, wParam);
    case WM_DESTROY:
        OnDestroy(page);
        return FALSE;
    case WM_DPICHANGED_AFTERPARENT:
        // The swatches were scaled with the page.
        potSwatchArea = AreaInPage(page, IDC_POT_SWATCH);
        saucerSwatchArea = AreaInPage(page, IDC_SAUCER_SWATCH);
        return FALSE;
    default:
        return FALSE;
    }
}

}  // namespace vg
