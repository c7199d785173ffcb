// The software canvas: GDI's pixel rules for polygons, lines and pixels,
// clipping at the picture's border, and the mask.
#include <gtest/gtest.h>

#include <string>

#include "render/software_canvas.h"

namespace vg {
namespace {

// The picture as rows of '#' (drawn) and '.' (black).
std::string Picture(const SoftwareCanvas& c) {
    std::string s;
    for (int32_t y = 0; y < c.Height(); y++) {
        for (int32_t x = 0; x < c.Width(); x++) s += c.Pixel(x, y) ? '#' : '.';
        s += '\n';
    }
    return s;
}

struct ShapeCase {
    const char* name;
    std::vector<PixelPoint> points;  // a polygon, or a line when two and line
    bool line;
    const char* picture;
};

class SoftwareShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(SoftwareShapes, DrawTheirPixels) {
    const ShapeCase& c = GetParam();
    SoftwareCanvas canvas(7, 5);
    if (c.line)
        canvas.DrawLine(c.points[0], c.points[1], 0x0A0A0A);
    else
        canvas.FillPolygon(c.points.data(), int(c.points.size()), 0x0A0A0A);
    EXPECT_EQ(Picture(canvas), c.picture);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SoftwareShapes,
    ::testing::Values(
        // Interior [1, 4) x [1, 3) plus the outline of every edge.
        ShapeCase{"SquareWithItsOutline", {{1, 1}, {4, 1}, {4, 3}, {1, 3}}, false,
                  ".......\n.####..\n.####..\n.####..\n.......\n"},
        ShapeCase{"LineIncludesBothEnds", {{0, 0}, {6, 2}}, true,
                  "##.....\n..###..\n.....##\n.......\n.......\n"},
        ShapeCase{"LineBackwardsIsTheSame", {{6, 2}, {0, 0}}, true,
                  "##.....\n..###..\n.....##\n.......\n.......\n"},
        ShapeCase{"SteepLine", {{1, 0}, {2, 4}}, true,
                  ".#.....\n.#.....\n.#.....\n..#....\n..#....\n"},
        ShapeCase{"ZeroLengthLineDrawsNothing", {{3, 3}, {3, 3}}, true,
                  ".......\n.......\n.......\n.......\n.......\n"},
        ShapeCase{"OnePointPolygonDrawsNothing", {{3, 3}}, false,
                  ".......\n.......\n.......\n.......\n.......\n"},
        ShapeCase{"TwoPointPolygonIsALine", {{0, 4}, {6, 4}}, false,
                  ".......\n.......\n.......\n.......\n#######\n"},
        ShapeCase{"CoincidentCornersDrawNothing", {{2, 2}, {2, 2}, {2, 2}}, false,
                  ".......\n.......\n.......\n.......\n.......\n"},
        ShapeCase{"ClippedAtTheBorder", {{-3, -3}, {20, -3}, {20, 1}, {-3, 1}}, false,
                  "#######\n#######\n.......\n.......\n.......\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SoftwareCanvas, OverlapsAreFilledByTheNonzeroRule) {
    // Two passes round the same square: winding 2 inside, still filled.
    SoftwareCanvas canvas(9, 9);
    std::vector<PixelPoint> twice = {{1, 1}, {7, 1}, {7, 7}, {1, 7}, {1, 1}, {7, 1}, {7, 7}, {1, 7}};
    canvas.FillPolygon(twice.data(), int(twice.size()), 0x123456);
    EXPECT_EQ(canvas.Pixel(4, 4), 0x123456u);
    // A bow tie: both lobes filled, nothing outside them.
    SoftwareCanvas bow(9, 9);
    std::vector<PixelPoint> tie = {{0, 0}, {8, 8}, {8, 0}, {0, 8}};
    bow.FillPolygon(tie.data(), 4, 1);
    EXPECT_EQ(bow.Pixel(1, 4), 1u);
    EXPECT_EQ(bow.Pixel(7, 4), 1u);
    EXPECT_EQ(bow.Pixel(4, 1), 0u);
}

TEST(SoftwareCanvas, PixelsOutsideAreIgnoredAndTheMaskMarksBlack) {
    SoftwareCanvas canvas(3, 2);
    canvas.SetPixel({-1, 0}, 5);
    canvas.SetPixel({3, 1}, 5);
    canvas.SetPixel({1, 1}, 0x0A0A0A);
    EXPECT_EQ(canvas.Mask(), (std::vector<uint8_t>{1, 1, 1, 1, 0, 1}));
}

}  // namespace
}  // namespace vg
