// What the DPI tests of the plant dialog and the control panel share: the
// process made DPI aware, the screen's DPI, fonts and rectangles of
// controls and the checks that nothing is clipped and every text fits.
#pragma once

#include <windows.h>

#include <string>

namespace vgtest {

// This process answers for the DPI as the programs do (their manifest says
// per-monitor aware; the test program has none).
void BecomeDpiAware();
UINT ScreenDpi();
// "dpi<dpi>-<what>", a screenshot's name.
std::string DpiName(const char* what, UINT dpi);
// The font a control was given (this process's windows only).
LOGFONTA FontOf(HWND window);
RECT ClientRect(HWND window);
bool Inside(const RECT& inner, const RECT& outer);
std::string Describe(const RECT& r);
// Every visible child of `dialog` inside its client area.
void ExpectChildrenInside(HWND dialog, const std::string& what);
// Every text of `dialog`'s children fits its control (this process's).
void ExpectTextsFit(HWND dialog, const std::string& what);
// The dialogs' template font, "MS Sans Serif" 8 pt, at the DPI.
int TemplateFontHeight(UINT dpi);

}  // namespace vgtest
