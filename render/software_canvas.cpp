// The software canvas. The fill samples every row at its pixel centres
// (integer coordinates): an edge is active from its upper end down to,
// but not including, its lower end, and a span covers the pixels from the
// first one at or right of its left edge up to, but not including, the
// first one at or right of its right edge. The pen is Bresenham's line as
// GDI draws it, with the tie-breaking bias of its octants, end pixel left
// out; a polygon's outline is each of its edges, the closing one included.
#include "render/software_canvas.h"

#include <algorithm>
#include <cstdlib>

namespace vg {

namespace {

// ceil(a / b) for b > 0.
int64_t CeilDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if (a % b != 0 && a > 0) q++;
    return q;
}

// Octants numbered clockwise from +x (y down), 1 to 8; ties of |dx| and
// |dy| go to the y-major octants.
int Octant(int32_t dx, int32_t dy) {
    if (dy > 0) {
        if (dx > 0) return dx > dy ? 1 : 2;
        return -dx > dy ? 4 : 3;
    }
    if (dx < 0) return -dx > -dy ? 5 : 6;
    return dx > -dy ? 8 : 7;
}

}  // namespace

SoftwareCanvas::SoftwareCanvas(int32_t width, int32_t height)
    : width_(width > 0 ? width : 0),
      height_(height > 0 ? height : 0),
      pixels_(size_t(width_) * size_t(height_), 0) {}

void SoftwareCanvas::Plot(int32_t x, int32_t y, uint32_t color) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[size_t(y) * width_ + x] = color;
}

void SoftwareCanvas::SetPixel(PixelPoint p, uint32_t color) { Plot(p.x, p.y, color); }

void SoftwareCanvas::PenLine(PixelPoint a, PixelPoint b, uint32_t color) {
    int32_t dx = b.x - a.x, dy = b.y - a.y;
    if (dx == 0 && dy == 0) return;
    if (dy == 0) {
        int32_t step = dx > 0 ? 1 : -1;
        for (int32_t x = a.x; x != b.x; x += step) Plot(x, a.y, color);
        return;
    }
    if (dx == 0) {
        int32_t step = dy > 0 ? 1 : -1;
        for (int32_t y = a.y; y != b.y; y += step) Plot(a.x, y, color);
        return;
    }
    int octant = Octant(dx, dy);
    int bias = (octant == 3 || octant == 5 || octant == 6 || octant == 8) ? 1 : 0;
    int32_t xInc = dx > 0 ? 1 : -1, yInc = dy > 0 ? 1 : -1;
    int64_t adx = std::llabs(dx), ady = std::llabs(dy);
    int32_t x = a.x, y = a.y;
    if (adx > ady) {
        int64_t err = 2 * ady - adx;
        for (int64_t n = adx; n > 0; n--) {
            Plot(x, y, color);
            if (err + bias > 0) {
                y += yInc;
                err += 2 * ady - 2 * adx;
            } else {
                err += 2 * ady;
            }
            x += xInc;
        }
    } else {
        int64_t err = 2 * adx - ady;
        for (int64_t n = ady; n > 0; n--) {
            Plot(x, y, color);
            if (err + bias > 0) {
                x += xInc;
                err += 2 * adx - 2 * ady;
            } else {
                err += 2 * adx;
            }
            y += yInc;
        }
    }
}

void SoftwareCanvas::FillInterior(const PixelPoint* p, int count, uint32_t color) {
    int32_t top = p[0].y, bottom = p[0].y;
    for (int k = 1; k < count; k++) {
        top = std::min(top, p[k].y);
        bottom = std::max(bottom, p[k].y);
    }
    top = std::max(top, 0);
    bottom = std::min(bottom, height_);
    for (int32_t y = top; y < bottom; y++) {
        crossings_.clear();
        for (int k = 0; k < count; k++) {
            PixelPoint a = p[k], b = p[(k + 1) % count];
            if (a.y == b.y) continue;
            bool upward = b.y < a.y;
            if (upward) std::swap(a, b);
            if (y < a.y || y >= b.y) continue;
            int64_t dy = int64_t(b.y) - a.y;
            int64_t x = CeilDiv(int64_t(a.x) * dy + (int64_t(y) - a.y) * (int64_t(b.x) - a.x), dy);
            crossings_.push_back(x * 2 + (upward ? 1 : 0));
        }
        std::sort(crossings_.begin(), crossings_.end());
        int winding = 0;
        for (size_t k = 0; k + 1 < crossings_.size(); k++) {
            winding += (crossings_[k] & 1) ? -1 : 1;
            if (winding == 0) continue;
            int64_t from = crossings_[k] >> 1, to = crossings_[k + 1] >> 1;
            from = std::max<int64_t>(from, 0);
            to = std::min<int64_t>(to, width_);
            for (int64_t x = from; x < to; x++) pixels_[size_t(y) * width_ + size_t(x)] = color;
        }
    }
}

void SoftwareCanvas::FillPolygon(const PixelPoint* points, int count, uint32_t color) {
    if (count < 2) return;
    FillInterior(points, count, color);
    for (int k = 0; k < count; k++) PenLine(points[k], points[(k + 1) % count], color);
}

void SoftwareCanvas::DrawLine(PixelPoint a, PixelPoint b, uint32_t color) {
    // A two-point polygon: no interior, the pen there and back.
    PenLine(a, b, color);
    PenLine(b, a, color);
}

std::vector<uint8_t> SoftwareCanvas::Mask() const {
    std::vector<uint8_t> mask(pixels_.size());
    for (size_t k = 0; k < pixels_.size(); k++) mask[k] = pixels_[k] == 0 ? 1 : 0;
    return mask;
}

}  // namespace vg
