// vg_stop_servers: ends Verdigrove the way a user does. Given the data
// folder, it first asks a running control panel (its dialog's handle is in
// "(DFC)Running.dcf") to quit, which closes every plant; then it ends every
// plant server still listed in the hook library's shared section with
// WM_CLOSE, as the control panel does, and any other plant server window
// (one that has not registered yet), and waits up to 20 seconds for them
// to save and exit. Used by the main job when it ends.
//
//   vg_stop_servers [DATA-FOLDER]
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "common/wallglint_shared.h"
#include "tests/wine/server/running_panel.h"

namespace {

constexpr WPARAM kQuitCommand = 7;

bool QuitControlPanel(const char* dataFolder) {
    HWND dialog = vgtools::RunningControlPanel(dataFolder);
    if (!dialog) return false;
    DWORD pid = 0;
    GetWindowThreadProcessId(dialog, &pid);
    HANDLE process = pid ? OpenProcess(SYNCHRONIZE, FALSE, pid) : nullptr;
    PostMessageA(dialog, WM_COMMAND, kQuitCommand, 0);
    DWORD result = process ? WaitForSingleObject(process, 40000) : WAIT_FAILED;
    if (process) CloseHandle(process);
    std::printf("vg_stop_servers: the control panel %s\n",
                result == WAIT_OBJECT_0 ? "quit" : "did not quit in time");
    return result == WAIT_OBJECT_0;
}

struct Servers {
    HANDLE processes[MAXIMUM_WAIT_OBJECTS];
    DWORD pids[MAXIMUM_WAIT_OBJECTS];
    DWORD count = 0;
};

void CloseServer(Servers& servers, HWND window) {
    DWORD pid = 0;
    if (!GetWindowThreadProcessId(window, &pid)) return;
    for (DWORD i = 0; i < servers.count; i++)
        if (servers.pids[i] == pid) return;
    if (servers.count == MAXIMUM_WAIT_OBJECTS) return;
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!process) return;
    servers.processes[servers.count] = process;
    servers.pids[servers.count++] = pid;
    PostMessageA(window, WM_CLOSE, 0, 0);
}

int CloseServers() {
    Servers servers;
    // The listed servers first, in their order.
    if (HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, vg::kWallglintSharedName)) {
        if (auto* shared = static_cast<const vg::WallglintShared*>(
                MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, vg::kWallglintSharedSize))) {
            int32_t listed = shared->serverCount;
            for (int32_t i = 0; i < listed && i < int32_t(vg::kMaxServers); i++)
                CloseServer(servers, HWND(uintptr_t(shared->servers[i])));
            UnmapViewOfFile(shared);
        }
        CloseHandle(mapping);
    }
    // Then every other plant server window.
    HWND window = nullptr;
    while ((window = FindWindowExA(nullptr, window, "VerdigroveMainWnd", nullptr)))
        CloseServer(servers, window);

    DWORD result = servers.count
                       ? WaitForMultipleObjects(servers.count, servers.processes, TRUE, 20000)
                       : WAIT_OBJECT_0;
    std::printf("vg_stop_servers: %lu server(s) %s\n", servers.count,
                result == WAIT_TIMEOUT ? "did not all end" : "ended");
    for (DWORD i = 0; i < servers.count; i++) CloseHandle(servers.processes[i]);
    return result == WAIT_TIMEOUT ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fputs("usage: vg_stop_servers [DATA-FOLDER]\n", stderr);
        return 2;
    }
    if (argc == 2) QuitControlPanel(argv[1]);
    return CloseServers();
}
