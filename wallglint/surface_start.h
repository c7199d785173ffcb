// Finding the running desktop surface, or starting WallglintSurface.exe
// from the library's own folder when none runs.
#pragma once

#include <windows.h>

#include "wallglint/surface_state.h"

namespace vg {

// True when desktopWindow is the live window of the running surface.
bool SurfaceWindowAlive(const Sections& s);

// Makes sure a surface runs and desktopWindow is valid; waits for a surface
// that is just starting or re-creating its window. False when none can be had.
bool EnsureSurface(const Sections& s, HMODULE library);

}  // namespace vg
