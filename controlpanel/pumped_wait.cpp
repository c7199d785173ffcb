// Waits of the control panel's one thread: while it waits for servers to
// end, its windows go on answering (a second start identifies it, a hidden
// dialog repaints nothing but answers), and a quit met on the way is kept.
#include "controlpanel/panel.h"

namespace vg {

bool WaitPumping(const std::function<bool()>& done, DWORD ms) {
    const DWORD start = GetTickCount();
    bool quitSeen = false;
    WPARAM quitCode = 0;
    bool finished = done();
    while (!finished) {
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= ms) break;
        const DWORD slice = ms - elapsed < 50 ? ms - elapsed : 50;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, slice, QS_ALLINPUT);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                quitSeen = true;
                quitCode = message.wParam;
                panel.quitting = true;
                continue;
            }
            if (panel.mainDialog && IsDialogMessageA(panel.mainDialog, &message)) continue;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        finished = done();
    }
    // The main loop ends on it as if nothing had come between.
    if (quitSeen) PostQuitMessage(int(quitCode));
    return finished;
}

}  // namespace vg
