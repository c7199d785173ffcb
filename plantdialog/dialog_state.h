// PlantDialogState: the plant dialog's working copy of the care and
// appearance values, and the entry points of its three pages. Everything
// here belongs to the server's main thread.
#pragma once

#include <windows.h>

#include <cstdint>

namespace vg {

// changeCode values posted with 1025 after a commit.
constexpr int32_t kChangeNone = 0;
constexpr int32_t kChangeBrightness = 2;
constexpr int32_t kChangeColour = 3;

struct PlantDialogState {
    double water = 0;           // waterLevel as shown and edited
    double waterSeen = 0;       // waterLevel at the last refresh
    double fertilizer = 0;
    double fertilizerSeen = 0;
    double light = 0;           // 0 to 1
    double temperature = 0;     // degrees C
    uint32_t growWhileOff = 0;  // 0 or 0x10
    uint32_t automaticCare = 0; // 0 or 0x04
    int32_t brightnessPercent = 100;  // 80 to 120
    uint32_t potColor = 0;
    uint32_t saucerColor = 0;
    RECT savedRect = {};        // editRect when the dialog opened
    double openSizeScale = 1;   // sizeScale, anchorX, anchorY then
    double openAnchorX = 0;
    double openAnchorY = 0;
    int32_t changeCode = kChangeNone;
};

// Valid while the plant dialog is open (plantdialog/plant_dialog.cpp).
extern PlantDialogState dialogState;

// Page indices, in tab order.
enum PlantPage { kPageCare = 0, kPageOptions = 1, kPageInfo = 2, kPageCount = 3 };

// Dialog procedures of the pages (dialog resources 106, 107, 108). Each page
// is created hidden as a child of the tab control with the page rectangle
// (RECT*, tab control client coordinates) as its creation parameter, places
// itself at that rectangle's top-left corner and takes its values from
// dialogState. Care and Info handle the refresh message 1025; Options writes
// its check boxes and brightness back into dialogState in WM_DESTROY.
INT_PTR CALLBACK CarePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK OptionsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK InfoPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// The frame (plantdialog/plant_dialog.cpp): creates the modeless dialog 103
// owned by the server's main window; the handle goes into server.plantDialog.
HWND CreatePlantDialog();

}  // namespace vg
