// The Windows desktop shell. With a shell, the surface is a colour-keyed
// layered window owned by the shell's desktop window: it stays just above
// the desktop and below ordinary windows, its background is see-through and
// lets clicks through to the icons, and only plant pixels catch the mouse.
// Wine has no "Progman"; the surface is then a plain bottom-most window.
#include "wallglint/surface.h"

namespace vg {

HWND FindShellDesktop() {
    HWND progman = FindWindowA("Progman", nullptr);
    if (!progman)
        return nullptr;
    // The desktop icons live in Progman, or in a "WorkerW" once something
    // (a wallpaper slideshow, message 0x052C) has split the desktop.
    if (FindWindowExA(progman, nullptr, "SHELLDLL_DefView", nullptr))
        return progman;
    for (HWND w = nullptr; (w = FindWindowExA(nullptr, w, "WorkerW", nullptr)) != nullptr;)
        if (FindWindowExA(w, nullptr, "SHELLDLL_DefView", nullptr))
            return w;
    return progman;
}

void MakeSeeThrough(HWND window) {
    SetWindowLongA(window, GWL_EXSTYLE, GetWindowLongA(window, GWL_EXSTYLE) | WS_EX_LAYERED);
    SetLayeredWindowAttributes(window, kKeyColour, 0, LWA_COLORKEY);
}

}  // namespace vg
