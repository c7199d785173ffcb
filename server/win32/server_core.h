// The server's own operations behind WinMain: start-up, the command line,
// the worker thread, the main window and the plant save with placement.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "common/wallglint_shared.h"

namespace vg {

constexpr UINT_PTR kTickTimerId = 4096;
constexpr UINT kRefreshMessage = WM_USER + 1;  // 1025
constexpr WPARAM ResetPlacement = 1;
constexpr const char* kMainWindowClass = kPlantServerClass;
constexpr const char* kMainWindowTitle = "Verdigrove";
constexpr const char* kErrorTitle = "Verdigrove: Error";

// The plant path named by a command line tail: taken whole, blanks and
// all, with one pair of double quotes removed when they enclose the tail.
// False when the path does not fit plantPath (256 characters or more).
bool PlantPathFromTail(const char* tail, std::string& path);
// The part of a full command line after the program name and its blanks.
const char* CommandLineTail(const char* commandLine);

// Steps of start-up up to the message loop. Returns true when the loop
// is to run; otherwise the process ends with *exitCode.
bool StartServer(HINSTANCE instance, const char* commandTail, int* exitCode);
// The message loop; returns the quit message's code.
int RunMessageLoop();
// False for a posted message the loop drops (message_filter.cpp).
bool AcceptPostedMessage(const MSG& msg);

// Main window.
bool RegisterMainWindowClass();
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Cancel of the plant dialog: the plant back in rect, with the size scale
// and anchor it had then. The values go back even when the rectangle can
// no longer be shown as it was (the screen changed): the next frame places
// the plant from them.
void RestorePlantPlacement(const RECT& rect, double sizeScale, double anchorX, double anchorY);
// Code 34: the plant dialog has closed.
void NoteDialogClosed();
// The hook message number this process registered.
UINT HookMessage();
// The desktop window of the shared section when it is the surface's
// window, else null.
HWND SurfaceWindow();
// Once a second: relists the server or rehooks the desktop window, on a
// thread of its own, when the shared section says it is needed.
void CheckHooked(const RECT& plantRect);
// Waits for a relisting under way to end (at shutdown).
void StopRelisting();
// True while the surface draws nothing (full screen in front, locked).
bool SurfaceDrawingPaused();
// At a hook check: a frame skipped during a pause is rendered now.
void RenderAfterPause();
// Counts a frame of the worker, rendered or skipped (VG_FRAME_STATS).
void NoteFrame(bool rendered);

// Worker thread.
bool StartWorker();
void StopWorker();
void PauseWorker();
// The worker saves the plant at once (after OK), without drawing.
void RequestSave();
void ResumeWorker();

// One server per plant file: false when another server holds this one.
bool ClaimPlantFile(const char* path);
void ReleasePlantFile();

// Placement fractions from plantRect and the screen size, then the save.
int SaveServerPlant();

// The rectangle the header's placement fractions give on a screen of
// width x height pixels (truncated), and the fractions of a rectangle; the
// rectangle is in the coordinates of a desktop window whose (0, 0) is at
// origin on the screen.
RECT PlantRectFromPlacement(const uint8_t* header, double width, double height,
                            POINT origin = POINT{0, 0});
void StorePlacement(uint8_t* header, const RECT& r, double width, double height,
                    POINT origin = POINT{0, 0});
// The desktop window's (0, 0) on the screen, as last measured.
POINT DesktopOrigin();
// Measures the virtual screen; true when its top-left corner moved.
bool MeasureDesktopOrigin();
// True when enough of a rectangle (desktop coordinates) shows on one of
// the present monitors to grab it.
bool ReachableOnMonitors(const RECT& r);
// The rectangle, or the same size moved onto the work area of the nearest
// present monitor when it cannot be reached where it is.
RECT BroughtOntoMonitors(const RECT& r);
// The monitor rectangle (desktop coordinates) that holds most of r.
RECT MonitorRectOf(const RECT& r);
// Minimum of pixels in each direction that must show to grab a plant.
constexpr int32_t kReachablePixels = 16;
// The hook library's copy of the edited plant: editRect, and editAspect
// (height / width).
RECT SharedEditRect();
void SetSharedEditRect(const RECT& r);
void SetSharedEditAspect(const RECT& r);

// Waits up to ms milliseconds while delivering messages sent by other
// threads and processes, so that no sender is left blocked on us.
void WaitDeliveringSentMessages(HANDLE handle, DWORD ms);

}  // namespace vg
