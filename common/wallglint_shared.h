// The hook library's shared section "MuralsheenDllSharedMEM" and the hook
// message codes. Portable: window handles are stored as their 32-bit values.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vg {

constexpr const char* kWallglintSharedName = "MuralsheenDllSharedMEM";
constexpr uint32_t kWallglintSharedSize = 4464;
constexpr uint32_t kMaxServers = 17;
constexpr uint32_t kClipRegionSize = 4096;
constexpr uint32_t kQueryPathSize = 256;

// The registered message of all exchanges, the class of the desktop
// surface's window and the class of a plant server's main window.
constexpr const char* kWallglintHookMessageName = "WallglintHookMessage";
constexpr const char* kWallglintSurfaceClass = "WallglintSurface";
constexpr const char* kPlantServerClass = "VerdigroveMainWnd";

struct WallglintShared {
    uint32_t desktopWindow;   // window the plants are drawn into
    uint32_t editingServer;   // server whose plant dialog is open, else 0
    int32_t editRect[4];      // left, top, right, bottom of that plant
    double editAspect;        // height / width of that plant
    uint8_t unused[4];
    uint32_t hookMessage;     // registered message number of all exchanges
    // plant path for HookQueryPlantFile, in the programs' code page (UTF-8
    // on Windows 10 1903 and later; every program has the same manifest)
    char queryPath[kQueryPathSize];
    uint8_t clipRegion[kClipRegionSize];    // region data for HookDraw
    int32_t serverCount;
    uint32_t servers[kMaxServers];
};

static_assert(offsetof(WallglintShared, desktopWindow) == 0, "layout");
static_assert(offsetof(WallglintShared, editingServer) == 4, "layout");
static_assert(offsetof(WallglintShared, editRect) == 8, "layout");
static_assert(offsetof(WallglintShared, editAspect) == 24, "layout");
static_assert(offsetof(WallglintShared, hookMessage) == 36, "layout");
static_assert(offsetof(WallglintShared, queryPath) == 40, "layout");
static_assert(offsetof(WallglintShared, clipRegion) == 296, "layout");
static_assert(offsetof(WallglintShared, serverCount) == 4392, "layout");
static_assert(offsetof(WallglintShared, servers) == 4396, "layout");
static_assert(sizeof(WallglintShared) == kWallglintSharedSize, "layout");

// Codes carried in wParam of the hook message.
enum HookCode : uint32_t {
    HookDraw = 1,
    HookHitTest = 4,
    HookApplyRect = 8,
    HookRefresh = 9,
    HookQueryLimit = 11,
    HookPauseWorker = 12,
    HookResumeWorker = 13,
    HookQueryPlantFile = 14,
    HookDialogClosedNotice = 22,
    HookOpenDialog = 33,
    HookDialogClosed = 34,
    HookCloseDialog = 35,
    HookQueryCare = 40,  // answered by the plant servers, not the library
};

}  // namespace vg
