// Frames are not rendered while the surface draws nothing (a full-screen
// program in front, the session locked): the plant goes on growing, and
// its picture is rendered again once the pause has ended.
#include <cstdio>
#include <cstdlib>

#include "common/wallglint_win32.h"
#include "server/win32/server_core.h"
#include "server/win32/server_state.h"

namespace vg {

bool SurfaceDrawingPaused() {
    static WallglintDrawingPausedFunction paused = [] {
        HMODULE library = GetModuleHandleA("Wallglint.dll");
        return library ? reinterpret_cast<WallglintDrawingPausedFunction>(reinterpret_cast<void*>(
                             GetProcAddress(library, kWallglintDrawingPausedExport)))
                       : nullptr;
    }();
    return paused && paused();
}

namespace {

// Counts for VG_FRAME_STATS (a file path), written after every frame.
LONG framesRendered = 0, framesSkipped = 0;

}  // namespace

void NoteFrame(bool rendered) {
    InterlockedIncrement(rendered ? &framesRendered : &framesSkipped);
    const char* path = std::getenv("VG_FRAME_STATS");
    if (!path || !*path) return;
    if (FILE* out = std::fopen(path, "w")) {
        std::fprintf(out, "frames_rendered %ld\nframes_skipped %ld\n", long(framesRendered), long(framesSkipped));
        std::fclose(out);
    }
}

void RenderAfterPause() {
    if (server.frameSkipped && !SurfaceDrawingPaused()) {
        server.frameSkipped = false;
        WakeWorker(0, Repeat);
    }
}

}  // namespace vg
