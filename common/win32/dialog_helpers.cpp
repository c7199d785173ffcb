// ApplyBoldFont and OpenHelp.
#include "common/win32/dialog_helpers.h"

#include <shellapi.h>

#include <cstdio>
#include <cstring>

#include "common/config_store.h"

namespace vg {

namespace {

struct BoldFontWalk {
    HFONT font;
    int defaultId;
};

BOOL CALLBACK ApplyBoldFontToChild(HWND child, LPARAM lParam) {
    const BoldFontWalk* walk = reinterpret_cast<const BoldFontWalk*>(lParam);
    char className[16] = {};
    if (GetClassNameA(child, className, sizeof className) == 0) return TRUE;
    if (std::strcmp(className, "Button") != 0) return TRUE;
    const LONG style = GetWindowLongA(child, GWL_STYLE);
    const int id = GetDlgCtrlID(child);
    if ((style & 7) == BS_GROUPBOX || id == walk->defaultId)
        SendMessageA(child, WM_SETFONT, WPARAM(walk->font), FALSE);
    return TRUE;
}

}  // namespace

void ApplyBoldFont(HWND dialog, HFONT font) {
    if (!dialog || !font) return;
    BoldFontWalk walk = {font, int(LOWORD(SendMessageA(dialog, DM_GETDEFID, 0, 0)))};
    EnumChildWindows(dialog, ApplyBoldFontToChild, LPARAM(&walk));
}

bool OpenHelp(const char* anchor, HelpPath form) {
    char file[MAX_PATH + 32];
    if (std::snprintf(file, sizeof file, "%s\\Verdigrove.htm", installDir) >= int(sizeof file))
        return false;

    char browser[MAX_PATH] = {};
    const INT_PTR found = INT_PTR(FindExecutableA(file, nullptr, browser));
    if (found <= 32 || browser[0] == 0) return false;

    char parameter[MAX_PATH + 160];
    const bool fragment = anchor && anchor[0] &&
                          (std::strstr(browser, "iexplore.exe") || std::strstr(browser, "opera.exe"));
    if (fragment) {
        std::snprintf(parameter, sizeof parameter, "\"%s#%s\"", file, anchor);
    } else if (form == HelpPath::Short) {
        // 0: no short form; sizeof or more: it did not fit and nothing was written.
        // Without 8.3 names the "short" form keeps its blanks: quoted then.
        const DWORD length = GetShortPathNameA(file, parameter, sizeof parameter);
        if (length == 0 || length >= sizeof parameter || std::strchr(parameter, ' '))
            std::snprintf(parameter, sizeof parameter, "\"%s\"", file);
    } else {
        std::snprintf(parameter, sizeof parameter, "\"%s\"", file);
    }
    const INT_PTR started =
        INT_PTR(ShellExecuteA(nullptr, nullptr, browser, parameter, nullptr, SW_SHOWNORMAL));
    return started > 32;
}

}  // namespace vg
