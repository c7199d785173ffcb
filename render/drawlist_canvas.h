// The draw-list canvas: records every drawing call of a frame in order,
// optionally passing each on to another canvas. Tools write the list out
// and tests compare it.
#pragma once

#include <cstdint>
#include <vector>

#include "render/canvas.h"

namespace vg {

enum class PrimitiveKind { Polygon, Line, Pixel };

struct DrawPrimitive {
    PrimitiveKind kind;
    std::vector<PixelPoint> points;  // relative to the image's top-left
    uint32_t color;
};

class DrawListCanvas : public Canvas {
public:
    explicit DrawListCanvas(Canvas* next = nullptr) : next_(next) {}

    void FillPolygon(const PixelPoint* points, int count, uint32_t color) override;
    void DrawLine(PixelPoint a, PixelPoint b, uint32_t color) override;
    void SetPixel(PixelPoint p, uint32_t color) override;

    const std::vector<DrawPrimitive>& Primitives() const { return primitives_; }

private:
    Canvas* next_;
    std::vector<DrawPrimitive> primitives_;
};

}  // namespace vg
