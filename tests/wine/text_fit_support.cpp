// Misfits: each text measured with GetTextExtentPoint32 (or DrawText for
// texts that wrap) in its control's font.
#include "tests/wine/text_fit_support.h"

#include <string>

namespace vgtest {

namespace {

// Room a check box's or a radio button's glyph and the gap after it take,
// and what a text must leave to spare.
constexpr int kGlyphGap = 4;
constexpr int kSpare = 2;

std::string ClassOf(HWND window) {
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

// The text as drawn: "&&" is one ampersand, a single "&" marks a key.
std::string Shown(const std::string& text, bool prefix) {
    if (!prefix) return text;
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '&' && i + 1 < text.size()) i++;
        out += text[i];
    }
    return out;
}

}  // namespace

// The texts of one created dialog that do not fit, as "id "text": need/have".
std::vector<std::string> Misfits(HWND dialog) {
    std::vector<std::string> found;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char raw[1024] = "";
        GetWindowTextA(child, raw, sizeof raw);
        if (!raw[0]) continue;
        const std::string cls = ClassOf(child);
        const LONG style = GetWindowLongA(child, GWL_STYLE);
        RECT client;
        GetClientRect(child, &client);
        const int width = client.right, height = client.bottom;
        HDC dc = GetDC(child);
        HFONT font = HFONT(SendMessageA(child, WM_GETFONT, 0, 0));
        HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
        TEXTMETRICA metrics = {};
        GetTextMetricsA(dc, &metrics);
        int need = 0, have = 0;
        bool measured = true;
        if (_stricmp(cls.c_str(), "Static") == 0) {
            const LONG type = style & SS_TYPEMASK;
            if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_LEFTNOWORDWRAP &&
                type != SS_SIMPLE) {
                measured = false;
            } else {
                const std::string text = Shown(raw, !(style & SS_NOPREFIX));
                SIZE size = {};
                GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &size);
                if (height >= 2 * metrics.tmHeight && type != SS_LEFTNOWORDWRAP && type != SS_SIMPLE) {
                    // A text that may wrap: all its lines within the height.
                    RECT r = {0, 0, width, 0};
                    DrawTextA(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
                    need = r.bottom;
                    have = height;
                    if (r.right > width) need = height + 1;
                } else {
                    need = size.cx;
                    have = width;
                }
            }
        } else if (_stricmp(cls.c_str(), "Button") == 0) {
            const LONG type = style & BS_TYPEMASK;
            const std::string text = Shown(raw, true);
            SIZE size = {};
            GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &size);
            have = width;
            switch (type) {
            case BS_CHECKBOX: case BS_AUTOCHECKBOX: case BS_3STATE: case BS_AUTO3STATE:
            case BS_RADIOBUTTON: case BS_AUTORADIOBUTTON:
                need = GetSystemMetrics(SM_CXMENUCHECK) + kGlyphGap + size.cx + kSpare;
                break;
            case BS_GROUPBOX:
                need = size.cx + 2 * metrics.tmAveCharWidth + kSpare;
                break;
            case BS_PUSHBUTTON: case BS_DEFPUSHBUTTON:
                need = (style & (BS_BITMAP | BS_ICON)) ? 0 : size.cx + 2 * GetSystemMetrics(SM_CXEDGE) + kSpare;
                break;
            default:
                measured = false;
            }
        } else {
            measured = false;
        }
        SelectObject(dc, old);
        ReleaseDC(child, dc);
        if (measured && need > have)
            found.push_back(std::to_string(GetDlgCtrlID(child)) + " \"" + raw + "\": needs " + std::to_string(need) +
                            " px, has " + std::to_string(have));
    }
    return found;
}

}  // namespace vgtest
