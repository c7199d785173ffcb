// What the server's message loop takes from its queue. Any program may post
// a message to our windows; the system and our own code only ever send
// messages whose lParam is a pointer, so a posted one is junk and would
// make its receiver read or run memory it names.
#include "server/win32/server_core.h"
#include "server/win32/server_state.h"

namespace vg {

namespace {

bool CarriesPointer(UINT message) {
    switch (message) {
    case WM_CREATE:
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_SETTINGCHANGE:
    case WM_DEVMODECHANGE:
    case WM_GETMINMAXINFO:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
    case WM_COPYDATA:
    case WM_NOTIFY:
    case WM_STYLECHANGING:
    case WM_STYLECHANGED:
    case WM_NCCREATE:
    case WM_NCCALCSIZE:
    case WM_GETDLGCODE:
    case WM_INITDIALOG:
    case WM_SIZING:
    case WM_MOVING:
    case WM_MDICREATE:
        return true;
    default:
        return false;
    }
}

}  // namespace

bool AcceptPostedMessage(const MSG& msg) {
    if (CarriesPointer(msg.message)) return false;
    // Ours is a help request with no HELPINFO.
    if (msg.message == WM_HELP) return msg.lParam == 0;
    // The controls' own messages take pointers too; the one private message
    // posted here is 1025 to the main window.
    if (msg.message >= WM_USER && msg.message < WM_APP)
        return msg.hwnd == server.mainWindow && msg.message == kRefreshMessage;
    return true;
}

}  // namespace vg
