// Moving and resizing the plant whose dialog is open: which part of its
// rectangle the mouse grabbed, and the rectangle a drag makes of it.
// Plain integer geometry, no platform types.
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>

namespace vg {

struct EditBox {
    int left, top, right, bottom;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const EditBox& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// What a drag does: move, or pull one edge or corner (bits combined).
enum EditZone : int {
    ZoneNone = 0,
    ZoneLeft = 1,
    ZoneTop = 2,
    ZoneRight = 4,
    ZoneBottom = 8,
    ZoneMove = 16,
};

// Size limits from the server (hook code 11); 0 means "not given".
struct EditLimits {
    int minWidth = 0, maxWidth = 0, minHeight = 0, maxHeight = 0;
};

// Grab band: `inside` pixels within the rectangle's edge and `outside`
// pixels beyond it (where the edit frame is drawn) resize; the rest of the
// rectangle moves.
inline int EditZoneAt(const EditBox& r, int x, int y, int inside, int outside) {
    if (x < r.left - outside || x >= r.right + outside || y < r.top - outside || y >= r.bottom + outside)
        return ZoneNone;
    // Small plants keep a middle to move them by.
    int band = std::max(0, std::min(inside, std::min(r.width(), r.height()) / 4));
    int zone = ZoneNone;
    if (x < r.left + band)
        zone |= ZoneLeft;
    else if (x >= r.right - band)
        zone |= ZoneRight;
    if (y < r.top + band)
        zone |= ZoneTop;
    else if (y >= r.bottom - band)
        zone |= ZoneBottom;
    return zone == ZoneNone ? ZoneMove : zone;
}

// The start rectangle moved by (dx, dy), kept on the surface (0, 0, width,
// height) along each axis where it fits, so a plant cannot be lost.
inline EditBox MoveEditBox(const EditBox& start, int dx, int dy, int surfaceWidth, int surfaceHeight) {
    int w = start.width(), h = start.height();
    int left = start.left + dx, top = start.top + dy;
    if (w <= surfaceWidth)
        left = std::clamp(left, 0, surfaceWidth - w);
    if (h <= surfaceHeight)
        top = std::clamp(top, 0, surfaceHeight - h);
    return EditBox{left, top, left + w, top + h};
}

// The start rectangle resized by pulling `zone` by (dx, dy), keeping
// height / width = aspect and the limits. The opposite edge or corner stays;
// pulling a side keeps the bottom (the pot) in place, pulling the top or
// bottom keeps the horizontal centre.
inline EditBox ResizeEditBox(const EditBox& start, int zone, int dx, int dy, double aspect,
                             const EditLimits& limits) {
    double w0 = start.width() > 0 ? start.width() : 1;
    double h0 = start.height() > 0 ? start.height() : 1;
    if (!(aspect > 0) || !std::isfinite(aspect))
        aspect = h0 / w0;

    bool horizontal = zone & (ZoneLeft | ZoneRight);
    bool vertical = zone & (ZoneTop | ZoneBottom);
    double wx = w0 + ((zone & ZoneLeft) ? -dx : (zone & ZoneRight) ? dx : 0);
    double hy = h0 + ((zone & ZoneTop) ? -dy : (zone & ZoneBottom) ? dy : 0);
    double wy = hy / aspect;
    double w = w0;
    if (horizontal && vertical)
        w = std::fabs(wx - w0) >= std::fabs(wy - w0) ? wx : wy;
    else if (horizontal)
        w = wx;
    else if (vertical)
        w = wy;

    double lo = std::max({1.0, static_cast<double>(limits.minWidth), limits.minHeight / aspect});
    double hi = static_cast<double>(INT_MAX / 4);
    if (limits.maxWidth > 0)
        hi = std::min(hi, static_cast<double>(limits.maxWidth));
    if (limits.maxHeight > 0)
        hi = std::min(hi, limits.maxHeight / aspect);
    if (hi < lo)
        hi = lo;  // limits that contradict each other: the minimums win
    w = std::clamp(w, lo, hi);
    int wi = std::max(1, static_cast<int>(std::lround(w)));
    int hi2 = std::max(1, static_cast<int>(std::lround(w * aspect)));

    EditBox r;
    if (zone & ZoneLeft)
        r.left = start.right - wi;
    else if (zone & ZoneRight)
        r.left = start.left;
    else
        r.left = (start.left + start.right) / 2 - wi / 2;
    r.right = r.left + wi;
    if (zone & ZoneTop)
        r.top = start.bottom - hi2;
    else if (zone & ZoneBottom)
        r.top = start.top;
    else
        r.top = start.bottom - hi2;
    r.bottom = r.top + hi2;
    return r;
}

}  // namespace vg
