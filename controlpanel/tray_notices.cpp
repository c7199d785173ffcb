// Care notices: every few minutes the running plants are asked for their
// care state, and a plant whose water or fertilizer falls below the care
// level of its species, or whose health falls under 70 %, gets one notice
// at the icon. At most one notice per plant in four hours, and none at all
// while the option is off, while the session is locked or while a
// full-screen program is in front.
#include <windows.h>
#include <shellapi.h>

#include <cstring>
#include <cwchar>
#include <map>

#include "common/wallglint_shared.h"
#include "controlpanel/tray_icon.h"
#include "simulation/care_state.h"

namespace vg {

namespace {

constexpr uint64_t kHundredNanoseconds = 10 * 1000 * 1000;
constexpr uint64_t kNoticeSpacing = 4ull * 60 * 60 * kHundredNanoseconds;  // four hours

std::map<std::string, uint64_t> lastNotice;  // file name, upper-cased: time of its notice
std::string noticePlant;

uint64_t Now() {
    FILETIME t;
    GetSystemTimeAsFileTime(&t);
    return uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime;
}

std::string Key(const std::string& fileName) {
    std::string key = fileName;
    CharUpperBuffA(&key[0], DWORD(key.size()));
    return key;
}

bool SessionLocked() {
    // A locked session (or the secure desktop) has another input desktop.
    HDESK desk = OpenInputDesktop(0, FALSE, DESKTOP_READOBJECTS);
    if (!desk) return true;
    char name[64] = {};
    DWORD needed = 0;
    BOOL named = GetUserObjectInformationA(desk, UOI_NAME, name, sizeof name - 1, &needed);
    CloseDesktop(desk);
    return named && lstrcmpiA(name, "Default") != 0;
}

bool IsShellWindow(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return window == GetShellWindow() || window == GetDesktopWindow() || !std::strcmp(name, "Progman") ||
           !std::strcmp(name, "WorkerW") || !std::strcmp(name, kWallglintSurfaceClass) ||
           !std::strcmp(name, "Shell_TrayWnd");
}

bool FullScreenInFront() {
    HWND front = GetForegroundWindow();
    if (!front || IsShellWindow(front) || !IsWindowVisible(front) || IsIconic(front)) return false;
    RECT r;
    if (!GetWindowRect(front, &r)) return false;
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoA(MonitorFromWindow(front, MONITOR_DEFAULTTONEAREST), &monitor)) return false;
    const RECT& m = monitor.rcMonitor;
    return r.left <= m.left && r.top <= m.top && r.right >= m.right && r.bottom >= m.bottom;
}

// Windows Vista and later know best: presentations, full-screen games,
// quiet hours.
bool ShellSaysQuiet() {
    typedef HRESULT(WINAPI * QueryState)(int*);
    HMODULE shell = GetModuleHandleA("shell32.dll");
    QueryState query =
        shell ? reinterpret_cast<QueryState>(reinterpret_cast<void*>(GetProcAddress(shell, "SHQueryUserNotificationState")))
              : nullptr;
    int state = 0;
    if (!query || FAILED(query(&state))) return false;
    return state >= 1 && state <= 4;  // not present, busy, full-screen Direct3D, presentation
}

std::wstring NoticeText(const RunningPlant& plant, CareNeed need) {
    wchar_t name[64] = {};
    MultiByteToWideChar(CP_ACP, 0, plant.plantName.empty() ? plant.fileName.c_str() : plant.plantName.c_str(),
                        -1, name, ARRAYSIZE(name) - 1);
    const wchar_t* what = need == CareNeed::Water        ? L"is thirsty"
                          : need == CareNeed::Fertilizer ? L"needs fertilizer"
                                                         : L"is not doing well";
    const wchar_t* action = need == CareNeed::Water        ? L"water it"
                            : need == CareNeed::Fertilizer ? L"feed it"
                                                           : L"care for it";
    wchar_t text[256];
    std::swprintf(text, ARRAYSIZE(text), L"%ls %ls \x2014 double-click the plant or click here to %ls", name, what,
                  action);
    return text;
}

}  // namespace

bool UserAwayOrBusy() { return SessionLocked() || FullScreenInFront() || ShellSaysQuiet(); }

const std::string& NoticePlant() { return noticePlant; }

void CheckPlantsForCare(HWND) {
    if (!CareNoticesOn() || UserAwayOrBusy()) return;
    const uint64_t now = Now();
    for (const RunningPlant& plant : FindRunningPlants(true)) {
        if (!plant.cared) continue;
        const CareNeed need = NeededCare(DecodeCareState(plant.care));
        if (need == CareNeed::None) continue;
        const std::string key = Key(plant.fileName);
        auto last = lastNotice.find(key);
        if (last != lastNotice.end() && now - last->second < kNoticeSpacing) continue;
        if (!ShowTrayNotice(NoticeText(plant, need))) return;
        lastNotice[key] = now;
        noticePlant = plant.fileName;
        return;  // one notice at a time; the next plant's comes at the next check
    }
}

}  // namespace vg
