// Wallglint.dll: the exports the servers call. Registration keeps the
// gap-free list in the shared section and makes sure the desktop surface
// runs; updates are posted to the surface, which paints on its own thread.
#include "common/wallglint_win32.h"

#include "wallglint/surface_start.h"
#include "wallglint/surface_state.h"

vg::WallglintShared* Wallglint_SharedMem = nullptr;

namespace {

vg::Sections sections;
HMODULE libraryModule = nullptr;
// The window this process registered: one server window per process.
volatile uint32_t registeredWindow = 0;

bool Ready() { return sections.shared && sections.priv && sections.listMutex; }

LPARAM PackPoint(LONG x, LONG y) {
    auto clamp16 = [](LONG v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : v; };
    return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(clamp16(x)), static_cast<WORD>(clamp16(y))));
}

void PostArea(const RECT& area) {
    HWND surface = vg::ToWindow(sections.shared->desktopWindow);
    if (surface && IsWindow(surface))
        PostMessageA(surface, vg::kSurfaceUpdateArea, static_cast<WPARAM>(PackPoint(area.left, area.top)),
                     PackPoint(area.right, area.bottom));
}

// The caller's plant lies inside every area it updates; remember the last.
void NoteArea(const RECT& area) {
    uint32_t window = registeredWindow;
    if (!window || area.right <= area.left || area.bottom <= area.top)
        return;
    vg::ListLock lock(sections);
    if (lock.locked())
        vg::SetKnownRect(sections, window, area);
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        libraryModule = instance;
        DisableThreadLibraryCalls(instance);
        if (vg::OpenSections(&sections)) {
            Wallglint_SharedMem = sections.shared;
            sections.shared->hookMessage = RegisterWindowMessageA(vg::kHookMessageName);
        }
    } else if (reason == DLL_PROCESS_DETACH && !reserved) {
        Wallglint_SharedMem = nullptr;
        vg::CloseSections(&sections);
    }
    return TRUE;
}

BOOLEAN __cdecl Wallglint_Register(HWND server, const char* /*plantPath*/) {
    if (!Ready() || !server || !IsWindow(server))
        return FALSE;
    uint32_t window = vg::FromWindow(server);
    // Two rounds: the surface may have ended between our check and our entry.
    for (int round = 0; round < 2; round++) {
        if (!vg::EnsureSurface(sections, libraryModule))
            return FALSE;
        vg::ListLock lock(sections);
        if (!lock.locked())
            return FALSE;
        if (!vg::SurfaceWindowAlive(sections))
            continue;
        bool added = vg::AddServer(sections, window);
        if (!added && vg::RemoveDeadServers(sections) > 0)
            added = vg::AddServer(sections, window);
        if (!added)
            return FALSE;
        registeredWindow = window;
        return TRUE;
    }
    return FALSE;
}

void __cdecl Wallglint_Update(const RECT* area) {
    if (!Ready() || !area)
        return;
    NoteArea(*area);
    PostArea(*area);
}

void __cdecl Wallglint_Rehook(const RECT* plantRect) {
    if (!Ready())
        return;
    if (!vg::EnsureSurface(sections, libraryModule))
        return;
    uint32_t window = registeredWindow;
    if (window && IsWindow(vg::ToWindow(window))) {
        vg::ListLock lock(sections);
        if (lock.locked()) {
            if (!vg::AddServer(sections, window) && vg::RemoveDeadServers(sections) > 0)
                vg::AddServer(sections, window);
            if (plantRect)
                vg::SetKnownRect(sections, window, *plantRect);
        }
    }
    if (plantRect)
        PostArea(*plantRect);
}

void __cdecl Wallglint_Unregister(HWND server) {
    if (!Ready() || !server)
        return;
    uint32_t window = vg::FromWindow(server);
    {
        vg::ListLock lock(sections);
        if (lock.locked())
            vg::RemoveServer(sections, window);
    }
    if (registeredWindow == window)
        registeredWindow = 0;
    HWND surface = vg::ToWindow(sections.shared->desktopWindow);
    if (surface && IsWindow(surface))
        PostMessageA(surface, vg::kSurfaceCheckEmpty, 0, 0);
}

extern "C" __declspec(dllexport) BOOLEAN __cdecl Wallglint_DrawingPaused() {
    return Ready() && sections.priv->drawingPaused != 0;
}

extern "C" __declspec(dllexport) BOOLEAN __cdecl Wallglint_StartSurface() {
    return Ready() && vg::EnsureSurface(sections, libraryModule);
}
