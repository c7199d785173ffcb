// Starting the desktop surface on demand. Starters in all processes are
// serialised by a named mutex of their own, so at most one surface is
// started at a time; the list mutex is never held while waiting here.
#include "wallglint/surface_start.h"

#include <string>

namespace vg {

namespace {

constexpr DWORD kStartLockTimeoutMs = 20000;
constexpr DWORD kSurfaceStartTimeoutMs = 15000;  // a cold Wine start is slow
constexpr DWORD kWindowWaitMs = 5000;
constexpr DWORD kPollMs = 5;  // a server waits on this for its start picture

bool ProcessAlive(DWORD pid) {
    if (!pid)
        return false;
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!process)
        return false;
    bool alive = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return alive;
}

// Waits until the surface of `pid` has published its window, or `process`
// (if given) has ended, or the time is up.
bool WaitForSurfaceWindow(const Sections& s, DWORD pid, HANDLE process, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    for (;;) {
        if (SurfaceWindowAlive(s) && s.priv->surfaceProcessId == pid)
            return true;
        if (process && WaitForSingleObject(process, 0) != WAIT_TIMEOUT)
            return false;
        if (!process && !ProcessAlive(pid))
            return false;
        if (GetTickCount() - start > timeoutMs)
            return false;
        Sleep(kPollMs);
    }
}

std::wstring SurfaceProgramPath(HMODULE library) {
    wchar_t path[MAX_PATH * 2];
    DWORD n = GetModuleFileNameW(library, path, sizeof path / sizeof path[0]);
    if (n == 0 || n >= sizeof path / sizeof path[0])
        return std::wstring();
    std::wstring folder(path, n);
    size_t slash = folder.find_last_of(L"\\/");
    folder.resize(slash == std::wstring::npos ? 0 : slash + 1);
    return folder + kSurfaceProgram;
}

// Wine keeps each window's picture in a copy of its own and restores an
// uncovered area from it without a paint message; what the servers drew
// into the surface is not in that copy, so plants would stay erased where a
// window has been. Drawn straight to the display instead, the surface gets
// a paint message for every uncovered area, as on Windows without desktop
// composition. Wine reads the setting when the program starts.
void DrawSurfaceStraightUnderWine() {
    if (!RunningUnderWine())
        return;
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\WallglintSurface.exe\\X11 Driver", 0,
                        nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    char value[8] = {};
    DWORD size = sizeof value - 1, type = 0;
    if (RegQueryValueExA(key, "ClientSideGraphics", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ || (value[0] != 'N' && value[0] != 'n'))
        RegSetValueExA(key, "ClientSideGraphics", 0, REG_SZ, reinterpret_cast<const BYTE*>("N"), 2);
    RegCloseKey(key);
}

bool StartSurface(const Sections& s, HMODULE library) {
    std::wstring program = SurfaceProgramPath(library);
    if (program.empty())
        return false;
    DrawSurfaceStraightUnderWine();
    std::wstring commandLine = L"\"" + program + L"\"";
    std::wstring folder = program.substr(0, program.find_last_of(L"\\/") + 1);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &si, &pi))
        return false;
    bool ok = WaitForSurfaceWindow(s, pi.dwProcessId, pi.hProcess, kSurfaceStartTimeoutMs);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return ok;
}

}  // namespace

bool SurfaceWindowAlive(const Sections& s) {
    HWND window = ToWindow(s.shared->desktopWindow);
    if (!window || !IsWindow(window))
        return false;
    // Only our surface counts: the field may hold a stale or foreign window.
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    return pid && pid == s.priv->surfaceProcessId;
}

bool EnsureSurface(const Sections& s, HMODULE library) {
    if (SurfaceWindowAlive(s))
        return true;
    HANDLE startMutex = CreateMutexA(nullptr, FALSE, kStartMutexName);
    if (!startMutex)
        return false;
    DWORD r = WaitForSingleObject(startMutex, kStartLockTimeoutMs);
    if (r != WAIT_OBJECT_0 && r != WAIT_ABANDONED) {
        CloseHandle(startMutex);
        return false;
    }
    bool ok = SurfaceWindowAlive(s);
    if (!ok) {
        // A surface that still runs is re-creating its window (the shell
        // restarted); give it time rather than start a second one.
        DWORD pid = s.priv->surfaceProcessId;
        if (ProcessAlive(pid))
            ok = WaitForSurfaceWindow(s, pid, nullptr, kWindowWaitMs);
        else
            ok = StartSurface(s, library);
    }
    ReleaseMutex(startMutex);
    CloseHandle(startMutex);
    return ok;
}

}  // namespace vg
