/*
 * Lists the monitors and the box around them, as plain boxes in screen coordinates. A valid test
 * list replaces the system's answer in both functions, so the two agree. Otherwise the monitors
 * are enumerated through a callback that fills the caller's list, and the primary is moved to the
 * front. When the system reports nothing usable, the primary screen's size stands in.
 */
#include "common/win32/monitors.h"

#include <algorithm>

namespace vg {

namespace {

bool TestMonitors(MonitorList& monitors) {
    char text[512];
    DWORD n = GetEnvironmentVariableA("VG_TEST_MONITORS", text, sizeof text);
    // An unset variable gives 0, and one too long for the buffer gives the size needed, so neither
    // is parsed.
    return n > 0 && n < sizeof text && ParseMonitorList(text, monitors);
}

BOOL CALLBACK AddMonitor(HMONITOR handle, HDC, LPRECT, LPARAM list) {
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    // TRUE goes on to the next monitor; one that cannot be read is skipped.
    if (!GetMonitorInfoA(handle, &info)) return TRUE;
    MonitorArea m;
    m.monitor = BoxOf(info.rcMonitor);
    m.work = BoxOf(info.rcWork);
    m.primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
    // The primary monitor's work area is also the system's own setting (the
    // same on Windows; some systems report only the latter).
    RECT system, both;
    if (m.primary && SystemParametersInfoA(SPI_GETWORKAREA, 0, &system, 0)) {
        RECT work = RectOf(m.work);
        if (IntersectRect(&both, &work, &system)) m.work = BoxOf(both);
    }
    reinterpret_cast<MonitorList*>(list)->push_back(m);
    return TRUE;
}

}  // namespace

MonitorList PresentMonitors() {
    MonitorList monitors;
    if (TestMonitors(monitors)) return monitors;
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, LPARAM(&monitors));
    // Stable, so the other monitors keep the order the system gave.
    std::stable_partition(monitors.begin(), monitors.end(),
                          [](const MonitorArea& m) { return m.primary; });
    if (monitors.empty()) {
        MonitorArea m;
        m.monitor = m.work = ScreenBox{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        m.primary = true;
        monitors.push_back(m);
    }
    return monitors;
}

ScreenBox VirtualScreen() {
    MonitorList monitors;
    if (TestMonitors(monitors)) return VirtualScreenOf(monitors);
    const int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int w = GetSystemMetrics(SM_CXVIRTUALSCREEN), h = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (w > 0 && h > 0) return ScreenBox{x, y, x + w, y + h};
    return ScreenBox{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

}  // namespace vg
