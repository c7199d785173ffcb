/*
 * Relates boxes to monitors, brings a box that is out of reach back onto one, and reads a monitor
 * list from text. For a move, the reach test decides whether one is needed, the overlap or else
 * the distance picks the monitor, and the fitted corner becomes a shift of the whole box. Nothing
 * is kept between calls. Coordinates are widened to 64 bits before they are added or subtracted
 * and clamped on the way back.
 */
#include "common/monitor_layout.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>

namespace vg {

namespace {

// Spans that only touch share nothing: 0..100 and 80..200 give 20, 0..100 and 100..200 give 0.
// Without the floor at 0, two negative overlaps would multiply to a positive area.
int64_t Overlap(int32_t a0, int32_t a1, int32_t b0, int32_t b1) {
    return std::max<int64_t>(0, int64_t(std::min(a1, b1)) - std::max(a0, b0));
}

// Gap between the spans, 0 where they meet or overlap.
int64_t Gap(int32_t a0, int32_t a1, int32_t b0, int32_t b1) {
    if (a1 < b0) return int64_t(b0) - a1;
    if (b1 < a0) return int64_t(a0) - b1;
    return 0;
}

// Saturates at the 32-bit limits, where a plain cast could turn a far right position into a far
// left one.
int32_t Clamp32(int64_t v) {
    return int32_t(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v)));
}

// Accepts exactly count numbers with single commas between them and nothing after the last. On
// false, out may already be partly filled.
bool ParseNumbers(const std::string& part, int32_t* out, int count) {
    const char* p = part.c_str();
    for (int i = 0; i < count; i++) {
        char* end = nullptr;
        // strtoll sets errno on overflow but does not clear it on success, so an old error would
        // reject a good number.
        errno = 0;
        long long v = std::strtoll(p, &end, 10);
        if (end == p || errno != 0 || v < -1000000 || v > 1000000) return false;
        out[i] = int32_t(v);
        p = end;
        if (i + 1 < count) {
            if (*p != ',') return false;
            p++;
        }
    }
    return *p == '\0';
}

}  // namespace

ScreenBox VirtualScreenOf(const MonitorList& monitors) {
    ScreenBox all;
    bool first = true;
    for (const MonitorArea& m : monitors) {
        if (m.monitor.Empty()) continue;
        // The first nonempty monitor seeds the union, so the default box's own values cannot
        // stretch it. With none, the default box is returned.
        if (first) {
            all = m.monitor;
            first = false;
            continue;
        }
        all.left = std::min(all.left, m.monitor.left);
        all.top = std::min(all.top, m.monitor.top);
        all.right = std::max(all.right, m.monitor.right);
        all.bottom = std::max(all.bottom, m.monitor.bottom);
    }
    return all;
}

ScreenBox Shifted(const ScreenBox& box, int32_t dx, int32_t dy) {
    ScreenBox b;
    b.left = Clamp32(int64_t(box.left) + dx);
    b.top = Clamp32(int64_t(box.top) + dy);
    b.right = Clamp32(int64_t(box.right) + dx);
    b.bottom = Clamp32(int64_t(box.bottom) + dy);
    return b;
}

// Returns -1 only for an empty list. The strict comparison keeps the earlier monitor when two
// overlaps are equal.
int MonitorOfBox(const MonitorList& monitors, const ScreenBox& box) {
    int best = -1;
    int64_t bestArea = 0;
    for (size_t i = 0; i < monitors.size(); i++) {
        const ScreenBox& m = monitors[i].monitor;
        int64_t area = Overlap(box.left, box.right, m.left, m.right) *
                       Overlap(box.top, box.bottom, m.top, m.bottom);
        if (area > bestArea) {
            best = int(i);
            bestArea = area;
        }
    }
    if (best >= 0) return best;
    // Nowhere on a monitor: the nearest one, the earlier on a tie.
    double bestDistance = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < monitors.size(); i++) {
        const ScreenBox& m = monitors[i].monitor;
        // Squared straight-line distance, in double because squared 64-bit gaps could overflow:
        // gaps of 30 and 40 give 2500 and beat a single gap of 60 with 3600.
        double dx = double(Gap(box.left, box.right, m.left, m.right));
        double dy = double(Gap(box.top, box.bottom, m.top, m.bottom));
        double d = dx * dx + dy * dy;
        if (d < bestDistance) {
            best = int(i);
            bestDistance = d;
        }
    }
    return best;
}

bool ReachableOnAMonitor(const MonitorList& monitors, const ScreenBox& box, int32_t reach) {
    // A box smaller than reach must be wholly visible: 20 wide with reach 50 needs 20. Both needs
    // must be met on the same monitor; parts on two monitors do not add up.
    const int64_t needW = std::min<int64_t>(int64_t(box.right) - box.left, reach);
    const int64_t needH = std::min<int64_t>(int64_t(box.bottom) - box.top, reach);
    if (needW <= 0 || needH <= 0) return false;
    for (const MonitorArea& m : monitors) {
        if (Overlap(box.left, box.right, m.monitor.left, m.monitor.right) >= needW &&
            Overlap(box.top, box.bottom, m.monitor.top, m.monitor.bottom) >= needH)
            return true;
    }
    return false;
}

ScreenBox BroughtOntoMonitor(const MonitorList& monitors, const ScreenBox& box, int32_t reach) {
    // The empty test has to come first, as MonitorOfBox would return -1 and be used as an index.
    if (monitors.empty() || ReachableOnAMonitor(monitors, box, reach)) return box;
    const MonitorArea& m = monitors[size_t(MonitorOfBox(monitors, box))];
    const ScreenBox& area = m.work.Empty() ? m.monitor : m.work;
    const int64_t w = int64_t(box.right) - box.left, h = int64_t(box.bottom) - box.top;
    if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX) return box;
    int32_t x = box.left, y = box.top;
    KeptInsideArea(x, y, int32_t(w), int32_t(h), area);
    // Both edges move by the same amount, which keeps the size: 1500..1700 in an area 0..1280 gets
    // x = 1080, a shift of -420, and ends at 1080..1280.
    return Shifted(box, Clamp32(int64_t(x) - box.left), Clamp32(int64_t(y) - box.top));
}

void KeptInsideArea(int32_t& x, int32_t& y, int32_t width, int32_t height, const ScreenBox& area) {
    int64_t nx = x, ny = y;
    if (nx + width > area.right) nx = int64_t(area.right) - width;
    if (ny + height > area.bottom) ny = int64_t(area.bottom) - height;
    // Left and top come last so that they win for an oversized box: width 1500 in 0..1280 gives
    // -220, then 0.
    if (nx < area.left) nx = area.left;
    if (ny < area.top) ny = area.top;
    x = Clamp32(nx);
    y = Clamp32(ny);
}

bool ParseMonitorList(const std::string& text, MonitorList& monitors) {
    MonitorList parsed;
    size_t start = 0;
    // The <= lets an empty last part be parsed, and so refused: empty text and a trailing
    // semicolon both return false.
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        const std::string part = text.substr(start, end - start);
        int32_t v[8];
        const bool withWork = ParseNumbers(part, v, 8);
        // Four numbers fail the try for eight, and this second parse then overwrites whatever that
        // left in v.
        if (!withWork && !ParseNumbers(part, v, 4)) return false;
        MonitorArea m;
        m.monitor = ScreenBox{v[0], v[1], v[2], v[3]};
        m.work = withWork ? ScreenBox{v[4], v[5], v[6], v[7]} : m.monitor;
        if (m.monitor.Empty() || m.work.Empty()) return false;
        m.primary = parsed.empty();
        parsed.push_back(m);
        start = end + 1;
    }
    if (parsed.empty()) return false;
    // Assigned only after every part has parsed, so a failure leaves the caller's list as it was.
    monitors = parsed;
    return true;
}

}  // namespace vg
