// ServerState: the plant server's process-wide record, and the few
// operations every part of the server uses.
#pragma once

#include <windows.h>

#include <cstdint>

#include "common/config_store.h"
#include "server/tick_schedule.h"
#include "simulation/plant.h"

namespace vg {

// Worker commands.
enum WorkerCommand : LONG { Cycle = 0, Repeat = 1, Stop = 2 };

struct ServerState {
    HINSTANCE instance = nullptr;
    char plantPath[256] = {};
    HWND mainWindow = nullptr;
    HWND plantDialog = nullptr;
    Plant plant;                 // header block and element array
    HICON plantIcon = nullptr;
    HFONT dialogFont = nullptr;
    int32_t screenWidth = 0, screenHeight = 0, colourDepth = 0;
    int32_t startWidth = 0, startHeight = 0, startDepth = 0;
    RECT plantRect = {};         // in the desktop window's coordinates
    // Screen position of the desktop window's (0, 0): the virtual screen's
    // top-left corner, (0, 0) on a single monitor. The placement fractions
    // and the anchor are screen positions.
    int32_t desktopLeft = 0, desktopTop = 0;
    double pixelScale = 0;

    // The image pair; replaced only under pairLock.
    HDC imageDC = nullptr, maskDC = nullptr;
    HBITMAP imageBitmap = nullptr, maskBitmap = nullptr;

    OptionsRecord options;
    int32_t selectedTab = 0;

    // Worker control.
    volatile LONG workerCommand = Cycle;
    HANDLE wakeEvent = nullptr;
    HANDLE workerThread = nullptr;
    volatile LONG pendingTicks = 0;  // uint32 ticks; atomic add and subtract
    volatile bool workerIdle = false;
    volatile bool redrawPending = true;
    volatile bool frameSkipped = false;  // a frame not rendered while the surface paused
    volatile LONG pauseRequested = 0;  // hook code 12 until code 13
    HWND pausedBy = nullptr;           // desktop window that asked for the pause
    uint64_t pauseStartedMs = 0;       // ServerMilliseconds() when it was asked

    // Set on entry to ShutDown: from then on the plant and the image pair
    // are left alone, and a nested ShutDown returns at once.
    volatile bool shuttingDown = false;
    // The hook message as this process registered it; the number in the
    // shared section is another process's data.
    UINT hookMessage = 0;
    // Held while this server owns its plant file (one server per file).
    HANDLE plantFileMutex = nullptr;
    // A re-registration or rehook running on a thread of its own.
    volatile LONG relistRunning = 0;

    uint32_t timerCount = 0;  // timer messages received
    TickSchedule ticks;       // when the next tick and the next hook check are due
    WideClock clock;          // main thread only

    CRITICAL_SECTION plantLock;  // plant state, sizeScale, anchorX, anchorY
    CRITICAL_SECTION pairLock;   // image pair and plantRect

    // The main thread waiting for the plant lock: the worker gives it up
    // after the tick it is in, and runs at normal priority until then.
    DWORD mainThreadId = 0;
    volatile LONG plantLockWanted = 0;
    volatile LONG workerBoosted = 0;
    volatile LONG workerPriority = THREAD_PRIORITY_NORMAL;  // as the options ask
    // Longest plant lock hold of the worker and longest wait of the main
    // thread for it, in microseconds (written out with VG_LOCK_STATS).
    volatile LONG longestWorkerHold = 0;
    volatile LONG longestMainWait = 0;
    // A save asked for by the main thread (after OK), done by the worker.
    volatile LONG saveRequested = 0;
    // From the start of the plant dialog's close to its end: the one time
    // code 34 is taken, and no code 33 opens a frame over the closing one.
    volatile bool dialogClosing = false;
    // The plant was moved, resized or set to its default while the dialog
    // was open: Cancel puts it back.
    bool placementChangedWhileOpen = false;
    // Catch-up ticks a stop cut short; the shutdown keeps them owed.
    volatile LONG ticksLeftAtStop = 0;
};

extern ServerState server;

// True when followScreenMode is on or the screen is as it was at start.
bool DisplayMatchesStart();
// Milliseconds since an arbitrary start, on 64 bits; main thread only.
uint64_t ServerMilliseconds();
void WakeWorker(uint32_t ticks, LONG command);
void ShutDown(bool windowsEnding);

// The plant lock and the image-pair lock. On the main thread a plant lock
// that is busy makes the worker hand it over after its current tick
// (server/win32/plant_lock.cpp).
struct PlantLock {
    PlantLock();
    ~PlantLock() { LeaveCriticalSection(&server.plantLock); }
};
// Microseconds since an arbitrary start, for the lock figures.
int64_t Microseconds();
void NoteLongest(volatile LONG* longest, int64_t microseconds);
// The worker's priority back to the options' after a hand-over.
void LowerWorkerAfterHandOver();
// Writes the lock figures to the file VG_LOCK_STATS names, if any.
void WriteLockStats();
struct PairLock {
    PairLock() { EnterCriticalSection(&server.pairLock); }
    ~PairLock() { LeaveCriticalSection(&server.pairLock); }
};

// Image pair (image_pair.cpp).
void CreateStartImage();
void ShowDrawingBanner();
void RescaleImage(const RECT& newRect);
void MakeMaskColour(HDC* maskDC, HBITMAP* maskBitmap, int width, int height);
void WriteImageCache();
void DeleteImagePair();

// Frame drawing and hand-over on the worker thread (render_frame.cpp).
void RenderFrame();

}  // namespace vg
