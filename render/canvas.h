// The canvas a frame is drawn onto. Colours are red | green << 8 | blue << 16.
// The GDI canvas and the software canvas are the only code that touches pixels.
#pragma once

#include <cstdint>

namespace vg {

struct PixelPoint {
    int32_t x, y;
};

class Canvas {
public:
    virtual ~Canvas() = default;
    // Fills by the nonzero winding rule and outlines in the same colour
    // (one pixel wide). Fewer than two points draw nothing.
    virtual void FillPolygon(const PixelPoint* points, int count, uint32_t color) = 0;
    // A one-pixel line including both end pixels.
    virtual void DrawLine(PixelPoint a, PixelPoint b, uint32_t color) = 0;
    virtual void SetPixel(PixelPoint p, uint32_t color) = 0;
};

}  // namespace vg
