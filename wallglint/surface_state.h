// What the library and its desktop surface share across processes: the
// public section "MuralsheenDllSharedMEM", a private section with each
// server's last known rectangle and the surface's process, and the named
// mutex that guards both. Never hold the lock while sending or waiting.
#pragma once

#include <windows.h>

#include <cstdint>

#include "common/wallglint_shared.h"
#include "common/win32/stored_handle.h"
#include "common/win32/under_wine.h"

namespace vg {

constexpr const char* kPrivateSectionName = "WallglintSurfaceState";
constexpr const char* kListMutexName = "WallglintListLock";
constexpr const char* kStartMutexName = "WallglintSurfaceStart";
constexpr const char* kHookMessageName = kWallglintHookMessageName;
constexpr const char* kSurfaceClassName = kWallglintSurfaceClass;
constexpr const wchar_t* kSurfaceProgram = L"WallglintSurface.exe";

// Messages the library posts to the surface window.
constexpr UINT kSurfaceUpdateArea = WM_APP + 1;  // wParam left|top<<16, lParam right|bottom<<16
constexpr UINT kSurfaceCheckEmpty = WM_APP + 2;  // a server left; end when none is listed

struct PlantSlot {
    uint32_t window;      // server main window, 0 when the slot is free
    uint32_t rectKnown;   // 0 until the server first names its area
    int32_t rect[4];      // last area the server updated: contains its plant
};

struct PrivateState {
    uint32_t surfaceProcessId;  // running surface, 0 when none or ending
    uint32_t drawingPaused;     // 1 while the surface draws nothing (full screen, locked)
    PlantSlot plants[kMaxServers];
};

// Both sections mapped into this process; null when mapping failed.
struct Sections {
    WallglintShared* shared = nullptr;
    PrivateState* priv = nullptr;
    HANDLE listMutex = nullptr;
};

// Opens (or creates) the sections and the mutex. Idempotent per process.
bool OpenSections(Sections* out);
void CloseSections(Sections* s);

// RAII hold of the list mutex; locked() is false when it could not be had.
class ListLock {
public:
    explicit ListLock(const Sections& s);
    ~ListLock();
    bool locked() const { return held; }
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;

private:
    HANDLE mutex;
    bool held;
};

inline HWND ToWindow(uint32_t value) { return StoredWindow(value); }
inline uint32_t FromWindow(HWND window) { return StoreWindow(window); }

// List operations; call with the lock held.
int ListedCount(const WallglintShared& shared);  // serverCount clamped to 0..17
int FindServer(const WallglintShared& shared, uint32_t window);
bool AddServer(Sections& s, uint32_t window);         // false when full
bool RemoveServer(Sections& s, uint32_t window);      // last entry fills the gap
// Entries that are no live server window; gone receives the union of their
// areas (the whole surface for one whose area was never named).
int RemoveDeadServers(Sections& s, RECT* gone = nullptr);
// True when window is a live main window of a plant server.
bool LiveServerWindow(uint32_t window);
PlantSlot* FindSlot(PrivateState& priv, uint32_t window);
void SetKnownRect(Sections& s, uint32_t window, const RECT& rect);

// One listed server as the surface sees it at one moment.
struct ServerView {
    HWND window;
    RECT rect;       // known area, or the whole surface when not yet known
};
// Copies the list under the lock; returns the number copied.
int SnapshotServers(const Sections& s, const RECT& wholeSurface, ServerView out[kMaxServers]);

}  // namespace vg
