// The GDI canvas: draws a frame into a memory device context.
#pragma once

#include <windows.h>

#include "render/canvas.h"

namespace vg {

class GdiCanvas : public Canvas {
public:
    explicit GdiCanvas(HDC dc) : dc_(dc) {}
    void FillPolygon(const PixelPoint* points, int count, uint32_t color) override;
    void DrawLine(PixelPoint a, PixelPoint b, uint32_t color) override;
    void SetPixel(PixelPoint p, uint32_t color) override;

private:
    HDC dc_;
};

}  // namespace vg
