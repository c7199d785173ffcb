// Exports of Wallglint.dll, as the servers link against them.
#pragma once

#include <windows.h>

#include "common/wallglint_shared.h"

#ifdef WALLGLINT_BUILDING
#define WALLGLINT_API extern "C" __declspec(dllexport)
#else
#define WALLGLINT_API extern "C" __declspec(dllimport)
#endif

// The shared section in the caller's process, valid once the library is loaded.
WALLGLINT_API vg::WallglintShared* Wallglint_SharedMem;

WALLGLINT_API BOOLEAN __cdecl Wallglint_Register(HWND server, const char* plantPath);
WALLGLINT_API void __cdecl Wallglint_Update(const RECT* area);
WALLGLINT_API void __cdecl Wallglint_Rehook(const RECT* plantRect);
WALLGLINT_API void __cdecl Wallglint_Unregister(HWND server);

// Optional export, looked up with GetProcAddress so that a library without
// it still loads: true while the surface draws nothing (a full-screen
// program in front, or the session locked).
constexpr const char* kWallglintDrawingPausedExport = "Wallglint_DrawingPaused";
using WallglintDrawingPausedFunction = BOOLEAN(__cdecl*)();

// Optional export: starts the desktop surface if none runs and returns once
// it is up (false when it could not start). A server calls it on a thread
// of its own first thing, so that the surface starts beside the rest of
// its own start-up; Wallglint_Register then finds it running or waits for
// that same start.
constexpr const char* kWallglintStartSurfaceExport = "Wallglint_StartSurface";
using WallglintStartSurfaceFunction = BOOLEAN(__cdecl*)();
