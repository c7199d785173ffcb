// vg_empty_program [controls]: a hidden window and a message loop, nothing
// else; with "controls" it also initialises the common controls, as the
// server does. The baselines of the server's memory figure.
#include <windows.h>
#include <commctrl.h>

#include <cstring>

static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_CLOSE) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    // Loaded by name, so that the plain program does not load the library.
    if (std::strstr(commandLine, "controls")) {
        using Init = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
        HMODULE comctl = LoadLibraryA("comctl32.dll");
        FARPROC found = comctl ? GetProcAddress(comctl, "InitCommonControlsEx") : nullptr;
        auto init = reinterpret_cast<Init>(reinterpret_cast<void*>(found));
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
        if (init) init(&controls);
    }
    WNDCLASSA wc = {};
    wc.lpfnWndProc = Proc;
    wc.hInstance = instance;
    wc.lpszClassName = "VgEmptyProgram";
    RegisterClassA(&wc);
    CreateWindowExA(0, wc.lpszClassName, "empty", 0, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    return 0;
}
