// The running control panel's main dialog, as "(DFC)Running.dcf" in its
// data folder names it; for the main job's helpers.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>

namespace vgtools {

// The dialog, or null when no control panel runs for that folder.
inline HWND RunningControlPanel(const char* dataFolder) {
    char path[MAX_PATH];
    if (std::snprintf(path, sizeof path, "%s\\(DFC)Running.dcf", dataFolder) >= int(sizeof path))
        return nullptr;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    uint32_t handle = 0;
    DWORD read = 0;
    BOOL ok = ReadFile(file, &handle, sizeof handle, &read, nullptr);
    CloseHandle(file);
    if (!ok || read != sizeof handle || handle == 0) return nullptr;
    HWND dialog = HWND(uintptr_t(handle));
    char className[16] = {};
    // The control panel's main window is a dialog of the standard class.
    if (!IsWindow(dialog) || !GetClassNameA(dialog, className, sizeof className)) return nullptr;
    return lstrcmpA(className, "#32770") == 0 ? dialog : nullptr;
}

}  // namespace vgtools
