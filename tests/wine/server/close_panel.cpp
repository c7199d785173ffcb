// vg_close_panel: closes the control panel's window the way a user does,
// with Cancel; the control panel runs on, hidden, with its plants. Given
// the data folder; waits up to 10 s for the window to show first. Exits
// with 0 once the window is hidden, 1 when no control panel runs there or
// its window stays. Used by the headless main job after its first
// screenshot, so that the next ones show the plants.
//
//   vg_close_panel DATA-FOLDER
#include <windows.h>

#include <cstdio>

#include "tests/wine/server/running_panel.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: vg_close_panel DATA-FOLDER\n", stderr);
        return 2;
    }
    HWND dialog = vgtools::RunningControlPanel(argv[1]);
    if (!dialog) {
        std::fprintf(stderr, "vg_close_panel: no control panel runs for %s\n", argv[1]);
        return 1;
    }
    // The start that opens the window may still be on its way.
    for (int i = 0; i < 100 && !IsWindowVisible(dialog); i++) Sleep(100);
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    for (int i = 0; i < 100 && IsWindowVisible(dialog); i++) Sleep(100);
    if (IsWindowVisible(dialog)) {
        std::fputs("vg_close_panel: the control panel's window did not close\n", stderr);
        return 1;
    }
    std::puts("vg_close_panel: the control panel's window is closed; it runs on");
    return 0;
}
