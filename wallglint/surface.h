// The desktop surface process: one full-screen window (`desktopWindow`)
// that the servers draw their plants into, its painting and its mouse.
#pragma once

#include <windows.h>

#include "wallglint/edit_geometry.h"
#include "wallglint/surface_state.h"

namespace vg {

// A drag of the plant whose dialog is open.
struct SurfaceDrag {
    enum State { Idle, Pending, Active } state = Idle;
    HWND server = nullptr;
    int zone = ZoneNone;
    POINT start = {};
    EditBox startRect = {};
    EditBox currentRect = {};
    EditLimits limits;
    double aspect = 1;
};

struct Surface {
    HINSTANCE instance = nullptr;
    Sections sections;
    HWND window = nullptr;
    HWND shellWindow = nullptr;   // the shell's desktop we are attached to, or null
    DWORD shellProcessId = 0;     // its process: a restarted shell is a new one
    bool layered = false;         // colour-keyed: the background is see-through
    int width = 0, height = 0;
    UINT hookMessage = 0;
    UINT taskbarCreated = 0;
    bool ending = false;
    bool everListed = false;
    DWORD startTick = 0;
    RECT shownFrame = {};         // edit frame as last painted, empty when none
    bool drawingPaused = false;   // a full-screen program in front, or locked
    bool sessionLocked = false;
    SurfaceDrag drag;
};

extern Surface surface;

// Private thread message: the window was destroyed under us; make another.
constexpr UINT kSurfaceRecreate = WM_APP + 3;

// Background of a colour-keyed surface; never drawn by a plant on purpose.
constexpr COLORREF kKeyColour = RGB(255, 0, 255);

// surface_window.cpp
bool CreateSurfaceWindow();
void RecreateSurfaceWindow();
void EndSurface();
LRESULT SendHook(HWND server, WPARAM code, LPARAM lParam, UINT timeoutMs);
void PostRefreshToAll();

// surface_paint.cpp
void PaintSurface(HWND window);
void RefreshEditFrame();
bool EditingPlant(HWND* server, EditBox* rect);

// surface_mouse.cpp
void OnDoubleClick(POINT pt);
void OnButtonDown(POINT pt);
void OnMouseMove(POINT pt);
void OnButtonUp(POINT pt);
void OnCaptureLost();
void OnDialogClosed(HWND server);
LRESULT OnSetCursor(HWND window, LPARAM lParam);

// surface_pause.cpp: no drawing behind full-screen programs or while the
// session is locked.
void StartPauseWatch(HWND window);
bool OnPauseTimer(UINT_PTR id);
void OnSessionChange(WPARAM event);

// shell_attach.cpp: the Windows desktop shell, absent under Wine. The
// surface is created owned by the shell's desktop window (owned windows stay
// above their owner, also when Show Desktop brings the desktop forward).
HWND FindShellDesktop();
void MakeSeeThrough(HWND window);

}  // namespace vg
