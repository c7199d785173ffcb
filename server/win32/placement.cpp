// The plant's placement: the rectangle from the header's placement fractions
// and back, the monitors it may be on, and the copy of the rectangle the
// hook library edits.
#include "common/wallglint_win32.h"
#include "common/win32/monitors.h"
#include "server/win32/server_core.h"
#include "server/win32/server_state.h"

namespace vg {

// The fractions are of the full width and height, and the product is cut to whole pixels before
// the origin is taken off. With width 1920, placeLeft 0.25 and origin.x -1280, left is 480 + 1280
// = 1760.
RECT PlantRectFromPlacement(const uint8_t* header, double width, double height, POINT origin) {
    RECT r;
    r.left = LONG(width * Get(header, PlantHeader::placeLeft)) - origin.x;
    r.top = LONG(height * Get(header, PlantHeader::placeTop)) - origin.y;
    r.right = LONG(width * Get(header, PlantHeader::placeRight)) - origin.x;
    r.bottom = LONG(height * Get(header, PlantHeader::placeBottom)) - origin.y;
    return r;
}

// The reverse of PlantRectFromPlacement: left 1760 with origin.x -1280 and width 1920 stores 480 /
// 1920 = 0.25. Width and height must not be zero.
void StorePlacement(uint8_t* header, const RECT& r, double width, double height, POINT origin) {
    Set(header, PlantHeader::placeLeft, (double(r.left) + origin.x) / width);
    Set(header, PlantHeader::placeTop, (double(r.top) + origin.y) / height);
    Set(header, PlantHeader::placeRight, (double(r.right) + origin.x) / width);
    Set(header, PlantHeader::placeBottom, (double(r.bottom) + origin.y) / height);
}

POINT DesktopOrigin() {
    PairLock lock;
    // Both values are copied under one lock, so a caller never gets the left of one measurement
    // with the top of another.
    return POINT{server.desktopLeft, server.desktopTop};
}

bool MeasureDesktopOrigin() {
    const ScreenBox all = VirtualScreen();
    PairLock lock;
    // The comparison has to come before the stores, which overwrite the old origin. The result
    // tells the caller whether rectangles relative to it have shifted.
    const bool moved = all.left != server.desktopLeft || all.top != server.desktopTop;
    server.desktopLeft = all.left;
    server.desktopTop = all.top;
    return moved;
}

namespace {

ScreenBox OnScreen(const RECT& r, POINT origin) {
    return Shifted(BoxOf(r), origin.x, origin.y);
}

RECT InDesktop(const ScreenBox& b, POINT origin) {
    return RectOf(Shifted(b, -origin.x, -origin.y));
}

}  // namespace

bool ReachableOnMonitors(const RECT& r) {
    return ReachableOnAMonitor(PresentMonitors(), OnScreen(r, DesktopOrigin()), kReachablePixels);
}

RECT BroughtOntoMonitors(const RECT& r) {
    // The origin is read once and used for both conversions; a change between two reads would
    // displace the result.
    const POINT origin = DesktopOrigin();
    return InDesktop(BroughtOntoMonitor(PresentMonitors(), OnScreen(r, origin), kReachablePixels), origin);
}

RECT MonitorRectOf(const RECT& r) {
    const POINT origin = DesktopOrigin();
    const MonitorList monitors = PresentMonitors();
    const int i = MonitorOfBox(monitors, OnScreen(r, origin));
    // A negative index means no monitor was found for the rectangle, and the whole virtual screen
    // is used instead.
    return InDesktop(i >= 0 ? monitors[size_t(i)].monitor : VirtualScreen(), origin);
}

void SetSharedEditRect(const RECT& r) {
    // Without the shared memory there is nothing to update, and the call does nothing.
    if (WallglintShared* shared = Wallglint_SharedMem) {
        shared->editRect[0] = r.left;
        shared->editRect[1] = r.top;
        shared->editRect[2] = r.right;
        shared->editRect[3] = r.bottom;
    }
}

void SetSharedEditAspect(const RECT& r) {
    // The aspect is height over width, so 200 by 100 pixels gives 0.5. r must have a width other
    // than zero.
    if (WallglintShared* shared = Wallglint_SharedMem)
        shared->editAspect = double(r.bottom - r.top) / double(r.right - r.left);
}

}  // namespace vg
