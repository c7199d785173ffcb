// vg_stop_servers: ends every plant server listed in the hook library's
// shared section the way the control panel does (WM_CLOSE), and waits up
// to 20 seconds for them to save and exit. Used by the main job at Ctrl-C.
#include <windows.h>

#include <cstdio>

#include "common/wallglint_shared.h"

int main() {
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, vg::kWallglintSharedName);
    if (!mapping) return 0;  // no hook library, no servers
    auto* shared = static_cast<const vg::WallglintShared*>(
        MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, vg::kWallglintSharedSize));
    if (!shared) return 1;

    HANDLE processes[vg::kMaxServers];
    DWORD count = 0;
    int32_t listed = shared->serverCount;
    for (int32_t i = 0; i < listed && i < int32_t(vg::kMaxServers); i++) {
        HWND window = HWND(uintptr_t(shared->servers[i]));
        DWORD pid = 0;
        if (!GetWindowThreadProcessId(window, &pid)) continue;
        if (HANDLE p = OpenProcess(SYNCHRONIZE, FALSE, pid)) processes[count++] = p;
        PostMessageA(window, WM_CLOSE, 0, 0);
    }
    DWORD result = count ? WaitForMultipleObjects(count, processes, TRUE, 20000) : WAIT_OBJECT_0;
    std::printf("vg_stop_servers: %lu server(s) %s\n", count,
                result == WAIT_TIMEOUT ? "did not all end" : "ended");
    for (DWORD i = 0; i < count; i++) CloseHandle(processes[i]);
    UnmapViewOfFile(shared);
    CloseHandle(mapping);
    return result == WAIT_TIMEOUT ? 1 : 0;
}
