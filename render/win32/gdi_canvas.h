// The GDI canvas: draws a frame into a device context (the frame's memory
// DC). Fills and edge lines use the context's own pen and brush (the stock
// DC_PEN and DC_BRUSH, selected once), whose colour is set per face, so no
// GDI object is made or deleted while drawing; polygons are filled by the
// winding rule, which the canvas sets on the context. The context's former
// pen and brush are selected again when the canvas goes.
#pragma once

#include <windows.h>

#include "render/canvas.h"

namespace vg {

class GdiCanvas : public Canvas {
public:
    explicit GdiCanvas(HDC dc);
    ~GdiCanvas();
    GdiCanvas(const GdiCanvas&) = delete;
    GdiCanvas& operator=(const GdiCanvas&) = delete;

    void FillPolygon(const PixelPoint* points, int count, uint32_t color) override;
    void DrawLine(PixelPoint a, PixelPoint b, uint32_t color) override;
    void SetPixel(PixelPoint p, uint32_t color) override;

private:
    // Polygon with pen and brush in the colour.
    void DrawPolygon(const POINT* points, int count, uint32_t color);
    void UseColor(uint32_t color);

    HDC dc_;
    HGDIOBJ oldPen_;
    HGDIOBJ oldBrush_;
    COLORREF pen_ = CLR_INVALID;    // the colours now set, CLR_INVALID at first
    COLORREF brush_ = CLR_INVALID;
};

}  // namespace vg
