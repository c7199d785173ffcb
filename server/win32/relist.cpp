// Staying hooked: once a second the server looks whether the shared section
// still lists its window and names the surface's window; when not, it
// registers again or rehooks on a thread of its own, because the library
// may wait seconds for a surface to start and the main thread must keep
// answering meanwhile.
#include <process.h>

#include "common/wallglint_win32.h"
#include "common/win32/stored_handle.h"
#include "server/win32/server_core.h"
#include "server/win32/server_state.h"

namespace vg {

namespace {

struct RelistJob {
    HWND window;
    bool reregister;
    RECT plantRect;
};

HANDLE relistThread = nullptr;

bool Listed(const WallglintShared& shared, HWND window) {
    int32_t n = shared.serverCount;
    if (n < 0) n = 0;
    if (n > int32_t(kMaxServers)) n = int32_t(kMaxServers);
    uint32_t value = StoreWindow(window);
    for (int32_t i = 0; i < n; i++)
        if (shared.servers[i] == value) return true;
    return false;
}

unsigned __stdcall RelistMain(void* argument) {
    RelistJob* job = static_cast<RelistJob*>(argument);
    if (job->reregister) {
        // Listed again: the surface is asked to draw the plant at once.
        if (Wallglint_Register(job->window, server.plantPath)) Wallglint_Update(&job->plantRect);
    } else {
        Wallglint_Rehook(&job->plantRect);
    }
    delete job;
    InterlockedExchange(&server.relistRunning, 0);
    return 0;
}

}  // namespace

void CheckHooked(const RECT& plantRect) {
    WallglintShared* shared = Wallglint_SharedMem;
    if (!shared || !server.mainWindow || server.shuttingDown) return;
    bool listed = Listed(*shared, server.mainWindow);
    if (listed && SurfaceWindow()) return;
    if (InterlockedCompareExchange(&server.relistRunning, 1, 0) != 0) return;  // one at a time
    if (relistThread) {
        CloseHandle(relistThread);
        relistThread = nullptr;
    }
    RelistJob* job = new RelistJob{server.mainWindow, !listed, plantRect};
    unsigned id = 0;
    uintptr_t thread = _beginthreadex(nullptr, 0, RelistMain, job, 0, &id);
    if (!thread) {
        delete job;
        InterlockedExchange(&server.relistRunning, 0);
        return;
    }
    relistThread = HANDLE(thread);
}

void StopRelisting() {
    if (!relistThread) return;
    // The library bounds its own waits (a surface start, the list lock).
    while (WaitForSingleObject(relistThread, 0) == WAIT_TIMEOUT)
        WaitDeliveringSentMessages(relistThread, 1000);
    CloseHandle(relistThread);
    relistThread = nullptr;
}

}  // namespace vg
