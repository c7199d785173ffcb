// WallglintSurface.exe: started by Wallglint_Register when no surface runs;
// owns desktopWindow and ends when the last server has left.
#include "wallglint/surface.h"

namespace vg {
Surface surface;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    using namespace vg;
    surface.instance = instance;
    surface.startTick = GetTickCount();
    if (!OpenSections(&surface.sections))
        return 1;
    surface.hookMessage = RegisterWindowMessageA(kHookMessageName);
    surface.sections.shared->hookMessage = surface.hookMessage;
    surface.taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
    if (!CreateSurfaceWindow())
        return 1;
    // Servers that outlived an earlier surface name their areas again.
    PostRefreshToAll();

    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (!msg.hwnd && msg.message == kSurfaceRecreate) {
            RecreateSurfaceWindow();
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    CloseSections(&surface.sections);
    return 0;
}
