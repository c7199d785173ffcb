// VGServer entry point: one process per plant, named by the command line.
#include <windows.h>

#include "server/win32/server_core.h"
#include "server/win32/server_state.h"

namespace vg {
extern HACCEL serverAccelerators;

int RunMessageLoop() {
    MSG msg;
    for (;;) {
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) return int(msg.wParam);
        if (got < 0) return 0;
        // Esc and F1 of the plant dialog, for keys that go to it; those of
        // the welcome box beside it stay the box's own.
        HWND dialog = server.plantDialog;
        if (dialog && serverAccelerators && (msg.hwnd == dialog || IsChild(dialog, msg.hwnd)) &&
            TranslateAcceleratorA(dialog, serverAccelerators, &msg))
            continue;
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
