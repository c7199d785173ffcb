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

// The tooltip control looks where the pointer is ten times a second for
// as long as the pointer rests on a control, and under Wine it goes on
// after the tip has gone by itself: an open dialog with the pointer on it
// would wake the server every 100 ms for nothing. When the tip goes while
// the pointer is still on the control that had it, the control is told
// the pointer left all tools, which ends that polling; the next move over
// a control shows its tip as before.
constexpr UINT_PTR kQuietSubclass = 23;
constexpr UINT kTipGone = WM_APP + 23;

struct QuietState {
    HWND shownFor = nullptr;  // the control whose tip was shown last
};

LRESULT CALLBACK QuietTooltipProc(HWND tooltip, UINT message, WPARAM wParam, LPARAM lParam,
                                  UINT_PTR, DWORD_PTR data) {
    QuietState* state = reinterpret_cast<QuietState*>(data);
    switch (message) {
    case WM_WINDOWPOSCHANGED: {
        const WINDOWPOS* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (pos->flags & SWP_SHOWWINDOW) {
            TOOLINFOA tool = {};
            tool.cbSize = sizeof tool;
            if (SendMessageA(tooltip, TTM_GETCURRENTTOOLA, 0, LPARAM(&tool)))
                state->shownFor = HWND(tool.uId);
        } else if (pos->flags & SWP_HIDEWINDOW) {
            PostMessageA(tooltip, kTipGone, 0, 0);
        }
        break;
    }
    case kTipGone: {
        if (IsWindowVisible(tooltip) || !state->shownFor) return 0;  // shown again meanwhile
        POINT p;
        if (!GetCursorPos(&p)) return 0;
        HWND under = WindowFromPoint(p);
        if (under != state->shownFor && !IsChild(state->shownFor, under)) return 0;  // moved on
        MSG away = {};
        away.hwnd = tooltip;  // no tool: the pointer is outside all of them
        away.message = WM_MOUSEMOVE;
        away.pt = p;
        SendMessageA(tooltip, TTM_RELAYEVENT, 0, LPARAM(&away));
        return 0;
    }
    case WM_NCDESTROY:
        RemoveWindowSubclass(tooltip, QuietTooltipProc, kQuietSubclass);
        delete state;
        break;
    default:
        break;
    }
    return DefSubclassProc(tooltip, message, wParam, lParam);
}

// A push button of the common controls asks for mouse tracking with a
// hover time of one millisecond to light up at once; under Wine the
// tracking timer then keeps that period for the leave check, about a
// hundred wake-ups a second while the pointer rests on the button. Once
// the hover has come, the leave check is asked for again with the
// system's hover time.
constexpr UINT_PTR kCalmButtonSubclass = 24;

LRESULT CALLBACK CalmButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                DWORD_PTR) {
    if (message == WM_NCDESTROY) RemoveWindowSubclass(button, CalmButtonProc, kCalmButtonSubclass);
    LRESULT result = DefSubclassProc(button, message, wParam, lParam);
    if (message == WM_MOUSEHOVER) {
        TRACKMOUSEEVENT leave = {};
        leave.cbSize = sizeof leave;
        leave.dwFlags = TME_LEAVE;
        leave.hwndTrack = button;
        leave.dwHoverTime = HOVER_DEFAULT;
        TrackMouseEvent(&leave);
    }
    return result;
}

BOOL CALLBACK CalmButtonsOf(HWND control, LPARAM) {
    char name[16] = {};
    if (GetClassNameA(control, name, sizeof name) && lstrcmpiA(name, "Button") == 0)
        SetWindowSubclass(control, CalmButtonProc, kCalmButtonSubclass, 0);
    return TRUE;
}

}  // namespace

void QuietTooltip(HWND tooltip) {
    if (!tooltip) return;
    QuietState* state = new QuietState;
    if (!SetWindowSubclass(tooltip, QuietTooltipProc, kQuietSubclass, DWORD_PTR(state))) delete state;
}

void RegisterTooltips(HWND frame, HWND tooltip) {
    if (!frame || !tooltip) return;
    EnumChildWindows(frame, RegisterTooltipOf, LPARAM(tooltip));
    QuietTooltip(tooltip);
    EnumChildWindows(frame, CalmButtonsOf, 0);
}

}  // namespace vg
