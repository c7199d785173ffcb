// The GDI canvas. A line is a two-point polygon: Polygon closes back to the
// first point, so unlike LineTo both end pixels are drawn.
#include "render/win32/gdi_canvas.h"

#include <vector>

namespace vg {

GdiCanvas::GdiCanvas(HDC dc) : dc_(dc) { SetPolyFillMode(dc_, WINDING); }

void GdiCanvas::DrawPolygon(const POINT* points, int count, uint32_t color) {
    HBRUSH brush = CreateSolidBrush(COLORREF(color));
    HPEN pen = CreatePen(PS_SOLID, 1, COLORREF(color));
    HGDIOBJ oldBrush = SelectObject(dc_, brush);
    HGDIOBJ oldPen = SelectObject(dc_, pen);
    Polygon(dc_, points, count);
    SelectObject(dc_, oldPen);
    SelectObject(dc_, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

void GdiCanvas::FillPolygon(const PixelPoint* points, int count, uint32_t color) {
    if (count < 2) return;
    POINT small[16];
    std::vector<POINT> large;
    POINT* p = small;
    if (count > 16) {
        large.resize(size_t(count));
        p = large.data();
    }
    for (int k = 0; k < count; k++) p[k] = POINT{points[k].x, points[k].y};
    DrawPolygon(p, count, color);
}

void GdiCanvas::DrawLine(PixelPoint a, PixelPoint b, uint32_t color) {
    POINT p[2] = {{a.x, a.y}, {b.x, b.y}};
    DrawPolygon(p, 2, color);
}

void GdiCanvas::SetPixel(PixelPoint p, uint32_t color) {
    ::SetPixel(dc_, p.x, p.y, COLORREF(color));
}

}  // namespace vg
