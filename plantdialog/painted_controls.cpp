// Painted controls of the plant dialog's pages: see painted_controls.h.
// A replaced procedure keeps the standard one and what it shows in a
// PaintedControl record, attached to the window as a property and freed
// when the window goes.
#include "plantdialog/painted_controls.h"

#include "server/win32/server_core.h"
#include "simulation/care_values.h"

namespace vg {

namespace {

const char kControlProperty[] = "VerdigrovePaintedControl";

// The record is owned by the window's property: Install allocates it and PassOn deletes it.
struct PaintedControl {
    WNDPROC standard = nullptr;
    // Borrowed, so it must stay valid as long as the window does. The procedure decides the type:
    // uint32_t for swatches, double for the other users of Install. It is read at each paint, so
    // after a change the control only needs invalidating.
    const void* value = nullptr;
    COLORREF colour = 0;
};

PaintedControl* ControlOf(HWND window) {
    return static_cast<PaintedControl*>(GetPropA(window, kControlProperty));
}

void Install(HWND window, WNDPROC procedure, const void* value, COLORREF colour) {
    // A second call for the same window changes nothing. Without this check the replacement
    // procedure would be stored as its own standard one and would call itself without end.
    if (!window || ControlOf(window)) return;
    PaintedControl* control = new PaintedControl;
    control->value = value;
    control->colour = colour;
    // The record is attached before the procedure is swapped, so the new procedure finds it from
    // its first message on.
    SetPropA(window, kControlProperty, control);
    control->standard =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(window, GWLP_WNDPROC, LONG_PTR(procedure)));
    InvalidateRect(window, nullptr, FALSE);
}

// Passes a message on to the standard procedure; at WM_NCDESTROY the
// record goes with the window.
LRESULT PassOn(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    PaintedControl* control = ControlOf(window);
    if (!control) return DefWindowProcA(window, message, wParam, lParam);
    // Copied out because the record may be deleted below, while the standard procedure still has
    // to be called.
    WNDPROC standard = control->standard;
    // WM_NCDESTROY is the last message a window receives, so no later one needs the record. The
    // standard procedure is put back before the property goes, and then handles this message
    // itself.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(window, GWLP_WNDPROC, LONG_PTR(standard));
        RemovePropA(window, kControlProperty);
        delete control;
    }
    return CallWindowProcA(standard, window, message, wParam, lParam);
}

void FillSolid(HDC dc, const RECT& area, COLORREF colour) {
    if (area.right <= area.left || area.bottom <= area.top) return;
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &area, brush);
    DeleteObject(brush);
}

// Fills the area inside the one-pixel frame of a static.
void FillInsideFrame(HWND window, COLORREF colour) {
    RECT inside;
    GetClientRect(window, &inside);
    // In a control two pixels wide or high, or smaller, nothing is left inside the frame, and
    // FillSolid then draws nothing.
    InflateRect(&inside, -1, -1);
    // A window DC, not BeginPaint: the standard painting has already validated the update region,
    // so BeginPaint would clip everything away.
    HDC dc = GetDC(window);
    FillSolid(dc, inside, colour);
    ReleaseDC(window, dc);
}

// A COLORREF keeps red in its lowest byte, a plant colour in its highest, so the value cannot be
// passed on as it is. With the layout given in the header, 0x11223300 becomes COLORREF 0x00332211.
COLORREF ColourOfPlantColor(uint32_t color) {
    const Rgb rgb = RgbOfPlantColor(color);
    return RGB(rgb.red, rgb.green, rgb.blue);
}

// --- level bars -------------------------------------------------------------

LRESULT PaintLevelBar(HWND bar, const PaintedControl& control, WPARAM wParam, LPARAM lParam) {
    RECT client;
    GetClientRect(bar, &client);
    const double level = *static_cast<const double*>(control.value);
    const RECT filled = {0, 0, LevelBarFill(level, client.right), client.bottom};
    // The standard painting covers only the empty part on the right.
    if (filled.right > 0) ValidateRect(bar, &filled);
    // Validating the filled part first keeps the standard procedure from erasing it, which would
    // flicker at every step. The fill is then drawn through a separate DC, as the paint DC is
    // clipped to what was still invalid.
    LRESULT result = CallWindowProcA(control.standard, bar, WM_PAINT, wParam, lParam);
    HDC dc = GetDC(bar);
    FillSolid(dc, filled, control.colour);
    ReleaseDC(bar, dc);
    return result;
}

LRESULT CALLBACK LevelBarProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
    PaintedControl* control = ControlOf(bar);
    if (message == WM_PAINT && control) return PaintLevelBar(bar, *control, wParam, lParam);
    return PassOn(bar, message, wParam, lParam);
}

// --- light indicator and colour swatches ---------------------------------------

LRESULT CALLBACK LightIndicatorProc(HWND indicator, UINT message, WPARAM wParam, LPARAM lParam) {
    PaintedControl* control = ControlOf(indicator);
    if (message != WM_PAINT || !control) return PassOn(indicator, message, wParam, lParam);
    // The standard painting comes first because it draws the frame and background; done
    // afterwards, it would cover the fill.
    LRESULT result = CallWindowProcA(control->standard, indicator, message, wParam, lParam);
    const int grey = LightGrey(*static_cast<const double*>(control->value));
    FillInsideFrame(indicator, RGB(grey, grey, grey));
    return result;
}

LRESULT CALLBACK ColourSwatchProc(HWND swatch, UINT message, WPARAM wParam, LPARAM lParam) {
    PaintedControl* control = ControlOf(swatch);
    if (message != WM_PAINT || !control) return PassOn(swatch, message, wParam, lParam);
    LRESULT result = CallWindowProcA(control->standard, swatch, message, wParam, lParam);
    FillInsideFrame(swatch, ColourOfPlantColor(*static_cast<const uint32_t*>(control->value)));
    return result;
}

// --- health bar ------------------------------------------------------------------

COLORREF HealthColour(int percent) {
    switch (HealthBarShade(percent)) {
    case HealthShade::Green: return kHealthGreen;
    case HealthShade::Yellow: return kHealthYellow;
    default: return kHealthRed;
    }
}

void PaintHealthBar(HWND bar) {
    // BeginPaint also validates the window; without it WM_PAINT would keep coming.
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(bar, &paint);
    RECT client;
    GetClientRect(bar, &client);
    const int percent = int(GetWindowLongPtrA(bar, GWLP_USERDATA));
    const int split = HealthBarFill(percent, client.right);
    // The two rectangles meet at split and together cover the client area, so nothing of the
    // previous bar remains although the background is not erased.
    FillSolid(dc, RECT{0, 0, split, client.bottom}, HealthColour(percent));
    const RECT rest = {split, 0, client.right, client.bottom};
    // A system colour brush belongs to the system and is not deleted, unlike the one in FillSolid.
    FillRect(dc, &rest, GetSysColorBrush(COLOR_BTNFACE));
    EndPaint(bar, &paint);
}

LRESULT CALLBACK HealthBarProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PaintHealthBar(bar);
        return 0;
    }
    return DefWindowProcA(bar, message, wParam, lParam);
}

// --- fill buttons ------------------------------------------------------------------

void FillOneStep(HWND button, const PaintedControl& control) {
    // The cast is allowed because InstallFillButton takes a pointer to a writable double; only the
    // shared record holds it as const.
    double* level = const_cast<double*>(static_cast<const double*>(control.value));
    *level = FillStep(*level);
    // Sent, not posted, so the page has handled the new level before the next step can be taken.
    SendMessageA(GetParent(button), kRefreshMessage, 0, 0);
}

LRESULT CALLBACK FillButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
    PaintedControl* control = ControlOf(button);
    if (!control) return PassOn(button, message, wParam, lParam);
    switch (message) {
    case WM_LBUTTONDOWN:
    // The second press of a quick pair arrives as a double-click instead of a button-down, so both
    // must take a step.
    case WM_LBUTTONDBLCLK: {
        // The standard button captures the mouse here, so the release that stops the timer arrives
        // even when the pointer has left the button.
        LRESULT result = CallWindowProcA(control->standard, button, message, wParam, lParam);
        SetTimer(button, kFillTimer, kFillPeriodMs, nullptr);
        FillOneStep(button, *control);
        return result;
    }
    // The keyboard as the mouse: Space or Enter takes a step and, held,
    // goes on filling; the key's own repeats are left to the timer.
    case WM_GETDLGCODE: {
        LRESULT code = CallWindowProcA(control->standard, button, message, wParam, lParam);
        const MSG* key = reinterpret_cast<const MSG*>(lParam);
        // Without this flag the dialog manager would use Enter to press the default button, and
        // the key would never reach WM_KEYDOWN below.
        if (key && key->message == WM_KEYDOWN && key->wParam == VK_RETURN) code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_KEYDOWN:
        if (wParam != VK_SPACE && wParam != VK_RETURN) break;
        // Space goes to the standard button for its pressed look. The case returns 0 instead of
        // breaking, or PassOn would deliver the key a second time.
        if (wParam == VK_SPACE) CallWindowProcA(control->standard, button, message, wParam, lParam);
        // Bit 30 tells whether the key was already down. The first Space has lParam 0x00390001 and
        // takes a step; its repeats have 0x40390001 and are skipped.
        if (!(lParam & (1 << 30))) {
            SetTimer(button, kFillTimer, kFillPeriodMs, nullptr);
            FillOneStep(button, *control);
        }
        return 0;
    case WM_KEYUP:
        if (wParam != VK_SPACE && wParam != VK_RETURN) break;
        KillTimer(button, kFillTimer);
        // Enter was kept from the standard button on the way down, so its release is too; Space
        // goes on so that the button comes up again.
        if (wParam == VK_RETURN) return 0;
        break;
    // The key's release goes to the window that has the focus then, so the timer would otherwise
    // run on.
    case WM_KILLFOCUS:
        KillTimer(button, kFillTimer);
        break;
    case WM_TIMER:
        if (wParam != kFillTimer) break;
        FillOneStep(button, *control);
        return 0;
    // Passing the release on makes the standard button give up the capture, which brings
    // WM_CAPTURECHANGED; killing the timer again there has no effect.
    case WM_LBUTTONUP:
        KillTimer(button, kFillTimer);
        break;
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
    case WM_DESTROY:
        // The button lost the mouse without a release (another window took
        // the capture, or the button goes): stop filling.
        KillTimer(button, kFillTimer);
        break;
    default:
        break;
    }
    return PassOn(button, message, wParam, lParam);
}

}  // namespace

void InstallLevelBar(HWND control, const double* level, COLORREF colour) {
    Install(control, LevelBarProc, level, colour);
}

void InstallLightIndicator(HWND control, const double* light) {
    Install(control, LightIndicatorProc, light, 0);
}

void InstallColourSwatch(HWND control, const uint32_t* color) {
    Install(control, ColourSwatchProc, color, 0);
}

// Does not use Install: there is no record, the percent lives in the window itself, and other
// messages go to DefWindowProcA instead of the static's procedure.
void InstallHealthBar(HWND control) {
    if (!control) return;
    SetWindowLongPtrA(control, GWLP_WNDPROC, LONG_PTR(HealthBarProc));
    InvalidateRect(control, nullptr, FALSE);
}

void InstallFillButton(HWND button, double* level) {
    Install(button, FillButtonProc, level, 0);
}

}  // namespace vg
