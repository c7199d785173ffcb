// The draw-list canvas: a polygon of fewer than two points is recorded too,
// although it draws nothing.
#include "render/drawlist_canvas.h"

namespace vg {

void DrawListCanvas::FillPolygon(const PixelPoint* points, int count, uint32_t color) {
    DrawPrimitive p{PrimitiveKind::Polygon, {}, color};
    if (count > 0) p.points.assign(points, points + count);
    primitives_.push_back(std::move(p));
    if (next_) next_->FillPolygon(points, count, color);
}

void DrawListCanvas::DrawLine(PixelPoint a, PixelPoint b, uint32_t color) {
    primitives_.push_back(DrawPrimitive{PrimitiveKind::Line, {a, b}, color});
    if (next_) next_->DrawLine(a, b, color);
}

void DrawListCanvas::SetPixel(PixelPoint p, uint32_t color) {
    primitives_.push_back(DrawPrimitive{PrimitiveKind::Pixel, {p}, color});
    if (next_) next_->SetPixel(p, color);
}

}  // namespace vg
