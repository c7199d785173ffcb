// Conversions between Windows-1252, the system's ANSI code page, UTF-8
// and UTF-16 for the programs' stored names and the plant files' texts.
#include "common/win32/code_pages.h"

#include <cstring>
#include <vector>

namespace vg {

namespace {

// Stops at size, so a fixed field filled to its last byte needs no terminator; with size_t(-1)
// only the zero ends the text.
size_t BoundedLength(const char* text, size_t size) {
    size_t n = 0;
    while (n < size && text[n]) n++;
    return n;
}

bool AllAscii(const char* text, size_t length) {
    for (size_t i = 0; i < length; i++)
        if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
    return true;
}

// UTF-16 from length bytes of the code page; empty when flags refuse them.
std::wstring ToWide(UINT codePage, DWORD flags, const char* text, size_t length) {
    // MultiByteToWideChar fails for a count of 0, so empty text is answered here. The first call
    // below only measures, the second fills.
    if (length == 0) return std::wstring();
    const int n = MultiByteToWideChar(codePage, flags, text, int(length), nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring wide(size_t(n), L'\0');
    MultiByteToWideChar(codePage, flags, text, int(length), &wide[0], n);
    return wide;
}

// The code page's bytes of a UTF-16 text; false when a character has none
// (only asked for code pages other than UTF-8).
bool FromWide(UINT codePage, const std::wstring& wide, std::string& out, bool exact) {
    out.clear();
    if (wide.empty()) return true;
    BOOL lost = FALSE;
    const bool utf8 = codePage == CP_UTF8;
    // Without this flag a character the code page lacks could turn into a lookalike and pass as
    // converted. For UTF-8 the call fails unless the lost-character pointer is null, so it is
    // passed only for other code pages.
    const DWORD flags = exact && !utf8 ? WC_NO_BEST_FIT_CHARS : 0;
    BOOL* lostFlag = exact && !utf8 ? &lost : nullptr;
    const int n = WideCharToMultiByte(codePage, flags, wide.c_str(), int(wide.size()), nullptr, 0, nullptr, lostFlag);
    if (n <= 0) return false;
    out.resize(size_t(n));
    WideCharToMultiByte(codePage, flags, wide.c_str(), int(wide.size()), &out[0], n, nullptr, lostFlag);
    // Without exact, lost stays FALSE and missing characters become the default character.
    return !lost;
}

bool CopyOut(const std::string& text, char* out, size_t outSize) {
    if (outSize == 0) return false;
    // Text as long as outSize leaves no room for the terminator, and an inner zero would silently
    // shorten the name for its readers.
    if (text.size() >= outSize || text.find('\0') != std::string::npos) {
        out[0] = 0;
        return false;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

bool ValidUtf8(const char* text, size_t length) {
    return length == 0 || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, int(length), nullptr, 0) > 0;
}

}  // namespace

bool ProcessCodePageIsUtf8() { return GetACP() == CP_UTF8; }

UINT SystemAnsiCodePage() {
    static UINT codePage = 0;
    // Looked up once and kept: 0 means not yet known, and the value stored below is never 0.
    if (codePage) return codePage;
    UINT found = 0;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage", 0, KEY_QUERY_VALUE,
                      &key) == ERROR_SUCCESS) {
        wchar_t value[16] = {};
        // One wchar_t is held back because registry strings may lack their terminator; the zeroed
        // array then still ends the text for wcstoul.
        DWORD size = sizeof value - sizeof(wchar_t), type = 0;
        if (RegQueryValueExW(key, L"ACP", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
            type == REG_SZ)
            found = UINT(wcstoul(value, nullptr, 10));
        RegCloseKey(key);
    }
    if (!found) {
        // LOCALE_RETURN_NUMBER writes a DWORD instead of text, yet the size is counted in wchar_t:
        // 4 / 2 = 2.
        DWORD number = 0;
        if (GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                           reinterpret_cast<LPWSTR>(&number), sizeof number / sizeof(wchar_t)))
            found = UINT(number);
    }
    // UTF-8 is refused as an answer because the callers need a code page distinct from it to tell
    // the two kinds of stored bytes apart.
    if (!found || found == CP_UTF8 || !IsValidCodePage(found)) found = 1252;
    codePage = found;
    return codePage;
}

bool StoredToProcess(const char* stored, size_t storedSize, char* out, size_t outSize) {
    const size_t length = BoundedLength(stored, storedSize);
    // Valid UTF-8 is tried first because other encodings seldom pass the check. A lone byte E9
    // fails it and, with 1252 as the system's code page, becomes C3 A9.
    if (!ProcessCodePageIsUtf8() || AllAscii(stored, length) || ValidUtf8(stored, length))
        return CopyOut(std::string(stored, length), out, outSize);
    std::string utf8;
    if (!FromWide(CP_UTF8, ToWide(SystemAnsiCodePage(), 0, stored, length), utf8, false)) {
        if (outSize) out[0] = 0;
        return false;
    }
    return CopyOut(utf8, out, outSize);
}

bool ProcessToStored(const char* text, char* out, size_t outSize) {
    const size_t length = std::strlen(text);
    if (!ProcessCodePageIsUtf8() || AllAscii(text, length)) return CopyOut(std::string(text, length), out, outSize);
    // With 1252, C3 A9 (one letter) converts to E9, which is not valid UTF-8, so E9 is stored. A
    // name whose 1252 bytes are themselves C3 A9 stays in UTF-8.
    std::string ansi;
    const std::wstring wide = ToWide(CP_UTF8, 0, text, length);
    // Bytes of the ANSI code page that are valid UTF-8 too would come back
    // as other letters: such a name is stored as UTF-8.
    if (FromWide(SystemAnsiCodePage(), wide, ansi, true) && !ValidUtf8(ansi.data(), ansi.size()))
        return CopyOut(ansi, out, outSize);
    return CopyOut(std::string(text, length), out, outSize);
}

bool SameName(const char* a, const char* b) {
    const std::wstring wa = ToWide(CP_ACP, 0, a, std::strlen(a)), wb = ToWide(CP_ACP, 0, b, std::strlen(b));
    // The invariant locale keeps the answer independent of the user's language settings. A failed
    // comparison returns 0, which counts as different names.
    return CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, wa.c_str(), int(wa.size()), wb.c_str(),
                          int(wb.size())) == CSTR_EQUAL;
}

std::wstring WideFrom1252(const char* text, size_t size) {
    return ToWide(1252, 0, text, BoundedLength(text, size));
}

std::string ProcessFrom1252(const char* text, size_t size) {
    std::string out;
    // Not exact, so a character the process code page lacks is replaced rather than making the
    // whole text fail.
    FromWide(CP_ACP, WideFrom1252(text, size), out, false);
    return out;
}

void SetWindowText1252(HWND window, const char* text, size_t size) {
    SetWindowTextW(window, WideFrom1252(text, size).c_str());
}

void SetDlgItemText1252(HWND dialog, int id, const char* text, size_t size) {
    SetDlgItemTextW(dialog, id, WideFrom1252(text, size).c_str());
}

}  // namespace vg
