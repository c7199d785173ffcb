// The GDI canvas: draws a frame into a device context (the frame's memory
// DC). Each fill and each edge line gets its own solid brush and one-pixel
// solid pen in its colour, deleted again at once; polygons are filled by
// the winding rule, which the canvas sets on the context.
#pragma once

#include <windows.h>

#include "render/canvas.h"

namespace vg {

class GdiCanvas : public Canvas {
public:
    explicit GdiCanvas(HDC dc);
    void FillPolygon(const PixelPoint* points, int count, uint32_t color) override;
    void DrawLine(PixelPoint a, PixelPoint b, uint32_t color) override;
    void SetPixel(PixelPoint p, uint32_t color) override;

private:
    // Polygon with a brush and a pen of the colour selected.
    void DrawPolygon(const POINT* points, int count, uint32_t color);

    HDC dc_;
};

}  // namespace vg
