// The plant servers as the control panel sees them: the hook library's
// shared section lists every registered server's main window, and a server
// answers HookQueryPlantFile with 0 when it runs the plant file named in
// queryPath. A server is stopped with WM_CLOSE; it is gone only once its
// process has ended, since it saves its plant after it has left the list.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/config_store.h"
#include "common/wallglint_shared.h"
#include "common/win32/stored_handle.h"
#include "controlpanel/panel.h"
#include "controlpanel/plant_list.h"

namespace vg {

namespace {

constexpr const char* kServerClass = "VerdigroveMainWnd";
constexpr UINT kAnswerTimeoutMs = 2000;  // a hung server must not hang the panel
constexpr DWORD kSilentMemoryMs = 10000; // a silent server is not asked again for so long
constexpr DWORD kCloseAgainMs = 3000;    // WM_CLOSE again while the window stays
constexpr DWORD kPollMs = 100;

enum class Answer { Runs, Other, Silent };

// Windows that did not answer lately: asking each again would cost the
// whole timeout once per plant of the list.
struct Silent {
    HWND window;
    DWORD since;
};
std::vector<Silent> silentWindows;

bool RecentlySilent(HWND window) {
    const DWORD now = GetTickCount();
    silentWindows.erase(std::remove_if(silentWindows.begin(), silentWindows.end(),
                                       [&](const Silent& s) { return now - s.since > kSilentMemoryMs; }),
                        silentWindows.end());
    for (const Silent& s : silentWindows)
        if (s.window == window) return true;
    return false;
}

bool IsServerWindow(HWND window) {
    char name[32] = "";
    return IsWindow(window) && GetClassNameA(window, name, sizeof name) > 0 && std::strcmp(name, kServerClass) == 0;
}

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
    bool Listed(HWND window) const {
        for (int32_t slot = 0; slot < Count(); slot++)
            if (Server(slot) == window) return true;
        return false;
    }
    void SetQuery(const char* path) {
        std::memset(shared->queryPath, 0, kQueryPathSize);
        std::strncpy(shared->queryPath, path, kQueryPathSize - 1);
    }
    // Whether the window runs the plant in queryPath.
    Answer Ask(HWND window) const {
        if (!IsWindow(window)) return Answer::Other;
        if (RecentlySilent(window)) return Answer::Silent;
        DWORD_PTR answer = 1;
        if (!SendMessageTimeoutA(window, shared->hookMessage, HookQueryPlantFile, 0, SMTO_ABORTIFHUNG,
                                 kAnswerTimeoutMs, &answer)) {
            if (IsWindow(window)) silentWindows.push_back({window, GetTickCount()});
            return IsWindow(window) ? Answer::Silent : Answer::Other;
        }
        return answer == 0 ? Answer::Runs : Answer::Other;
    }

private:
    HANDLE mapping = nullptr;
};

// The listed windows and every top-level server window, listed or not: a
// server is unlisted while it starts and while it saves at its end.
std::vector<HWND> Candidates(const SharedSection& section) {
    std::vector<HWND> windows;
    for (int32_t slot = 0; slot < section.Count(); slot++) {
        HWND window = section.Server(slot);
        if (IsWindow(window) && std::find(windows.begin(), windows.end(), window) == windows.end())
            windows.push_back(window);
    }
    for (HWND window = nullptr; (window = FindWindowExA(nullptr, window, kServerClass, nullptr)) != nullptr;)
        if (std::find(windows.begin(), windows.end(), window) == windows.end()) windows.push_back(window);
    return windows;
}

// A server being closed: it has ended once its process has (a window of this
// very process, as tests make, once the window has gone).
struct Closing {
    HWND window;
    HANDLE process;
    DWORD lastClose;
    bool Ended() const {
        if (process) return WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
        return !IsWindow(window);
    }
};

Closing StartClosing(HWND window) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    HANDLE process = nullptr;
    if (processId && processId != GetCurrentProcessId()) process = OpenProcess(SYNCHRONIZE, FALSE, processId);
    PostMessageA(window, WM_CLOSE, 0, 0);
    return Closing{window, process, GetTickCount()};
}

// A running server of a plant holds an event named after the plant's file.
bool WakeEventExists(const char* path) {
    const char* name = std::strrchr(path, '\\');
    name = name ? name + 1 : path;
    char eventName[300];
    if (std::snprintf(eventName, sizeof eventName, "VerdigroveEvent_%s", name) >= int(sizeof eventName)) return true;
    HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, eventName);
    if (!event) return false;
    CloseHandle(event);
    return true;
}

}  // namespace

bool IsServerRunning(const char* path) {
    if (!path) return false;
    SharedSection section;
    if (!section.shared) return false;
    section.SetQuery(path);
    bool silent = false;
    for (int32_t slot = 0; slot < section.Count(); slot++) {
        const Answer answer = section.Ask(section.Server(slot));
        if (answer == Answer::Runs) return true;
        silent = silent || answer == Answer::Silent;
    }
    // A server that does not answer may be this plant's: it is taken for
    // one when a server of a plant of this file name is there.
    return silent && WakeEventExists(path);
}

int StopServers(const char* path, bool strict) {
    SharedSection section;
    if (!section.shared && !FindWindowExA(nullptr, nullptr, kServerClass, nullptr)) return 0;
    if (path && section.shared) section.SetQuery(path);

    std::vector<Closing> closing;
    int undecided = 0;
    auto isClosing = [&](HWND w) {
        return std::any_of(closing.begin(), closing.end(), [&](const Closing& c) { return c.window == w; });
    };
    // One look at every server: the plant's are closed; true when nothing
    // is left to wait for.
    auto settled = [&]() {
        undecided = 0;
        for (HWND window : section.shared ? Candidates(section) : std::vector<HWND>()) {
            if (isClosing(window)) continue;
            const bool listed = section.Listed(window);
            // Only the windows of Verdigrove servers are closed.
            const bool ours = IsServerWindow(window) || listed;
            if (!ours) continue;
            if (!path) {
                if (IsServerWindow(window)) closing.push_back(StartClosing(window));
                continue;
            }
            const Answer answer = listed || strict ? section.Ask(window) : Answer::Other;
            if (answer == Answer::Runs) closing.push_back(StartClosing(window));
            else if (strict && (answer == Answer::Silent || !listed)) undecided++;
        }
        bool waiting = undecided > 0;
        const DWORD now = GetTickCount();
        for (Closing& c : closing) {
            if (c.Ended()) continue;
            waiting = true;
            if (IsWindow(c.window) && now - c.lastClose >= kCloseAgainMs) {
                PostMessageA(c.window, WM_CLOSE, 0, 0);
                c.lastClose = now;
            }
        }
        return !waiting;
    };

    // The dialog takes no input meanwhile: nothing else starts under the wait.
    HWND dialog = panel.mainDialog;
    const bool disable = dialog && IsWindowEnabled(dialog);
    if (disable) EnableWindow(dialog, FALSE);
    DWORD lastLook = GetTickCount();
    bool done = settled();
    if (!done)
        done = WaitPumping(
            [&] {
                if (GetTickCount() - lastLook < kPollMs) return false;
                lastLook = GetTickCount();
                return settled();
            },
            kStopBoundMs);
    if (disable) EnableWindow(dialog, TRUE);

    int left = undecided;
    for (Closing& c : closing) {
        if (!c.Ended()) left++;
        if (c.process) CloseHandle(c.process);
    }
    return done ? 0 : left > 0 ? left : 1;
}

void StartServer(const char* path) {
    char program[kPathSize];
    if (!path || std::snprintf(program, sizeof program, "%s\\%s", installDir, "VGServer.exe") >= int(sizeof program))
        return;
    // The server takes its whole command tail as the path: no quotes.
    ShellExecuteA(nullptr, "open", program, path, nullptr, SW_SHOW);
}

bool AnyServerRunning() {
    if (FindWindowExA(nullptr, nullptr, kServerClass, nullptr)) return true;
    SharedSection section;
    if (!section.shared) return false;
    for (int32_t slot = 0; slot < section.Count(); slot++)
        if (IsWindow(section.Server(slot))) return true;
    return false;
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
