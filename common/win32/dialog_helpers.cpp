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

std::string FileUrl(const char* path, const char* anchor) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string url = "file:///";
    for (const char* p = path; *p; p++) {
        const unsigned char c = static_cast<unsigned char>(*p == '\\' ? '/' : *p);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            std::strchr("-._~/:", c)) {
            url += char(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    if (anchor && anchor[0]) url += std::string("#") + anchor;
    return url;
}

namespace {

// The browser associated with ".htm", given the path.
bool OpenInAssociatedBrowser(const char* file, const char* anchor, HelpPath form) {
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

bool ShellOpens(const char* target) {
    return INT_PTR(ShellExecuteA(nullptr, "open", target, nullptr, nullptr, SW_SHOWNORMAL)) > 32;
}

// The web browser, as the program registered for "http" URLs, started with
// `url` in place of its "%1" (or after its command line when it has none).
bool WebBrowserOpens(const std::string& url) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return false;
    char stored[1024] = {};
    DWORD type = 0, size = sizeof stored - 1;
    const LONG read = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(stored), &size);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ) || !stored[0]) return false;
    char expanded[1024] = {};
    const DWORD length = ExpandEnvironmentStringsA(stored, expanded, sizeof expanded);
    std::string command = length > 0 && length <= sizeof expanded ? expanded : stored;
    const size_t at = command.find("%1");
    if (at != std::string::npos) command.replace(at, 2, url);
    else command += " \"" + url + "\"";

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process = {};
    std::string line = command;  // CreateProcess may write into it
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

}  // namespace

bool OpenHelp(const char* anchor, HelpPath form, HWND owner) {
    char file[MAX_PATH + 32];
    if (std::snprintf(file, sizeof file, "%s\\Verdigrove.htm", installDir) >= int(sizeof file))
        return false;
    if (OpenInAssociatedBrowser(file, anchor, form)) return true;
    // Newer Windows often has no program FindExecutable can name (a browser
    // registered by protocol only), and Wine's prefixes have none for ".htm":
    // the shell opens the file, or else the web browser its file: URL, which
    // keeps the anchor (Wine's browser is winebrowser, the host's browser).
    if (ShellOpens(file)) return true;
    if (WebBrowserOpens(FileUrl(file, anchor))) return true;

    char text[MAX_PATH + 160];
    std::snprintf(text, sizeof text,
                  "The user guide could not be opened: no web browser is set up to open it.\n\n"
                  "The guide is the file %s",
                  file);
    MessageBoxA(owner, text, "Verdigrove", MB_OK | MB_ICONINFORMATION);
    return false;
}

}  // namespace vg
