// The controls of the plant dialog's pages that paint themselves: the water
// and fertilizer level bars, the light indicator, the colour swatches, the
// health bar, and the fill buttons that repeat while held down. Each is a
// standard static or button whose procedure is replaced by one of these;
// the value it shows stays where the page keeps it (dialogState).
#pragma once

#include <windows.h>

#include <cstdint>

namespace vg {

// Colours of the bars.
constexpr COLORREF kWaterBarColour = RGB(0, 0, 200);
constexpr COLORREF kFertilizerBarColour = RGB(120, 60, 40);
constexpr COLORREF kHealthGreen = RGB(0, 230, 0);
constexpr COLORREF kHealthYellow = RGB(230, 230, 0);
constexpr COLORREF kHealthRed = RGB(230, 0, 0);

// The timer of a held fill button, and its period.
constexpr UINT_PTR kFillTimer = 4096;
constexpr UINT kFillPeriodMs = 100;

// A sunken static shows *level (0 to 1) as a bar filled from the left.
void InstallLevelBar(HWND control, const double* level, COLORREF colour);
// A black-frame static is filled inside its frame with the grey of *light.
void InstallLightIndicator(HWND control, const double* light);
// A black-frame static is filled inside its frame with *color (a plant
// colour: byte 3 red, byte 2 green, byte 1 blue).
void InstallColourSwatch(HWND control, const uint32_t* color);
// The health bar paints the percent kept in its GWLP_USERDATA.
void InstallHealthBar(HWND control);
// A push button that adds 0.01 to *level at once when pressed and every
// 100 ms while held, and sends the refresh message 1025 to its parent
// after each step.
void InstallFillButton(HWND button, double* level);

}  // namespace vg
