// The GDI canvas. A line is a two-point polygon: Polygon closes back to the
// first point, so unlike LineTo both end pixels are drawn. A one-pixel
// solid pen and a solid brush of a colour draw the same pixels whether
// they are objects of their own or the context's DC_PEN and DC_BRUSH.
#include "render/win32/gdi_canvas.h"

#include <vector>

namespace vg {

GdiCanvas::GdiCanvas(HDC dc) : dc_(dc) {
    SetPolyFillMode(dc_, WINDING);
    oldPen_ = SelectObject(dc_, GetStockObject(DC_PEN));
    oldBrush_ = SelectObject(dc_, GetStockObject(DC_BRUSH));
}

GdiCanvas::~GdiCanvas() {
    SelectObject(dc_, oldPen_);
    SelectObject(dc_, oldBrush_);
}

void GdiCanvas::UseColor(uint32_t color) {
    COLORREF c = COLORREF(color);
    if (pen_ != c) {
        SetDCPenColor(dc_, c);
        pen_ = c;
    }
    if (brush_ != c) {
        SetDCBrushColor(dc_, c);
        brush_ = c;
    }
}

void GdiCanvas::DrawPolygon(const POINT* points, int count, uint32_t color) {
    UseColor(color);
    Polygon(dc_, points, count);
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
