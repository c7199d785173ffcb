// ServerState: the plant server's process-wide record, and the few
// operations every part of the server uses.
#pragma once

#include <windows.h>

#include <cstdint>

#include "common/config_store.h"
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

    uint32_t timerCount = 0;
    uint32_t lastTickCount = 0;

    CRITICAL_SECTION plantLock;  // plant state, sizeScale, anchorX, anchorY
    CRITICAL_SECTION pairLock;   // image pair and plantRect
};

extern ServerState server;

// True when followScreenMode is on or the screen is as it was at start.
bool DisplayMatchesStart();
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
