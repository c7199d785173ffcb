// The monitors of the desktop, from the system or, for tests, from the
// environment variable VG_TEST_MONITORS (the format of ParseMonitorList).
// Every program asks here, so a test list is seen alike by the server, the
// plant dialog and the surface.
#pragma once

#include <windows.h>

#include "common/monitor_layout.h"

namespace vg {

// The present monitors, the primary first.
MonitorList PresentMonitors();
// The box holding them all; the desktop window covers it.
ScreenBox VirtualScreen();

inline ScreenBox BoxOf(const RECT& r) { return ScreenBox{r.left, r.top, r.right, r.bottom}; }
inline RECT RectOf(const ScreenBox& b) { return RECT{b.left, b.top, b.right, b.bottom}; }

}  // namespace vg
