// The software canvas: a 32-bit picture in memory (colour values as the
// frame gives them, 0 = black = transparent) that follows GDI's pixel
// rules: polygons filled by the nonzero winding rule with the top-left
// convention and outlined by the pen's lines, lines drawn as a two-point
// polygon (both end pixels), single pixels. Drawing outside is clipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/canvas.h"

namespace vg {

class SoftwareCanvas : public Canvas {
public:
    SoftwareCanvas(int32_t width, int32_t height);

    void FillPolygon(const PixelPoint* points, int count, uint32_t color) override;
    void DrawLine(PixelPoint a, PixelPoint b, uint32_t color) override;
    void SetPixel(PixelPoint p, uint32_t color) override;

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    uint32_t Pixel(int32_t x, int32_t y) const { return pixels_[size_t(y) * width_ + x]; }
    const std::vector<uint32_t>& Pixels() const { return pixels_; }

    // The mask of the picture, row by row: 1 where it is black
    // (transparent), 0 where the plant is.
    std::vector<uint8_t> Mask() const;

private:
    void Plot(int32_t x, int32_t y, uint32_t color);
    // GDI's pen line from a towards b: a included, b left out.
    void PenLine(PixelPoint a, PixelPoint b, uint32_t color);
    void FillInterior(const PixelPoint* points, int count, uint32_t color);

    int32_t width_, height_;
    std::vector<uint32_t> pixels_;
    std::vector<int64_t> crossings_;  // scratch: (x << 1) | upward, per row
};

}  // namespace vg
