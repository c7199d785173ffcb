// VGServer entry point: one process per plant, named by the command line.
#include <windows.h>

#include "plantdialog/plant_dialog.h"
#include "server/win32/server_core.h"
#include "server/win32/server_state.h"

namespace vg {
extern HACCEL serverAccelerators;

namespace {

// The dialog box (plant dialog or welcome box) a message goes to, if any.
HWND DialogOf(HWND window) {
    if (!window) return nullptr;
    HWND root = GetAncestor(window, GA_ROOT);
    if (!root) return nullptr;
    char name[16] = {};
    if (!GetClassNameA(root, name, sizeof name) || lstrcmpA(name, "#32770") != 0) return nullptr;
    DWORD process = 0;
    GetWindowThreadProcessId(root, &process);
    return process == GetCurrentProcessId() ? root : nullptr;
}

}  // namespace

int RunMessageLoop() {
    MSG msg;
    for (;;) {
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) return int(msg.wParam);
        if (got < 0) return 0;
        if (!AcceptPostedMessage(msg)) continue;
        // Esc and F1 of the plant dialog, for keys that go to it; those of
        // the welcome box beside it stay the box's own.
        HWND dialog = server.plantDialog;
        if (dialog && serverAccelerators && (msg.hwnd == dialog || IsChild(dialog, msg.hwnd)) &&
            TranslateAcceleratorA(dialog, serverAccelerators, &msg))
            continue;
        // Then the keyboard of a dialog box: Tab, arrows, Enter, Esc, and
        // Ctrl+Tab between the plant dialog's pages.
        if (dialog && (msg.hwnd == dialog || IsChild(dialog, msg.hwnd)) && PlantDialogKey(msg))
            continue;
        if (HWND box = DialogOf(msg.hwnd))
            if (IsDialogMessageA(box, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}
}  // namespace vg

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    int exitCode = 0;
    if (!vg::StartServer(instance, vg::CommandLineTail(GetCommandLineA()), &exitCode))
        return exitCode;
    int code = vg::RunMessageLoop();
    vg::ShutDown(false);
    return code;
}
