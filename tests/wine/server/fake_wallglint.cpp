// Stand-in for Wallglint.dll in the server tests. It maps the real shared
// section (the test has filled in hookMessage and desktopWindow), lists
// registered servers there as the library does, and records every call in
// a log the test reads. It never paints: the test sends the hook codes.
#define WALLGLINT_BUILDING
#include "common/wallglint_win32.h"

#include <cstring>

#include "tests/wine/server/fake_hook_log.h"

// Loading the library runs Attach from DllMain, which maps the shared section and the call log;
// the exported functions then work on those two mappings alone. Register appends a window to the
// server list and Unregister takes it out again. All four functions raise their counter with an
// interlocked increment, so that the test process can poll it.
vg::WallglintShared* Wallglint_SharedMem = nullptr;

namespace {

vg::FakeHookLog* hookLog = nullptr;
// Takes the records when the log cannot be mapped, so that the exported functions can use hookLog
// without a null check.
vg::FakeHookLog localLog = {};

template <typename T>
T* MapByName(const char* name, DWORD size, bool* created) {
    HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name);
    if (!m) return nullptr;
    *created = GetLastError() != ERROR_ALREADY_EXISTS;
    return static_cast<T*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, size));
}

void Attach() {
    bool created = false;
    Wallglint_SharedMem =
        MapByName<vg::WallglintShared>(vg::kFakeSharedName, vg::kWallglintSharedSize, &created);
    // A section that exists already keeps the hookMessage of whoever made it.
    if (Wallglint_SharedMem && created)
        Wallglint_SharedMem->hookMessage = RegisterWindowMessageA(vg::kWallglintHookMessageName);
    hookLog = MapByName<vg::FakeHookLog>(vg::kFakeHookLogName, sizeof(vg::FakeHookLog), &created);
    if (!hookLog) hookLog = &localLog;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) Attach();
    return TRUE;
}

BOOLEAN __cdecl Wallglint_Register(HWND server, const char* plantPath) {
    // Counted before the checks, so that a refused registration shows as well.
    InterlockedIncrement(&hookLog->registerCalls);
    if (hookLog->refuseRegister) return FALSE;
    vg::WallglintShared* s = Wallglint_SharedMem;
    if (!s || s->serverCount < 0 || s->serverCount >= int32_t(vg::kMaxServers)) return FALSE;
    s->servers[s->serverCount++] = uint32_t(uintptr_t(server));
    hookLog->registeredWindow = uint32_t(uintptr_t(server));
    std::strncpy(hookLog->registeredPath, plantPath, sizeof hookLog->registeredPath - 1);
    return TRUE;
}

// A null area is counted but leaves the last rectangle as it was.
void __cdecl Wallglint_Update(const RECT* area) {
    if (area) {
        hookLog->lastUpdate[0] = area->left;
        hookLog->lastUpdate[1] = area->top;
        hookLog->lastUpdate[2] = area->right;
        hookLog->lastUpdate[3] = area->bottom;
    }
    InterlockedIncrement(&hookLog->updateCalls);
}

void __cdecl Wallglint_Rehook(const RECT*) { InterlockedIncrement(&hookLog->rehookCalls); }

void __cdecl Wallglint_Unregister(HWND server) {
    InterlockedIncrement(&hookLog->unregisterCalls);
    vg::WallglintShared* s = Wallglint_SharedMem;
    if (!s) return;
    for (int32_t i = 0; i < s->serverCount; i++) {
        if (s->servers[i] == uint32_t(uintptr_t(server))) {
            // The last entry fills the gap, so the order is not kept: taking A out of A, B, C
            // leaves C, B.
            s->servers[i] = s->servers[--s->serverCount];
            s->servers[s->serverCount] = 0;
            return;
        }
    }
}
