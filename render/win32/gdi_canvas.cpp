// Stub: replaced by the real implementation.
#include "render/win32/gdi_canvas.h"
namespace vg {
void GdiCanvas::FillPolygon(const PixelPoint*, int, uint32_t) {}
void GdiCanvas::DrawLine(PixelPoint, PixelPoint, uint32_t) {}
void GdiCanvas::SetPixel(PixelPoint, uint32_t) {}
}
