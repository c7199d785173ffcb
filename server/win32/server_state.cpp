// The server's process-wide record, the display test, the worker's wake-up
// and the orderly shutdown.
#include "server/win32/server_state.h"

#include <ctime>

#include "common/wallglint_win32.h"
#include "server/win32/server_core.h"
#include "simulation/advance.h"

namespace vg {

ServerState server;

namespace {

// The locks are usable from the start of the process, by whoever comes first.
struct LockSetup {
    LockSetup() {
        InitializeCriticalSection(&server.plantLock);
        InitializeCriticalSection(&server.pairLock);
    }
} lockSetup;

// How long ShutDown waits for an open plant dialog to report its closing.
constexpr int kDialogCloseSteps = 50;  // of 100 ms

// Delivers whatever is queued for this thread; a quit message met on the
// way is put back for the message loop.
void PumpMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(int(msg.wParam));
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void CloseOpenDialog() {
    if (!server.plantDialog) return;
    SendMessageA(server.plantDialog, WM_COMMAND, IDOK, 0);
    for (int step = 0; server.plantDialog && step < kDialogCloseSteps; step++) {
        PumpMessages();
        if (!server.plantDialog) break;
        Sleep(100);
    }
    if (HWND stale = server.plantDialog) {
        // It did not report its closing: close it here as code 34 would.
        server.plantDialog = nullptr;
        if (IsWindow(stale)) DestroyWindow(stale);
        NoteDialogClosed();
    }
}

void FreePlant() {
    server.plant.header.clear();
    server.plant.header.shrink_to_fit();
    server.plant.elements.clear();
    server.plant.elements.shrink_to_fit();
}

}  // namespace

uint64_t ServerMilliseconds() { return server.clock.Widen(GetTickCount()); }

bool DisplayMatchesStart() {
    if (server.options.followScreenMode) return true;
    return server.colourDepth == server.startDepth && server.screenWidth == server.startWidth &&
           server.screenHeight == server.startHeight;
}

void WakeWorker(uint32_t ticks, LONG command) {
    InterlockedExchangeAdd(&server.pendingTicks, LONG(ticks));
    server.workerCommand = command;
    server.redrawPending = true;
    if (server.wakeEvent) SetEvent(server.wakeEvent);
}

void ShutDown(bool windowsEnding) {
    // The waits below deliver sent messages, among them a WM_QUERYENDSESSION
    // that calls us again: that call must not free the plant under this one.
    if (!server.mainWindow || server.shuttingDown) return;
    server.shuttingDown = true;

    CloseOpenDialog();

    KillTimer(server.mainWindow, kTickTimerId);
    StopWorker();
    StopRelisting();
    if (server.wakeEvent) {
        CloseHandle(server.wakeEvent);
        server.wakeEvent = nullptr;
    }

    if (!windowsEnding) Wallglint_Unregister(server.mainWindow);
    RECT area;
    {
        PairLock lock;
        area = server.plantRect;
    }
    Wallglint_Update(&area);

    const int64_t now = int64_t(time(nullptr));
    ApplyShutdownRule(server.plant, now);
    if (server.ticksLeftAtStop > 0) {
        // The stop came in the middle of a catch-up: the rest is owed still.
        uint32_t tickSeconds = Get(HeaderBytes(server.plant), PlantHeader::tickSeconds);
        SetPlantClock(server.plant, now - int64_t(server.ticksLeftAtStop) * tickSeconds);
    }
    SaveServerPlant();
    WriteImageCache();
    WriteLockStats();

    FreePlant();
    if (server.dialogFont) {
        DeleteObject(server.dialogFont);
        server.dialogFont = nullptr;
    }
    {
        PairLock lock;
        DeleteImagePair();
    }
    server.mainWindow = nullptr;
    ReleasePlantFile();
}

}  // namespace vg
