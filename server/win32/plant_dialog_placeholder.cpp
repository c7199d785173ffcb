// Stand-in for the plant dialog until the real one is built: a modeless
// dialog with the plant's name and an OK button. It counts the refresh
// messages of the worker in its text, closes on OK or Cancel and reports
// its closing as the real dialog does (code 34).
#include <cstdio>
#include <cstring>
#include <vector>

#include "server/win32/server_core.h"
#include "server/win32/server_state.h"

namespace vg {

namespace {

constexpr int kRefreshTextId = 100;

void AppendWord(std::vector<WORD>& t, WORD w) { t.push_back(w); }
void AppendText(std::vector<WORD>& t, const wchar_t* s) {
    do t.push_back(WORD(*s)); while (*s++);
}
void AlignDword(std::vector<WORD>& t) {
    if (t.size() % 2) t.push_back(0);
}
void AppendItem(std::vector<WORD>& t, DWORD style, short x, short y, short cx, short cy, WORD id,
                WORD classAtom, const wchar_t* text) {
    AlignDword(t);
    DLGITEMTEMPLATE item = {style | WS_CHILD | WS_VISIBLE, 0, x, y, cx, cy, id};
    const WORD* w = reinterpret_cast<const WORD*>(&item);
    t.insert(t.end(), w, w + sizeof item / 2);
    AppendWord(t, 0xFFFF);
    AppendWord(t, classAtom);
    AppendText(t, text);
    AppendWord(t, 0);  // no creation data
}

std::vector<WORD> DialogTemplate() {
    std::vector<WORD> t;
    DLGTEMPLATE head = {WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME, 0, 2,
                        20, 20, 160, 60};
    const WORD* w = reinterpret_cast<const WORD*>(&head);
    t.insert(t.end(), w, w + sizeof head / 2);
    AppendWord(t, 0);  // no menu
    AppendWord(t, 0);  // standard class
    AppendText(t, L"Verdigrove");
    AppendItem(t, SS_LEFT, 8, 8, 144, 12, kRefreshTextId, 0x0082, L"Refreshes: 0");
    AppendItem(t, BS_DEFPUSHBUTTON | WS_TABSTOP, 55, 36, 50, 14, IDOK, 0x0080, L"OK");
    return t;
}

INT_PTR CALLBACK PlaceholderProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: {
        char name[PlantHeader::plantNameSize + 1] = {};
        if (server.plant.header.size() >= PlantHeader::kFixedSize) {
            PlantLock lock;
            std::memcpy(name, HeaderBytes(server.plant) + PlantHeader::plantName,
                        PlantHeader::plantNameSize);
        }
        SetWindowTextA(dialog, name);
        SetWindowLongPtrA(dialog, DWLP_USER, 0);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            DestroyWindow(dialog);
            NoteDialogClosed();
            return TRUE;
        }
        return FALSE;
    case kRefreshMessage: {
        LONG_PTR count = GetWindowLongPtrA(dialog, DWLP_USER) + 1;
        SetWindowLongPtrA(dialog, DWLP_USER, count);
        char text[32];
        std::snprintf(text, sizeof text, "Refreshes: %ld", long(count));
        SetDlgItemTextA(dialog, kRefreshTextId, text);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

}  // namespace

HWND OpenPlantDialog(HWND owner) {
    std::vector<WORD> t = DialogTemplate();
    return CreateDialogIndirectParamA(server.instance, reinterpret_cast<LPCDLGTEMPLATE>(t.data()),
                                      owner, PlaceholderProc, 0);
}

}  // namespace vg
