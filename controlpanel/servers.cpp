// The plant servers as the control panel sees them: only through the hook
// library's shared section, whose list holds every registered server's
// main window. A server answers HookQueryPlantFile with 0 when it runs the
// plant file named in queryPath; it is stopped with WM_CLOSE.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>

#include "common/config_store.h"
#include "common/wallglint_shared.h"
#include "common/win32/stored_handle.h"
#include "controlpanel/panel.h"
#include "controlpanel/plant_list.h"

namespace vg {

namespace {

constexpr UINT kAnswerTimeoutMs = 5000;  // a hung server must not hang the panel
constexpr int kCloseChecks = 30;         // 3 seconds, every 100 ms
constexpr DWORD kCloseCheckMs = 100;
constexpr int kCloseAttempts = 10;       // then the server is left as it is

// The hook library's section, open for as long as the object lives; empty
// when the section did not exist before (then no server runs).
class SharedSection {
public:
    SharedSection() {
        mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kWallglintSharedSize,
                                     kWallglintSharedName);
        if (!mapping) return;
        if (GetLastError() != ERROR_ALREADY_EXISTS) return;
        shared = static_cast<WallglintShared*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, kWallglintSharedSize));
    }
    ~SharedSection() {
        if (shared) UnmapViewOfFile(shared);
        if (mapping) CloseHandle(mapping);
    }
    SharedSection(const SharedSection&) = delete;
    SharedSection& operator=(const SharedSection&) = delete;

    WallglintShared* shared = nullptr;

    int32_t Count() const {
        int32_t n = shared->serverCount;
        return n < 0 ? 0 : n > int32_t(kMaxServers) ? int32_t(kMaxServers) : n;
    }
    HWND Server(int32_t slot) const { return StoredWindow(shared->servers[slot]); }
    void SetQuery(const char* path) {
        std::memset(shared->queryPath, 0, kQueryPathSize);
        std::strncpy(shared->queryPath, path, kQueryPathSize - 1);
    }
    // True when the server answers that it runs the plant in queryPath.
    bool RunsQueriedPlant(HWND window) const {
        if (!IsWindow(window)) return false;
        DWORD_PTR answer = 1;
        if (!SendMessageTimeoutA(window, shared->hookMessage, HookQueryPlantFile, 0, SMTO_ABORTIFHUNG,
                                 kAnswerTimeoutMs, &answer))
            return false;
        return answer == 0;
    }

private:
    HANDLE mapping = nullptr;
};

bool WaitForWindowEnd(HWND window) {
    for (int i = 0; i < kCloseChecks && IsWindow(window); i++) Sleep(kCloseCheckMs);
    return !IsWindow(window);
}

}  // namespace

bool IsServerRunning(const char* path) {
    if (!path) return false;
    SharedSection section;
    if (!section.shared) return false;
    section.SetQuery(path);
    for (int32_t slot = 0; slot < section.Count(); slot++)
        if (section.RunsQueriedPlant(section.Server(slot))) return true;
    return false;
}

// The list stays without gaps: when a server ends, its slot takes another
// one, so the walk looks at the same slot again.
void StopServers(const char* path) {
    SharedSection section;
    if (!section.shared) return;
    if (path) section.SetQuery(path);
    HWND lastClosed = nullptr;
    int attempts = 0;
    for (int32_t slot = 0; slot < section.Count();) {
        HWND window = section.Server(slot);
        bool match = IsWindow(window) && (!path || section.RunsQueriedPlant(window));
        if (!match) {
            slot++;
            continue;
        }
        attempts = window == lastClosed ? attempts + 1 : 1;
        lastClosed = window;
        if (attempts > kCloseAttempts) {
            slot++;
            continue;
        }
        PostMessageA(window, WM_CLOSE, 0, 0);
        WaitForWindowEnd(window);
        // Ended but still listed: passed over.
        if (section.Server(slot) == window && !IsWindow(window)) slot++;
    }
}

void StartServer(const char* path) {
    char program[kPathSize];
    if (!path || std::snprintf(program, sizeof program, "%s\\%s", installDir, "VGServer.exe") >= int(sizeof program))
        return;
    // The server takes its whole command tail as the path: no quotes.
    ShellExecuteA(nullptr, "open", program, path, nullptr, SW_SHOW);
}

int FreeServerPlaces() {
    SharedSection section;
    if (!section.shared) return int(kMaxServers);
    int running = 0;
    for (int32_t slot = 0; slot < section.Count(); slot++)
        if (IsWindow(section.Server(slot))) running++;
    return int(kMaxServers) - running;
}

}  // namespace vg
