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
    RECT plantRect = {};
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
};

extern ServerState server;

// True when followScreenMode is on or the screen is as it was at start.
bool DisplayMatchesStart();
// Milliseconds since an arbitrary start, on 64 bits; main thread only.
uint64_t ServerMilliseconds();
void WakeWorker(uint32_t ticks, LONG command);
void ShutDown(bool windowsEnding);

// The plant lock and the image-pair lock.
struct PlantLock {
    PlantLock() { EnterCriticalSection(&server.plantLock); }
    ~PlantLock() { LeaveCriticalSection(&server.plantLock); }
};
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
