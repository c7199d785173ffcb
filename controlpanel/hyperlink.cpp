// The "CHyperlinkWnd" window class and the Hyperlink object that attaches it
// to a dialog's placeholder.
#include "controlpanel/hyperlink.h"

#include <shellapi.h>

#include <cstring>

#include "common/win32/dpi.h"

namespace vg {

namespace {

// Swaps a dialog's static control for a link window, then paints that window and answers its
// input. The constructor registers the window class, so it has to run before Attach creates a
// window. Attach stores the object's address in the window's user data; WindowProc reads it back
// there to route messages to the private methods, and Detach clears it. The object owns the window
// and the font it creates, while textRect follows the client area for painting.
constexpr const char* kClassName = "CHyperlinkWnd";

// The pointing hand: 'X' black outline, 'o' white inside, '.' transparent.
// Hot spot at column 5, row 1 (the tip of the index finger).
const char* const kHandRows[] = {
    "................................",
    ".....XX.........................",
    "....XooX........................",
    "....XooX........................",
    "....XooX........................",
    "....XooX........................",
    "....XooXXX......................",
    "....XooXooXXX...................",
    "....XooXooXooXX.................",
    ".XX.XooXooXooXoX................",
    "XooXXooooooooXooX...............",
    "XoooXoooooooooooX...............",
    ".XooXoooooooooooX...............",
    "..XoooooooooooooX...............",
    "..XoooooooooooooX...............",
    "...XooooooooooooX...............",
    "...XoooooooooooX................",
    "....XooooooooooX................",
    "....XooooooooooX................",
    "....XXXXXXXXXXXX................",
};

// Turns the drawing into the two one-bit planes of a 32 x 32 cursor, 4 bytes a row. AND 1 with XOR
// 0 leaves the screen as it is, 0 with 0 gives black and 0 with 1 white, so the initial fill makes
// the rows below the drawing transparent.
HCURSOR CreateHandCursor(HINSTANCE instance) {
    BYTE andPlane[32 * 4];
    BYTE xorPlane[32 * 4];
    std::memset(andPlane, 0xFF, sizeof andPlane);
    std::memset(xorPlane, 0, sizeof xorPlane);
    const int rows = int(sizeof kHandRows / sizeof kHandRows[0]);
    for (int y = 0; y < rows; y++) {
        for (int x = 0; x < 32; x++) {
            const char c = kHandRows[y][x];
            // The leftmost pixel is the highest bit: x = 10 falls in byte 1 of the row with mask
            // 0x80 >> 2 = 0x20.
            const BYTE bit = BYTE(0x80 >> (x % 8));
            if (c == 'X' || c == 'o') andPlane[y * 4 + x / 8] &= BYTE(~bit);
            if (c == 'o') xorPlane[y * 4 + x / 8] |= bit;
        }
    }
    return CreateCursor(instance, 5, 1, 32, 32, andPlane, xorPlane);
}

// Measuring and painting share these flags, so the window's size fits what is drawn. DT_NOPREFIX
// keeps an ampersand in the text literal.
constexpr UINT kTextFormat = DT_SINGLELINE | DT_CENTER | DT_NOPREFIX;

}  // namespace

Hyperlink::Hyperlink() : instance(GetModuleHandleA(nullptr)) {
    WNDCLASSA wc = {};
    wc.style = 0;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = CreateHandCursor(instance);
    // A system colour is given as its index plus one, so that index 0 is not taken for a null
    // brush.
    wc.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClassName;
    // A second registration fails harmlessly; its cursor is not needed then.
    if (!RegisterClassA(&wc) && wc.hCursor) DestroyCursor(wc.hCursor);
}

Hyperlink::~Hyperlink() { Detach(); }

bool Hyperlink::Attach(HWND dialog, int id, const char* linkTarget) {
    if (window) Detach();
    controlId = id;
    parent = dialog;
    HWND placeholder = GetDlgItem(dialog, id);
    text[0] = 0;
    // The text has to be read before the placeholder is destroyed below; it is cut to fit the
    // buffer.
    if (placeholder) GetWindowTextA(placeholder, text, sizeof text);
    lstrcpynA(target, linkTarget ? linkTarget : "", sizeof target);

    RECT area = {};
    HWND before = HWND_TOP;
    if (placeholder) {
        GetClientRect(placeholder, &area);
        MapWindowPoints(placeholder, dialog, reinterpret_cast<POINT*>(&area), 2);
        // The link takes the placeholder's place in the tab order.
        HWND previous = GetWindow(placeholder, GW_HWNDPREV);
        // A placeholder that is first among its siblings has none before it, and HWND_TOP then
        // keeps the link first.
        if (previous) before = previous;
        DestroyWindow(placeholder);
    }
    const int x = area.left, y = area.top;
    const int w = area.right - area.left, h = area.bottom - area.top;

    window = CreateWindowExA(0, kClassName, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, x, y, w, h, dialog,
                             HMENU(INT_PTR(id)), instance, nullptr);
    if (!window) return false;
    // Messages sent during creation find no object yet and go to DefWindowProcA.
    SetWindowLongPtrA(window, GWLP_USERDATA, LONG_PTR(this));

    font = CreateFontA(ScaleToDpi(16, WindowDpi(dialog)), 0, 0, 0, FW_NORMAL, FALSE, TRUE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_ROMAN, "Times New Roman");

    RECT measured = {0, 0, 0, 0};
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, font);
    // DT_CALCRECT only measures, with the font selected in the DC, hence the selection first.
    DrawTextA(dc, text, -1, &measured, kTextFormat | DT_CALCRECT);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    const int tw = measured.right - measured.left, th = measured.bottom - measured.top;

    // Centres the text with 2 pixels to spare on each side: x = 10, w = 200 and tw = 120 give left
    // 40 + 10 - 2 = 48 and width 124.
    SetWindowPos(window, before, (w - tw) / 2 + x - 2, y, tw + 4, th + 2, SWP_NOREDRAW | SWP_NOACTIVATE);
    GetClientRect(window, &textRect);
    return true;
}

void Hyperlink::Detach() {
    if (window) {
        // Cleared first, so that messages sent during destruction no longer reach this object.
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
        window = nullptr;
    }
    if (font) {
        DeleteObject(font);
        font = nullptr;
    }
    // Only forgotten, not deleted: this font was handed in through WM_SETFONT.
    shownFont = nullptr;
}

void Hyperlink::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    HGDIOBJ old = SelectObject(dc, shownFont ? shownFont : font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 255));
    RECT r = textRect;
    DrawTextA(dc, text, -1, &r, kTextFormat | DT_NOCLIP);
    if (GetFocus() == window) {
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        DrawFocusRect(dc, &textRect);
    }
    SelectObject(dc, old);
    EndPaint(window, &ps);
}

// The erase matters: DrawFocusRect works by XOR, so the old frame must be gone before the next
// paint.
void Hyperlink::OnFocusChange() { InvalidateRect(window, nullptr, TRUE); }

void Hyperlink::OpenIfFocused() {
    if (GetFocus() != window) return;
    InvalidateRect(window, nullptr, TRUE);
    ShellExecuteA(nullptr, nullptr, target, nullptr, nullptr, SW_SHOWNORMAL);
}

LRESULT CALLBACK Hyperlink::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Hyperlink* link = reinterpret_cast<Hyperlink*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (link) {
        switch (message) {
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            link->OnFocusChange();
            return 0;
        case WM_PAINT:
            link->OnPaint();
            return 0;
        // The dialog's layout at another DPI gives the link a font of that
        // DPI (its own stays with it until it is detached) and a new size.
        case WM_GETFONT:
            return LRESULT(link->shownFont ? link->shownFont : link->font);
        case WM_SETFONT:
            // Getting its own font back returns the link to the unscaled state, so shownFont never
            // duplicates font.
            link->shownFont = HFONT(wParam) == link->font ? nullptr : HFONT(wParam);
            if (lParam) InvalidateRect(window, nullptr, TRUE);
            return 0;
        case WM_SIZE:
            GetClientRect(window, &link->textRect);
            break;
        case WM_LBUTTONDOWN:
            // Takes the focus on the press, which OpenIfFocused requires at the release.
            SetFocus(window);
            break;
        case WM_LBUTTONUP:
            link->OpenIfFocused();
            break;
        case WM_KEYDOWN:
            if (wParam == VK_SPACE) link->OpenIfFocused();
            break;
        default:
            break;
        }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace vg
