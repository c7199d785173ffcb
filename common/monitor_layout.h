// The monitors of the desktop as plain rectangles: which monitor a plant
// belongs to, bringing a plant back onto a present monitor, keeping a
// window inside a work area, and the test list of monitors. Screen
// coordinates: the primary monitor's top-left corner is (0, 0).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vg {

struct ScreenBox {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool Empty() const { return right <= left || bottom <= top; }
    bool operator==(const ScreenBox& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const ScreenBox& o) const { return !(*this == o); }
};

struct MonitorArea {
    ScreenBox monitor;  // the whole monitor
    ScreenBox work;     // without the taskbar and docked bars
    bool primary = false;
};

using MonitorList = std::vector<MonitorArea>;

// The smallest box holding every monitor; empty for no monitor.
ScreenBox VirtualScreenOf(const MonitorList& monitors);

// The box moved by (dx, dy).
ScreenBox Shifted(const ScreenBox& box, int32_t dx, int32_t dy);

// The monitor holding the largest part of the box; where none holds any,
// the nearest one. -1 only for an empty list.
int MonitorOfBox(const MonitorList& monitors, const ScreenBox& box);

// True when at least `reach` pixels of the box in each direction (all of
// it, if it is smaller) show on one monitor: enough to grab it.
bool ReachableOnAMonitor(const MonitorList& monitors, const ScreenBox& box, int32_t reach);

// The box, if it is reachable; otherwise the same size moved into the work
// area of its nearest monitor (its top-left corner there, if it is larger
// than the area).
ScreenBox BroughtOntoMonitor(const MonitorList& monitors, const ScreenBox& box, int32_t reach);

// The top-left corner of a width x height window at corner, moved as
// little as it takes to be inside area (its top-left kept inside when the
// window is larger).
void KeptInsideArea(int32_t& x, int32_t& y, int32_t width, int32_t height, const ScreenBox& area);

// The test list of monitors: "left,top,right,bottom" per monitor,
// optionally followed by ",left,top,right,bottom" of its work area,
// monitors separated by ';', the primary first. False (and the list
// untouched) for anything else.
bool ParseMonitorList(const std::string& text, MonitorList& monitors);

}  // namespace vg
