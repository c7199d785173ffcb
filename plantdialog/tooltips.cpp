// RegisterTooltips: every control of the plant dialog, the pages' controls
// included, whose id has a text in the string table gets that text as its
// tooltip.
#include <windows.h>

#include <commctrl.h>

#include "common/win32/under_wine.h"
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
// hover time of one millisecond to light up at once. Under Wine the
// tracking timer then keeps that period for the leave check, and even a
// leave check alone looks at the pointer every hover time (400 ms). So
// once the hover has lit the button, the leave check is asked for with a
// long period, and the leave is seen from the input instead: a low-level
// mouse hook, set only while a button is lit, tells the button at the
// first move that takes the pointer elsewhere (onto the dialog, another
// control, another program) and goes. A pointer resting on the button
// wakes nothing. Windows itself tells a leave as it happens, without
// looking: there the leave check is simply asked for again, and no hook
// is ever set.
constexpr UINT_PTR kCalmButtonSubclass = 24;
constexpr DWORD kLitLeavePeriod = 10000;  // ms; Wine's own look, should the hook miss

struct LitButton {
    HWND button = nullptr;
    HHOOK hook = nullptr;
};
LitButton lit;  // one at a time, as the mouse tracking is one per process

void EndLit() {
    if (lit.hook) UnhookWindowsHookEx(lit.hook);
    lit = LitButton{};
}

bool PointerOn(HWND button, POINT p) {
    RECT r;
    if (!GetWindowRect(button, &r) || !PtInRect(&r, p)) return false;
    HWND under = WindowFromPoint(p);
    return under == button || IsChild(button, under);
}

// Wine keeps the tracking of a window that is gone, and a button asks for
// tracking only while none is on: a dialog closed with a click would leave
// the next dialog's buttons dark.
void StopTracking(HWND button) {
    TRACKMOUSEEVENT tracking = {};
    tracking.cbSize = sizeof tracking;
    tracking.dwFlags = TME_QUERY;
    if (!TrackMouseEvent(&tracking) || tracking.hwndTrack != button) return;
    if (!(tracking.dwFlags & (TME_HOVER | TME_LEAVE))) return;
    tracking.dwFlags = TME_CANCEL | TME_HOVER | TME_LEAVE;
    tracking.hwndTrack = button;
    TrackMouseEvent(&tracking);
}

LRESULT CALLBACK WatchLeave(int code, WPARAM wParam, LPARAM lParam) {
    LRESULT result = CallNextHookEx(nullptr, code, wParam, lParam);
    if (code != HC_ACTION || wParam != WM_MOUSEMOVE || !lit.button) return result;
    const MSLLHOOKSTRUCT* in = reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
    if (PointerOn(lit.button, in->pt)) return result;
    HWND button = lit.button;
    EndLit();
    StopTracking(button);
    PostMessageA(button, WM_MOUSELEAVE, 0, 0);
    return result;
}

void Light(HWND button) {
    if (lit.button != button) EndLit();
    if (!lit.hook && RunningUnderWine())
        lit.hook = SetWindowsHookExA(WH_MOUSE_LL, WatchLeave, GetModuleHandleA(nullptr), 0);
    TRACKMOUSEEVENT leave = {};
    leave.cbSize = sizeof leave;
    leave.hwndTrack = button;
    if (lit.hook) {
        lit.button = button;
        leave.dwFlags = TME_HOVER | TME_LEAVE;  // the hover, when it comes again, is swallowed
        leave.dwHoverTime = kLitLeavePeriod;
    } else {
        leave.dwFlags = TME_LEAVE;
        leave.dwHoverTime = HOVER_DEFAULT;
    }
    TrackMouseEvent(&leave);
}

LRESULT CALLBACK CalmButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                DWORD_PTR) {
    switch (message) {
    case WM_MOUSEHOVER:
        if (lit.button == button) return 0;  // lit already
        break;
    case WM_LBUTTONUP:
    case WM_KEYUP:
        // A click's work may take a while, and the desktop's mouse input
        // would wait for this thread's hook meanwhile: unhooked until it
        // is done.
        if (lit.button == button) {
            EndLit();
            LRESULT result = DefSubclassProc(button, message, wParam, lParam);
            if (IsWindow(button)) Light(button);
            return result;
        }
        break;
    case WM_MOUSELEAVE:
        if (lit.button == button) EndLit();
        break;
    case WM_NCDESTROY:
        if (lit.button == button) EndLit();
        StopTracking(button);
        RemoveWindowSubclass(button, CalmButtonProc, kCalmButtonSubclass);
        break;
    default:
        break;
    }
    LRESULT result = DefSubclassProc(button, message, wParam, lParam);
    if (message == WM_MOUSEHOVER) Light(button);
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
