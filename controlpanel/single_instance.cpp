// One control panel per session. The first start takes a named mutex and
// keeps it to its end; the main dialog's handle is kept in the setting
// "(DFC)Running" as well. A later start finds the running panel's dialog
// (through that setting, or among the windows when the setting is stale or
// could not be written) and hands over: the running panel shows itself, or,
// when it is ending, the new start waits for it to end and then runs.
#include <cstring>

#include "common/win32/stored_handle.h"

#include "controlpanel/panel.h"

namespace vg {

namespace {

constexpr const char* kRunningName = "(DFC)Running";
constexpr const char* kMutexName = "Local\\VerdigroveControlPanel";
// A window that does not answer within this time is not ours. A running
// control panel answers at once, also while it waits for servers to end;
// a window that has stopped taking messages is given up at once.
constexpr UINT kIdentifyTimeoutMs = 10000;
// How long a new start waits for a running panel's window, or for an ending
// one to be gone, before it gives up.
constexpr DWORD kHandOverMs = 60000;
constexpr DWORD kLookEveryMs = 100;

bool AnswersIdentification(HWND window) {
    if (!IsWindow(window)) return false;
    DWORD_PTR answer = 0;
    const LRESULT sent = SendMessageTimeoutA(window, kIdentifyMessage, 0, 0,
                                             SMTO_ABORTIFHUNG, kIdentifyTimeoutMs, &answer);
    return sent != 0 && LRESULT(answer) == kIdentifyAnswer;
}

struct Search {
    HWND found = nullptr;
};

// Dialogs titled "Verdigrove" of other processes.
BOOL CALLBACK FindPanelWindow(HWND window, LPARAM lParam) {
    char name[16] = "", title[16] = "";
    GetClassNameA(window, name, sizeof name);
    if (std::strcmp(name, "#32770") != 0) return TRUE;
    GetWindowTextA(window, title, sizeof title);
    if (std::strcmp(title, "Verdigrove") != 0) return TRUE;
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId()) return TRUE;
    if (!AnswersIdentification(window)) return TRUE;
    reinterpret_cast<Search*>(lParam)->found = window;
    return FALSE;
}

enum class HandOver { Done, Ending };

// Asks the running panel to show itself (or, for a hidden start, only
// whether it goes on). A window that does not know the request is shown
// from here, as older panels were.
HandOver HandOverTo(HWND running, bool hidden) {
    DWORD process = 0;
    GetWindowThreadProcessId(running, &process);
    if (!hidden && process) AllowSetForegroundWindow(process);
    DWORD_PTR answer = 0;
    if (SendMessageTimeoutA(running, kShowPanelMessage, hidden ? 0 : 1, 0, SMTO_ABORTIFHUNG, kIdentifyTimeoutMs,
                            &answer)) {
        if (LRESULT(answer) == kPanelEnding) return HandOver::Ending;
        if (LRESULT(answer) == kIdentifyAnswer) return HandOver::Done;
    }
    if (!hidden) {
        ShowWindow(running, SW_SHOW);
        SetWindowPos(running, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetForegroundWindow(running);
    }
    return HandOver::Done;
}

bool Owned(DWORD wait) { return wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED; }

}  // namespace

HWND FindRunningPanel() {
    uint32_t stored = 0;
    if (ConfigRead(kRunningName, kNoIndex, &stored, sizeof stored, kScopeUser) == sizeof stored && stored != 0) {
        HWND window = StoredWindow(stored);
        if (AnswersIdentification(window)) return window;
    }
    return nullptr;
}

HWND FindPanelAmongWindows() {
    Search search;
    EnumWindows(FindPanelWindow, LPARAM(&search));
    return search.found;
}

void WriteRunningHandle(HWND dialog) {
    const uint32_t stored = StoreWindow(dialog);
    ConfigWrite(kRunningName, kNoIndex, &stored, sizeof stored, kScopeUser);
}

HANDLE BecomeTheOnlyPanel(bool hidden) {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, kMutexName);
    if (!mutex) return INVALID_HANDLE_VALUE;  // no such object: go on as before
    const DWORD start = GetTickCount();
    bool owned = Owned(WaitForSingleObject(mutex, 0));
    while (GetTickCount() - start < kHandOverMs) {
        // A panel that runs without the mutex (an older one) is honoured too.
        HWND running = FindRunningPanel();
        if (!running && !owned) running = FindPanelAmongWindows();
        if (running && HandOverTo(running, hidden) == HandOver::Done) break;
        if (owned && !running) return mutex;
        // Its owner is starting (no window yet) or ending: wait for either.
        if (!owned) owned = Owned(WaitForSingleObject(mutex, kLookEveryMs));
        else Sleep(kLookEveryMs);
    }
    if (owned) ReleaseMutex(mutex);
    CloseHandle(mutex);
    return nullptr;
}

void LeaveThePanelPlace(HANDLE mutex) {
    if (!mutex || mutex == INVALID_HANDLE_VALUE) return;
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

}  // namespace vg
