// WindowDpi, the fonts and pictures for a DPI, and DialogDpiLayout.
#include "common/win32/dpi.h"

#include <cstddef>
#include <cstdint>

namespace vg {

namespace {

// The functions of newer systems, looked up once.
struct DpiFunctions {
    // A pointer left null means the running system lacks that function, so callers test it before
    // use.
    UINT(WINAPI* getDpiForWindow)(HWND) = nullptr;                        // 10 1607
    UINT(WINAPI* getDpiForSystem)() = nullptr;                            // 10 1607
    BOOL(WINAPI* systemParametersInfoForDpi)(UINT, UINT, PVOID, UINT, UINT) = nullptr;  // 10 1607
    BOOL(WINAPI* setDialogDpiChangeBehavior)(HWND, int, int) = nullptr;  // 10 1703
    HRESULT(WINAPI* getDpiForMonitor)(HMONITOR, int, UINT*, UINT*) = nullptr;  // 8.1, shcore
};

// Leaves `function` null both when the module is not loaded and when it has no such export.
template <typename T>
void Find(T& function, HMODULE module, const char* name) {
    if (module) function = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The table is filled on the first call and kept for the life of the program; later calls return
// the same one.
const DpiFunctions& Functions() {
    static const DpiFunctions functions = [] {
        DpiFunctions f;
        HMODULE user = GetModuleHandleA("user32.dll");
        Find(f.getDpiForWindow, user, "GetDpiForWindow");
        Find(f.getDpiForSystem, user, "GetDpiForSystem");
        Find(f.systemParametersInfoForDpi, user, "SystemParametersInfoForDpi");
        Find(f.setDialogDpiChangeBehavior, user, "SetDialogDpiChangeBehavior");
        // shcore is loaded only where GetDpiForWindow is missing, and is not freed, because the
        // pointer found in it must stay valid.
        if (!f.getDpiForWindow) Find(f.getDpiForMonitor, LoadLibraryA("shcore.dll"), "GetDpiForMonitor");
        return f;
    }();
    return functions;
}

UINT ScreenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? UINT(dpi) : kDefaultDpi;
}

// SetWindowPos places a child in its parent's client coordinates, so the screen rectangle is
// mapped to those. The RECT is passed as its two corner points.
RECT RectInParent(HWND window) {
    RECT r = {};
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// MulDiv rounds to the nearest pixel, halves away from zero: 10 from 96 to 120 DPI is 12.5 and
// gives 13. `from` must not be 0, or the result is -1.
int Scale(int value, UINT to, UINT from) { return MulDiv(value, int(to), int(from)); }

}  // namespace

UINT SystemDpi() {
    const DpiFunctions& f = Functions();
    if (f.getDpiForSystem) {
        const UINT dpi = f.getDpiForSystem();
        if (dpi) return dpi;
    }
    return ScreenDpi();
}

constexpr const char* kLayoutDpiProperty = "VerdigroveLayoutDpi";

// Asks the most specific source first: the DPI a layout noted on the top-level window, then the
// window's own, then its monitor's, and last the system's. An answer of 0 passes on to the next
// source.
UINT WindowDpi(HWND window) {
    if (window) {
        if (HWND root = GetAncestor(window, GA_ROOT)) {
            // DialogDpiLayout::Apply sets this property only while the dialog is away from its
            // base DPI. A control finds it through its root window.
            if (const UINT laidOut = UINT(uintptr_t(GetPropA(root, kLayoutDpiProperty)))) return laidOut;
        }
    }
    const DpiFunctions& f = Functions();
    if (window && f.getDpiForWindow) {
        const UINT dpi = f.getDpiForWindow(window);
        if (dpi) return dpi;
    }
    if (window && f.getDpiForMonitor) {
        UINT x = 0, y = 0;
        if (SUCCEEDED(f.getDpiForMonitor(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), 0, &x, &y)) && y)
            return y;
    }
    return SystemDpi();
}

int ScaleToDpi(int value, UINT dpi) { return Scale(value, dpi ? dpi : kDefaultDpi, kDefaultDpi); }

// The 64-bit signed arithmetic keeps negative heights right, as LONG times UINT would be unsigned.
// Division drops the fraction: -11 from 96 to 120 DPI is -13.75 and gives -13, where Scale would
// give -14.
LONG ScaleFontHeight(LONG height, UINT to, UINT from) {
    return from ? LONG(int64_t(height) * int64_t(to) / int64_t(from)) : height;
}

namespace {

// A copy of `picture` at its size for `dpi`, pixel by pixel (no blending,
// so a colour key stays exact and edges stay sharp); null when it fails.
HBITMAP ScaledCopy(HBITMAP picture, UINT dpi) {
    BITMAP info = {};
    if (!GetObjectA(picture, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight <= 0) return nullptr;
    const int w = ScaleToDpi(info.bmWidth, dpi), h = ScaleToDpi(info.bmHeight, dpi);
    HDC screen = GetDC(nullptr);
    HDC from = CreateCompatibleDC(screen), to = CreateCompatibleDC(screen);
    // Made to match the screen, not `to`: a new memory DC holds a monochrome bitmap, and a copy
    // matching it would lose its colours.
    HBITMAP copy = CreateCompatibleBitmap(screen, w, h);
    bool drawn = false;
    if (from && to && copy) {
        HGDIOBJ oldFrom = SelectObject(from, picture), oldTo = SelectObject(to, copy);
        SetStretchBltMode(to, COLORONCOLOR);
        drawn = StretchBlt(to, 0, 0, w, h, from, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY) != 0;
        // Both bitmaps must leave their DCs before these are deleted: a bitmap still selected can
        // neither be deleted nor selected elsewhere.
        SelectObject(from, oldFrom);
        SelectObject(to, oldTo);
    }
    if (from) DeleteDC(from);
    if (to) DeleteDC(to);
    ReleaseDC(nullptr, screen);
    if (!drawn && copy) {
        DeleteObject(copy);
        copy = nullptr;
    }
    return copy;
}

}  // namespace

HBITMAP BitmapForDpi(HBITMAP picture, UINT dpi) {
    if (!picture || dpi == kDefaultDpi || dpi == 0) return picture;
    HBITMAP copy = ScaledCopy(picture, dpi);
    // The original is deleted only once a copy exists, so the caller ends up owning exactly one
    // bitmap either way and must go on with the returned handle.
    if (!copy) return picture;
    DeleteObject(picture);
    return copy;
}

namespace {

// Holds a static's own picture while a copy may be shown, so each scaling starts from the original
// and not from an earlier copy.
constexpr const char* kOriginalPictureProperty = "VerdigroveOriginalPicture";

// The type is a number within the style, not a set of flags, so the whole masked field is
// compared. A class name cut short by the buffer cannot equal "Static".
bool IsBitmapStatic(HWND window) {
    char name[16] = {};
    return GetClassNameA(window, name, sizeof name) && lstrcmpiA(name, "Static") == 0 &&
           (GetWindowLongA(window, GWL_STYLE) & SS_TYPEMASK) == SS_BITMAP;
}

// Shows `picture` in the static; the copy it showed before is deleted.
void ShowPicture(HWND control, HBITMAP picture, HBITMAP original) {
    // STM_SETIMAGE hands back the bitmap shown before, which is then ours to delete. The original
    // is spared because the property still refers to it.
    HBITMAP previous = HBITMAP(SendMessageA(control, STM_SETIMAGE, IMAGE_BITMAP, LPARAM(picture)));
    if (previous && previous != original && previous != picture) DeleteObject(previous);
}

}  // namespace

// Can be called again for each new DPI. Only direct children are visited. A 32 x 32 picture is
// shown at 48 x 48 for 144 DPI; at 96 DPI, or when copying fails, the original is shown.
void ScaleDialogPictures(HWND dialog, UINT dpi) {
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsBitmapStatic(child)) continue;
        HBITMAP original = HBITMAP(GetPropA(child, kOriginalPictureProperty));
        // First call for this static: what it shows now is still its own picture. Later calls must
        // not ask the static, which may show a copy.
        if (!original) {
            original = HBITMAP(SendMessageA(child, STM_GETIMAGE, IMAGE_BITMAP, 0));
            if (!original) continue;
            SetPropA(child, kOriginalPictureProperty, HANDLE(original));
        }
        HBITMAP shown = original;
        if (dpi != kDefaultDpi && dpi != 0) {
            if (HBITMAP copy = ScaledCopy(original, dpi)) shown = copy;
        }
        ShowPicture(child, shown, original);
    }
}

void RestoreDialogPictures(HWND dialog) {
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        HBITMAP original = HBITMAP(GetPropA(child, kOriginalPictureProperty));
        if (!original) continue;
        ShowPicture(child, original, original);
        // With the property gone, a later ScaleDialogPictures notes the picture afresh.
        RemovePropA(child, kOriginalPictureProperty);
    }
}

// The newer function answers for `dpi` directly. The older one answers for the system's DPI, so
// its height is scaled afterwards. `font` is written only on success.
bool MessageFontForDpi(LOGFONTA* font, UINT dpi) {
    NONCLIENTMETRICSA metrics = {};
    metrics.cbSize = sizeof metrics;
    const DpiFunctions& f = Functions();
    // The ...ForDpi function has only a wide form.
    if (f.systemParametersInfoForDpi) {
        NONCLIENTMETRICSW wide = {};
        wide.cbSize = sizeof wide;
        if (f.systemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof wide, &wide, 0, dpi)) {
            const LOGFONTW& w = wide.lfMessageFont;
            LOGFONTA a = {w.lfHeight, w.lfWidth, w.lfEscapement, w.lfOrientation, w.lfWeight,
                          w.lfItalic, w.lfUnderline, w.lfStrikeOut, w.lfCharSet, w.lfOutPrecision,
                          w.lfClipPrecision, w.lfQuality, w.lfPitchAndFamily, {}};
            // Fails when the converted face name does not fit in LF_FACESIZE bytes; the older call
            // below is then tried.
            if (WideCharToMultiByte(CP_ACP, 0, w.lfFaceName, -1, a.lfFaceName, LF_FACESIZE, nullptr, nullptr)) {
                *font = a;
                return true;
            }
        }
    }
    if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        // Systems before Vista know the structure without its last field.
        metrics.cbSize = offsetof(NONCLIENTMETRICSA, iPaddedBorderWidth);
        if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0)) return false;
    }
    *font = metrics.lfMessageFont;
    // For example, -12 on a 96 DPI system becomes -18 for 144.
    font->lfHeight = Scale(font->lfHeight, dpi, SystemDpi());
    return true;
}

void TakeOverDialogScaling(HWND dialog) {
    constexpr int kDisableAll = 1;  // DDC_DISABLE_ALL
    if (const auto set = Functions().setDialogDpiChangeBehavior) set(dialog, kDisableAll, kDisableAll);
}

BOOL CALLBACK DialogDpiLayout::AddChild(HWND child, LPARAM layout) {
    reinterpret_cast<DialogDpiLayout*>(layout)->Add(child);
    return TRUE;
}

// Each distinct font is noted once, however many controls share it. A font that cannot be read is
// left out, and FontFor then returns it unchanged.
void DialogDpiLayout::Add(HWND child) {
    Control control = {child, RectInParent(child), HFONT(SendMessageA(child, WM_GETFONT, 0, 0))};
    controls_.push_back(control);
    if (!control.font) return;
    for (const Font& font : fonts_)
        if (font.original == control.font) return;
    Font font = {control.font, {}, nullptr};
    if (GetObjectA(control.font, sizeof font.logical, &font.logical)) fonts_.push_back(font);
}

// Everything later is scaled from what is noted here, so the controls must already have their
// final places and fonts for `dpi`. Controls created afterwards are not moved by Apply.
void DialogDpiLayout::Capture(HWND dialog, UINT dpi) {
    Reset();
    dialog_ = dialog;
    baseDpi_ = dpi_ = dpi ? dpi : kDefaultDpi;
    RECT client = {};
    GetClientRect(dialog, &client);
    baseClient_ = SIZE{client.right, client.bottom};
    if (HFONT own = HFONT(SendMessageA(dialog, WM_GETFONT, 0, 0))) {
        Font font = {own, {}, nullptr};
        if (GetObjectA(own, sizeof font.logical, &font.logical)) fonts_.push_back(font);
    }
    EnumChildWindows(dialog, AddChild, LPARAM(this));
}

// `made` is null at the base DPI and when creating the scaled font failed; the original serves in
// both cases.
HFONT DialogDpiLayout::FontFor(HFONT original) const {
    for (const Font& font : fonts_)
        if (font.original == original) return font.made ? font.made : original;
    return original;
}

// Works from the captured rectangles, not the present ones: a 100 pixel edge captured at 96 DPI
// goes to 150 at 144 and then to 125 at 120, with no rounding carried over.
bool DialogDpiLayout::Apply(UINT dpi, const RECT* suggested) {
    if (!dialog_ || !IsWindow(dialog_) || !dpi) return false;
    // New fonts first; the old ones go once no control holds them.
    std::vector<HFONT> retired;
    for (Font& font : fonts_) {
        if (font.made) retired.push_back(font.made);
        font.made = nullptr;
        if (dpi == baseDpi_) continue;
        LOGFONTA scaled = font.logical;
        scaled.lfHeight = ScaleFontHeight(font.logical.lfHeight, dpi, baseDpi_);
        // A width of 0 stays 0, which leaves the choice of width to the font mapper.
        scaled.lfWidth = ScaleFontHeight(font.logical.lfWidth, dpi, baseDpi_);
        font.made = CreateFontIndirectA(&scaled);
    }
    dpi_ = dpi;
    // Set before anything is moved, so a control that asks WindowDpi while handling its new size
    // or font gets the new DPI. At the base DPI the system's answer is used again.
    if (dpi == baseDpi_)
        RemovePropA(dialog_, kLayoutDpiProperty);
    else
        SetPropA(dialog_, kLayoutDpiProperty, HANDLE(uintptr_t(dpi)));
    SendMessageA(dialog_, WM_SETREDRAW, FALSE, 0);
    if (suggested)
        SetWindowPos(dialog_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    // Parents before their children, as captured.
    for (const Control& control : controls_) {
        if (!IsWindow(control.window)) continue;
        const RECT& r = control.rect;
        // Edges are scaled, not widths, so controls that touch still touch. From 96 to 120 DPI,
        // edges 10 and 25 become 13 and 31, a width of 18; scaling the width 15 by itself would
        // give 19 and overlap a neighbour starting at 31.
        const int left = Scale(r.left, dpi, baseDpi_), top = Scale(r.top, dpi, baseDpi_);
        SetWindowPos(control.window, nullptr, left, top, Scale(r.right, dpi, baseDpi_) - left,
                     Scale(r.bottom, dpi, baseDpi_) - top, SWP_NOZORDER | SWP_NOACTIVATE);
        if (control.font) SendMessageA(control.window, WM_SETFONT, WPARAM(FontFor(control.font)), FALSE);
    }
    if (!suggested) {
        // No rectangle offered: the client area grows with the layout.
        RECT window, client;
        GetWindowRect(dialog_, &window);
        GetClientRect(dialog_, &client);
        // Present frame plus scaled client: a window 416 wide with a client area of 400, captured
        // at 400, becomes 16 + 600 = 616 at 144 DPI.
        const int w = window.right - window.left - client.right + Scale(baseClient_.cx, dpi, baseDpi_);
        const int h = window.bottom - window.top - client.bottom + Scale(baseClient_.cy, dpi, baseDpi_);
        SetWindowPos(dialog_, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SendMessageA(dialog_, WM_SETREDRAW, TRUE, 0);
    // Nothing was drawn while redrawing was off, so the frame and all the controls are painted
    // anew.
    RedrawWindow(dialog_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    for (HFONT font : retired) DeleteObject(font);
    return true;
}

// May be called repeatedly. Controls are not given their original fonts back, so this suits a
// dialog that is going away. The IsWindow test covers a dialog already destroyed.
void DialogDpiLayout::Reset() {
    for (Font& font : fonts_)
        if (font.made) DeleteObject(font.made);
    fonts_.clear();
    controls_.clear();
    if (dialog_ && IsWindow(dialog_)) RemovePropA(dialog_, kLayoutDpiProperty);
    dialog_ = nullptr;
    baseDpi_ = dpi_ = 0;
}

INT_PTR OnDialogDpiChanged(DialogDpiLayout& layout, HWND dialog, WPARAM wParam, LPARAM lParam) {
    // A DPI of 0 means no Capture yet; the dialog is then taken to be laid out for the system's
    // DPI.
    if (!layout.Dpi()) layout.Capture(dialog, SystemDpi());
    const UINT dpi = HIWORD(wParam);
    layout.Apply(dpi ? dpi : kDefaultDpi, reinterpret_cast<const RECT*>(lParam));
    return TRUE;
}

}  // namespace vg
