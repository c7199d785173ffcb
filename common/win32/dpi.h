// Dots per inch of the monitor a window is on, fonts and pictures made for
// it, and a dialog laid out again when it moves to a monitor of another
// DPI (WM_DPICHANGED). The newer functions (Windows 8.1, 10 1607, 10 1703)
// are looked up at run time, so older systems run with the screen's DPI.
#pragma once

#include <windows.h>

#include <vector>

namespace vg {

constexpr UINT kDefaultDpi = 96;

// The DPI of the monitor `window` is on, else the system's; for a window
// in a dialog a DialogDpiLayout scaled, the DPI it scaled to.
UINT WindowDpi(HWND window);
// The DPI the system started with (the primary monitor's at logon).
UINT SystemDpi();

// `value` pixels at 96 DPI as pixels at `dpi`.
int ScaleToDpi(int value, UINT dpi);
// A font's height (LOGFONT's, negative for the character height) at `from`
// DPI as the height at `to`, rounded towards zero as the dialog manager
// rounds a template's font, so that texts are never wider than at `from`
// scaled.
LONG ScaleFontHeight(LONG height, UINT to, UINT from);

// A copy of the bitmap `picture` enlarged (or reduced) from 96 DPI to
// `dpi`; `picture` itself when the DPI is 96 or the copy fails. The
// original is deleted when a copy is made.
HBITMAP BitmapForDpi(HBITMAP picture, UINT dpi);

// The pictures of `dialog`'s bitmap statics (SS_BITMAP, drawn for 96 DPI)
// shown at `dpi`: each static shows a copy of the size for that DPI, and
// keeps its own picture for RestoreDialogPictures, which puts it back and
// deletes the copy (before the dialog goes).
void ScaleDialogPictures(HWND dialog, UINT dpi);
void RestoreDialogPictures(HWND dialog);

// The system's message font for `dpi`.
bool MessageFontForDpi(LOGFONTA* font, UINT dpi);

// Leaves WM_DPICHANGED to the dialog's procedure: the system does not scale
// the dialog and its controls itself (Windows 10 1703 and later), so the
// layout is scaled once, by DialogDpiLayout.
void TakeOverDialogScaling(HWND dialog);

// The layout of a dialog and all its descendants at the DPI it was created
// at, scaled from there to each new DPI, so that moving between monitors
// never drifts by rounding. Fonts are remade at the new DPI (the template's
// and any other a control was given) and given to the controls that had
// them; the fonts it made are deleted when the layout moves on or is reset.
class DialogDpiLayout {
public:
    DialogDpiLayout() = default;
    DialogDpiLayout(const DialogDpiLayout&) = delete;
    DialogDpiLayout& operator=(const DialogDpiLayout&) = delete;
    ~DialogDpiLayout() { Reset(); }

    // Notes every descendant's rectangle and font; `dpi` is the DPI they
    // were made for.
    void Capture(HWND dialog, UINT dpi);
    // Scales everything captured to `dpi`; `suggested` (screen, may be
    // null) becomes the dialog's window rectangle. Returns false when
    // nothing was captured.
    bool Apply(UINT dpi, const RECT* suggested);
    // The DPI the layout is at now (0 before Capture).
    UINT Dpi() const { return dpi_; }
    // The font made at the current DPI in place of `original` (a font
    // the dialog had when captured), or `original`.
    HFONT FontFor(HFONT original) const;
    // Forgets the dialog and deletes the fonts it made.
    void Reset();

private:
    struct Control {
        HWND window;
        RECT rect;  // in the parent's client coordinates
        HFONT font;
    };
    struct Font {
        HFONT original;
        LOGFONTA logical;
        HFONT made;
    };
    static BOOL CALLBACK AddChild(HWND child, LPARAM layout);
    void Add(HWND child);

    HWND dialog_ = nullptr;
    UINT baseDpi_ = 0, dpi_ = 0;
    SIZE baseClient_ = {};
    std::vector<Control> controls_;
    std::vector<Font> fonts_;
};

// WM_DPICHANGED for a dialog: the first change captures the layout at the
// old DPI, then scales it to the new one (HIWORD of wParam for Y) in the
// suggested rectangle `lParam`. Returns TRUE (the message is handled).
INT_PTR OnDialogDpiChanged(DialogDpiLayout& layout, HWND dialog, WPARAM wParam, LPARAM lParam);

}  // namespace vg
