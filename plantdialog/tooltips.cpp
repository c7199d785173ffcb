// RegisterTooltips: every control of the plant dialog, the pages' controls
// included, whose id has a text in the string table gets that text as its
// tooltip.
#include <windows.h>

#include <commctrl.h>

#include "plantdialog/plant_dialog.h"
#include "server/win32/server_state.h"

namespace vg {

namespace {

constexpr int kTooltipTextSize = 64;

BOOL CALLBACK RegisterTooltipOf(HWND control, LPARAM tooltipParam) {
    HWND tooltip = reinterpret_cast<HWND>(tooltipParam);
    const int id = GetDlgCtrlID(control);
    if (id <= 0 || id > 0xFFFF) return TRUE;
    char text[kTooltipTextSize] = {};
    if (LoadStringA(server.instance, UINT(id), text, kTooltipTextSize) <= 0) return TRUE;
    TOOLINFOA tool = {};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = GetParent(control);
    tool.uId = UINT_PTR(control);
    tool.hinst = nullptr;
    tool.lpszText = text;
    SendMessageA(tooltip, TTM_ADDTOOLA, 0, LPARAM(&tool));
    return TRUE;
}

}  // namespace

void RegisterTooltips(HWND frame, HWND tooltip) {
    if (!frame || !tooltip) return;
    EnumChildWindows(frame, RegisterTooltipOf, LPARAM(tooltip));
}

}  // namespace vg
