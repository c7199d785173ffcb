// Frame building: what is measured and drawn, in which order, the corner
// points and marks, the image rectangle, the size limits and abandoning.
#include <gtest/gtest.h>

#include <cstring>

#include "render/drawlist_canvas.h"
#include "render/frame.h"
#include "render/frame_sort.h"
#include "render/software_canvas.h"
#include "tests/native/render_fixture.h"

namespace vg {
namespace {

using test::Corner;
using test::Entry;
using test::RenderPlant;
using test::Rgb;

// Builds small plants in RenderPlant, lets FrameBuilder turn them into a frame and compares the
// outcome with numbers worked out by hand; SortOrder is tested by itself. DrawFrame runs the
// builder's steps in order: Measure finds the extents and settles the size factor, Place fixes the
// rectangle, and Draw sends primitives to a canvas. Measure may write the size factor into the
// plant's header, so tests that compare bytes copy the header or the plant beforehand. In a
// vertex, y runs to the right and z upwards on the picture, while x decides the drawing order.
const FrameInputs kScreen{1000, 800, 10.0};  // 10 pixels per unit at sizeScale 1

// The outcome of one DrawFrame call. If measured is false the other fields keep their defaults; if
// only drawn is false, primitives holds what reached the canvas before the frame was abandoned.
struct Drawn {
    bool measured = false, drawn = false;
    FrameRect rect{};
    double pixelsPerUnit = 0, sizeScale = 0;
    std::vector<DrawPrimitive> primitives;
};

// Takes the plant by non-const reference because Measure may store a new size factor in its
// header. The default KeepGoing holds two null pointers, with which a frame runs to its end.
Drawn DrawFrame(Plant& plant, const FrameInputs& in = kScreen, KeepGoing keepGoing = {nullptr, nullptr}) {
    Drawn d;
    FrameBuilder frame(plant, in);
    d.measured = frame.Measure(keepGoing);
    // Place and Draw need the extents of a finished first pass, so an abandoned one ends here.
    if (!d.measured) return d;
    frame.Place();
    d.rect = frame.Rect();
    d.pixelsPerUnit = frame.PixelsPerUnit();
    d.sizeScale = frame.SizeScale();
    DrawListCanvas list;
    d.drawn = frame.Draw(list, keepGoing);
    // Copied whatever Draw returned, so that a test can look at the part of a picture drawn before
    // the stop.
    d.primitives = list.Primitives();
    return d;
}

// Compares corner by corner in order, so the same outline started from another corner counts as
// different. The size check comes first because the loop indexes b by the length of a.
bool SamePoints(const std::vector<PixelPoint>& a, const std::vector<PixelPoint>& b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); k++)
        if (a[k].x != b[k].x || a[k].y != b[k].y) return false;
    return true;
}

// Each colour comes as the ramp entry put into the plant and the value expected on the canvas. The
// two differ: a channel of 0 is drawn as 10, so Entry(0, 255, 0, 0) gives Rgb(255, 10, 10).
const uint32_t kRed = Entry(0, 255, 0, 0), kGreen = Entry(0, 0, 255, 0), kBlue = Entry(0, 0, 0, 255);
const uint32_t kRedValue = Rgb(255, 10, 10), kGreenValue = Rgb(10, 255, 10), kBlueValue = Rgb(10, 10, 255);

// --- sort ----------------------------------------------------------------------

TEST(SortOrder, AscendingKeysWithEqualKeysInTheQuicksortsOrder) {
    // The sort is not stable, and the order it leaves among equal keys is fixed here because it
    // decides which of two equally deep shapes is painted over the other. For keys {2, 1, 2, 1, 2}
    // the ones come out as refs 1, 3 and the twos as 4, 2, 0, not 0, 2, 4.
    struct Case {
        const char* name;
        std::vector<double> keys;
        std::vector<uint32_t> refs;  // expected order of refs (ref = input index)
    } cases[] = {
        {"sorted", {1, 2, 3}, {0, 1, 2}},
        {"reversed", {3, 2, 1}, {2, 1, 0}},
        {"threeEqual", {1, 1, 1}, {1, 2, 0}},
        {"equalAroundPivot", {2, 1, 2, 1, 2}, {1, 3, 4, 2, 0}},
        {"manyEqualOnBothSides", {3, 3, 1, 3, 2, 3, 3}, {2, 4, 5, 6, 0, 3, 1}},
        {"single", {5}, {0}},
    };
    for (const Case& c : cases) {
        std::vector<OrderEntry> e;
        for (uint32_t k = 0; k < c.keys.size(); k++) e.push_back(OrderEntry{c.keys[k], k});
        // Both bounds are inclusive, hence size minus one; a single entry is the range 0 to 0.
        SortOrder(e.data(), 0, int32_t(e.size()) - 1);
        std::vector<uint32_t> got;
        for (const OrderEntry& x : e) got.push_back(x.ref);
        EXPECT_EQ(got, c.refs) << c.name;
    }
}

TEST(SortOrder, LongInputsComeOutSorted) {
    std::vector<OrderEntry> e;
    // A fixed seed gives the same 5000 keys on every run. The multiplication wraps modulo 2^32,
    // which unsigned arithmetic defines, and the remainder leaves keys from 0 to 99, so many of
    // them are equal.
    uint32_t s = 12345;
    for (uint32_t k = 0; k < 5000; k++) {
        s = s * 214013 + 2531011;
        e.push_back(OrderEntry{double((s >> 16) % 100), k});
    }
    // Only the keys are checked after this, since the expected order among equal ones is covered
    // by the short cases above.
    SortOrder(e.data(), 0, int32_t(e.size()) - 1);
    for (size_t k = 1; k < e.size(); k++) ASSERT_LE(e[k - 1].key, e[k].key);
    // Already sorted input of the same length stays in order (and the stack
    // stays shallow).
    SortOrder(e.data(), 0, int32_t(e.size()) - 1);
    for (size_t k = 1; k < e.size(); k++) ASSERT_LE(e[k - 1].key, e[k].key);
}

// --- what is drawn and in which order -----------------------------------------------

TEST(Frame, ProfilesWithoutMeshColumnsAreNeitherMeasuredNorDrawn) {
    // The second mesh is far larger than the first, so it would show up in the rectangle even if
    // only measured: its y from -50 to 50 would make the image 100 * 10 + 2 = 1002 pixels wide
    // instead of 22.
    RenderPlant fx;
    int32_t drawn = fx.PlainKind(1, {{0, 0, 0}, {0, 2, 0}, {0, 0, 2}}, {{0, 1, 2}}, kRed);
    int32_t undrawnMesh = fx.Mesh(1, {{0, -50, -50}, {0, 50, 50}, {0, 50, -50}},
                                  {{fx.PlainColorSet(kBlue), {0, 1, 2}}});
    int32_t model = fx.Model(undrawnMesh);
    // Clearing the column count is what hides the model; its mesh and colour set stay in place and
    // complete.
    Set(fx.b.Table(model), DrawingModel::meshColumns, 0u);
    fx.Element(drawn, Vec3{0, 0, 0});
    fx.Element(fx.Kind(model), Vec3{5, 0, 0});
    Plant plant = fx.Build();
    Drawn d = DrawFrame(plant);
    ASSERT_TRUE(d.drawn);
    ASSERT_EQ(d.primitives.size(), 1u);
    EXPECT_EQ(d.primitives[0].color, kRedValue);
    // Extents of the drawn triangle alone: y 0..2, z 0..2 at 10 px per unit.
    EXPECT_EQ(d.rect.right - d.rect.left, 22);
    EXPECT_EQ(d.rect.bottom - d.rect.top, 22);
}

TEST(Frame, RootIsNeverDrawn) {
    RenderPlant fx;
    int32_t kind = fx.PlainKind(1, {{0, 0, 0}, {0, 2, 0}, {0, 0, 2}}, {{0, 1, 2}}, kRed);
    // Element 0 is the root. It gets a drawable kind and a size, so that nothing but its being the
    // root can keep it out; if it were drawn, there would be two primitives.
    Set(fx.b.Element(0), ElementRecord::kind, kind);
    Set(fx.b.Element(0), ElementRecord::sizeX, 1.0);
    fx.Element(kind, Vec3{0, 0, 0});
    Plant plant = fx.Build();
    EXPECT_EQ(DrawFrame(plant).primitives.size(), 1u);
}

TEST(Frame, ElementsAreDrawnByTheXOfTheirBasePoint) {
    struct Case {
        const char* name;
        double firstX, secondX;
        std::vector<uint32_t> colors;
    } cases[] = {
        {"indexOrderWhenAscending", -1, 1, {kRedValue, kGreenValue}},
        {"smallerXFirst", 1, -1, {kGreenValue, kRedValue}},
    };
    // The two triangles cover the same pixels and differ in colour and x alone, so the list of
    // colours shows the order. Smaller x goes first, which lets the shape with the larger x cover
    // it.
    for (const Case& c : cases) {
        RenderPlant fx;
        int32_t red = fx.PlainKind(1, {{0, 0, 0}, {0, 2, 0}, {0, 0, 2}}, {{0, 1, 2}}, kRed);
        int32_t green = fx.PlainKind(1, {{0, 0, 0}, {0, 2, 0}, {0, 0, 2}}, {{0, 1, 2}}, kGreen);
        fx.Element(red, Vec3{c.firstX, 0, 0});
        fx.Element(green, Vec3{c.secondX, 0, 0});
        Plant plant = fx.Build();
        Drawn d = DrawFrame(plant);
        std::vector<uint32_t> got;
        for (const DrawPrimitive& p : d.primitives) got.push_back(p.color);
        EXPECT_EQ(got, c.colors) << c.name;
    }
}

TEST(Frame, FacesAreDrawnByTheXOfTheirCentroid) {
    // Face A (vertices 0-2) sits at x 4, face B (3-5) at x 1: B first.
    RenderPlant fx;
    // Face B has its corners at x 0, 2 and 1, so its centroid lies at x 1. It stands second in the
    // mesh, and coming out first shows that the order in the mesh does not decide.
    int32_t red = fx.PlainColorSet(kRed), blue = fx.PlainColorSet(kBlue);
    int32_t mesh = fx.Mesh(1,
                           {{4, 0, 0}, {4, 1, 0}, {4, 0, 1}, {0, 2, 0}, {2, 3, 0}, {1, 2, 1}},
                           {{red, {0, 1, 2}}, {blue, {3, 4, 5}}});
    fx.Element(fx.Kind(fx.Model(mesh)), Vec3{0, 0, 0});
    Plant plant = fx.Build();
    Drawn d = DrawFrame(plant);
    ASSERT_EQ(d.primitives.size(), 2u);
    EXPECT_EQ(d.primitives[0].color, kBlueValue);
    EXPECT_EQ(d.primitives[1].color, kRedValue);
}

// --- corners and marks -----------------------------------------------------------

struct MarkCase {
    // Serves as the name of the test as well, so it has to be unique and made of letters, digits
    // or underscores.
    const char* name;
    std::vector<uint32_t> corners;
    // Expected primitives after the fill polygon: kind and the corner
    // indices of its points.
    std::vector<std::pair<PrimitiveKind, std::vector<int>>> edges;
};

// One face with marked corners per case. Mark 1 draws a line to its corner from the one before,
// with the last corner standing before the first; mark 2 draws a dot at its corner. Other marks
// add nothing to the fill.
class FaceMarks : public ::testing::TestWithParam<MarkCase> {};

TEST_P(FaceMarks, DrawTheirEdgesAndDots) {
    const MarkCase& c = GetParam();
    RenderPlant fx;
    // Vertices at (y, z) = (0, 2), (2, 2), (0, 0): points (0, 0), (20, 0), (0, 20).
    int32_t kind = fx.PlainKind(1, {{0, 0, 2}, {0, 2, 2}, {0, 0, 0}}, {c.corners}, kRed);
    fx.Element(kind, Vec3{0, 0, 0});
    Plant plant = fx.Build();
    Drawn d = DrawFrame(plant);
    const PixelPoint at[] = {{0, 0}, {20, 0}, {0, 20}};
    ASSERT_EQ(d.primitives.size(), 1 + c.edges.size()) << c.name;
    std::vector<PixelPoint> fill;
    // The mask keeps the low 28 bits, which hold the vertex index, and drops the mark in the four
    // bits above.
    for (uint32_t corner : c.corners) fill.push_back(at[corner & 0xFFFFFFF]);
    EXPECT_EQ(d.primitives[0].kind, PrimitiveKind::Polygon);
    EXPECT_TRUE(SamePoints(d.primitives[0].points, fill));
    for (size_t k = 0; k < c.edges.size(); k++) {
        const DrawPrimitive& p = d.primitives[1 + k];
        EXPECT_EQ(p.kind, c.edges[k].first) << c.name;
        std::vector<PixelPoint> want;
        for (int v : c.edges[k].second) want.push_back(at[v]);
        EXPECT_TRUE(SamePoints(p.points, want)) << c.name << " primitive " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FaceMarks,
    ::testing::Values(
        MarkCase{"OneCornerDot", {Corner(1, 2)}, {{PrimitiveKind::Pixel, {1}}}},
        MarkCase{"TriangleWithoutMarks", {Corner(0), Corner(1), Corner(2)}, {}},
        MarkCase{"MarkOneOnFirstClosesFromLast", {Corner(0, 1), Corner(1), Corner(2)},
                 {{PrimitiveKind::Line, {2, 0}}}},
        MarkCase{"MarkOneOnSecondFromFirst", {Corner(0), Corner(1, 1), Corner(2)},
                 {{PrimitiveKind::Line, {0, 1}}}},
        MarkCase{"DotsAndEdgesInCornerOrderFirstLast",
                 {Corner(0, 2), Corner(1, 1), Corner(2, 2)},
                 {{PrimitiveKind::Line, {0, 1}}, {PrimitiveKind::Pixel, {2}}, {PrimitiveKind::Pixel, {0}}}},
        MarkCase{"OtherMarksDrawNothing", {Corner(0, 3), Corner(1, 15), Corner(2)}, {}},
        MarkCase{"TwoCornersAreALine", {Corner(0), Corner(1, 1)}, {{PrimitiveKind::Line, {0, 1}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The far vertices belong to no face but still count for the extents, which run from 0 to 3 both
// ways. The dot at y 1, z 1 therefore lands at (1 - 0) * 10 = 10 across and (3 - 1) * 10 = 20
// down. The fill polygon of one point sets no pixel on this canvas.
TEST(FaceMarks, OneCornerDotSetsExactlyOnePixelInTheEdgeColour) {
    RenderPlant fx;
    int32_t fill = fx.Ramp(kRed), edge = fx.Ramp(kBlue);
    // The first six ramps colour the fill and the last six the edges, so a dot drawn with a fill
    // ramp would come out red.
    int32_t set = fx.ColorSetOf({fill, fill, fill, fill, fill, fill, edge, edge, edge, edge, edge, edge},
                                fx.Constant(0), fx.Constant(0));
    // The dot, and a far vertex to give the picture some size.
    int32_t mesh = fx.Mesh(1, {{0, 1, 1}, {0, 0, 0}, {0, 3, 3}}, {{set, {Corner(0, 2)}}});
    fx.Element(fx.Kind(fx.Model(mesh)), Vec3{0, 0, 0});
    Plant plant = fx.Build();
    FrameBuilder frame(plant, kScreen);
    ASSERT_TRUE(frame.Measure({nullptr, nullptr}));
    frame.Place();
    SoftwareCanvas canvas(frame.Width(), frame.Height());
    ASSERT_TRUE(frame.Draw(canvas, {nullptr, nullptr}));
    int lit = 0;
    // Untouched pixels are 0, and a drawn colour has no channel below 10, so nonzero means drawn.
    for (uint32_t v : canvas.Pixels()) lit += v != 0;
    EXPECT_EQ(lit, 1);
    EXPECT_EQ(canvas.Pixel(10, 20), kBlueValue);
}

// --- the rectangle and the size limits ------------------------------------------------

TEST(Frame, ImageIsTwoPixelsLargerThanTheTruncatedExtents) {
    // unit 100: y from -0.55 to 1.27, z from 0.31 to 3.09, at 10 px per unit.
    RenderPlant fx;
    // The first argument divides the vertex numbers: 127 at unit 100 is 1.27, or 12.7 pixels.
    int32_t kind = fx.PlainKind(100, {{0, -55, 31}, {0, 127, 309}, {0, 0, 100}}, {{0, 1, 2}}, kRed);
    fx.Element(kind, Vec3{0, 0, 0});
    Plant plant = fx.Build();
    Drawn d = DrawFrame(plant);
    // x0 = 500, y0 = 600.
    EXPECT_EQ(d.rect.left, 500 + -5 - 1);
    // Extents are cut towards zero before one pixel is added on each side: -5.5 becomes -5 and
    // 12.7 becomes 12. That gives 494 to 513 across, 19 pixels wide, and 569 to 598 down, 29
    // pixels high.
    EXPECT_EQ(d.rect.right, 500 + 12 + 1);
    EXPECT_EQ(d.rect.top, 600 - 30 - 1);
    EXPECT_EQ(d.rect.bottom, 600 - 3 + 1);
    EXPECT_EQ(d.rect.right - d.rect.left, 12 - -5 + 2);
    EXPECT_EQ(d.rect.bottom - d.rect.top, 30 - 3 + 2);
    EXPECT_DOUBLE_EQ(d.pixelsPerUnit, 10);
}

TEST(Frame, AnchorIsAScreenPointTheRectangleIsInTheTargetsCoordinates) {
    // The target's (0, 0) at (-1280, -200) on the screen: everything moves
    // right by 1280 and down by 200, the pictures stay the same.
    RenderPlant fx;
    int32_t kind = fx.PlainKind(100, {{0, -55, 31}, {0, 127, 309}, {0, 0, 100}}, {{0, 1, 2}}, kRed);
    fx.Element(kind, Vec3{0, 0, 0});
    Plant plant = fx.Build();
    // Copied before the first frame, which may write to the header, so that both frames start from
    // equal bytes.
    Plant moved = plant;
    Drawn at = DrawFrame(plant);
    FrameInputs shifted = kScreen;
    // The origin is subtracted from the screen position, so a negative one moves the rectangle to
    // the right and down.
    shifted.originX = -1280;
    shifted.originY = -200;
    Drawn d = DrawFrame(moved, shifted);
    EXPECT_EQ(d.rect.left, at.rect.left + 1280);
    EXPECT_EQ(d.rect.right, at.rect.right + 1280);
    EXPECT_EQ(d.rect.top, at.rect.top + 200);
    EXPECT_EQ(d.rect.bottom, at.rect.bottom + 200);
    ASSERT_EQ(d.primitives.size(), at.primitives.size());
    // Points count from the image's own corner, which is why the shift must not reach them.
    EXPECT_TRUE(SamePoints(d.primitives[0].points, at.primitives[0].points));
    EXPECT_EQ(moved.header, plant.header);
}

struct LimitCase {
    const char* name;
    // The limits are shares of the screen's width and height. A least value of 0 and a greatest of
    // 1e9 leave the factor alone in these cases.
    double sizeScale, minWidth, maxWidth, minHeight, maxHeight;
    double expected;
};

class SizeLimits : public ::testing::TestWithParam<LimitCase> {};

// A limit turns into a factor by dividing its pixels by the extent and by the 10 pixels per unit.
// In the last case a greatest height of 0.25 lowers 8 to 800 * 0.25 / 4 / 10 = 5, then a least
// width of 0.12 raises that to 1000 * 0.12 / 2 / 10 = 6, so the later limit wins.
TEST_P(SizeLimits, ClampSizeScaleInTheirOrder) {
    const LimitCase& c = GetParam();
    RenderPlant fx;
    // dy = 2, dz = 4 world units.
    int32_t kind = fx.PlainKind(1, {{0, 0, 0}, {0, 2, 0}, {0, 0, 4}}, {{0, 1, 2}}, kRed);
    fx.Element(kind, Vec3{0, 0, 0});
    uint8_t* h = fx.Header();
    Set(h, PlantHeader::sizeScale, c.sizeScale);
    Set(h, PlantHeader::minWidth, c.minWidth);
    Set(h, PlantHeader::maxWidth, c.maxWidth);
    Set(h, PlantHeader::minHeight, c.minHeight);
    Set(h, PlantHeader::maxHeight, c.maxHeight);
    Plant plant = fx.Build();
    Drawn d = DrawFrame(plant);
    EXPECT_DOUBLE_EQ(d.sizeScale, c.expected);
    // The clamped factor is also stored in the plant, so the next frame starts from it.
    EXPECT_DOUBLE_EQ(Get(plant.header.data(), PlantHeader::sizeScale), c.expected);
    EXPECT_DOUBLE_EQ(d.pixelsPerUnit, 10 * c.expected);
    // Drawn at the clamped size, the triangle fills its image exactly.
    int32_t height = d.rect.bottom - d.rect.top;
    // At factor 5 there are 50 pixels per unit, so the height is 50 * 4 + 2 = 202. The top vertex
    // then has y 0 and the bottom ones y 200, which is height - 2.
    EXPECT_EQ(height, int32_t(d.pixelsPerUnit * 4) + 2) << c.name;
    EXPECT_EQ(d.primitives[0].points[2].y, 0);
    EXPECT_EQ(d.primitives[0].points[0].y, height - 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SizeLimits,
    ::testing::Values(
        LimitCase{"WithinTheLimits", 1, 0, 1e9, 0, 1e9, 1},
        // 800 * 0.25 / 4 / 10 = 5
        LimitCase{"ByGreatestHeight", 8, 0, 1e9, 0, 0.25, 5},
        // 800 * 0.1 / 4 / 10 = 2
        LimitCase{"ByLeastHeight", 1, 0, 1e9, 0.1, 1e9, 2},
        // 1000 * 0.08 / 2 / 10 = 4
        LimitCase{"ByGreatestWidth", 8, 0, 0.08, 0, 1e9, 4},
        // 1000 * 0.1 / 2 / 10 = 5
        LimitCase{"ByLeastWidth", 1, 0.1, 1e9, 0, 1e9, 5},
        // the greatest height asks for 5, the least width for 6: 6 wins
        LimitCase{"LeastWidthWinsOverGreatestHeight", 8, 0.12, 1e9, 0, 0.25, 6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Frame, WithoutAnyVertexKeepsSizeScaleAndDrawsAnEmptyPicture) {
    RenderPlant fx;
    int32_t mesh = fx.Mesh(1, {}, {});
    fx.Element(fx.Kind(fx.Model(mesh)), Vec3{0, 0, 0});
    Set(fx.Header(), PlantHeader::sizeScale, 1.5);
    Set(fx.Header(), PlantHeader::maxHeight, 0.001);
    Plant plant = fx.Build();
    Drawn d = DrawFrame(plant);
    ASSERT_TRUE(d.drawn);
    EXPECT_EQ(Get(plant.header.data(), PlantHeader::sizeScale), 1.5);
    EXPECT_EQ(d.rect.left, 499);
    EXPECT_EQ(d.rect.top, 599);
    EXPECT_EQ(d.rect.right, 501);
    EXPECT_EQ(d.rect.bottom, 601);
    EXPECT_TRUE(d.primitives.empty());
}

// The anchor is limited to the 32-bit range before the margin is applied. Across it becomes
// INT32_MAX, so left is one less and right stays at the limit; down it becomes INT32_MIN, so top
// stays there and bottom is one more.
TEST(Frame, EmptyFrameAtAnAnchorFarOffTheScreenSaturates) {
    RenderPlant fx;
    fx.Element(fx.Kind(fx.Model(fx.Mesh(1, {}, {}))), Vec3{0, 0, 0});
    Set(fx.Header(), PlantHeader::anchorX, 1e300);
    Set(fx.Header(), PlantHeader::anchorY, -1e300);
    Plant plant = fx.Build();
    Drawn d = DrawFrame(plant);
    ASSERT_TRUE(d.drawn);
    EXPECT_EQ(d.rect.left, INT32_MAX - 1);
    EXPECT_EQ(d.rect.right, INT32_MAX);
    EXPECT_EQ(d.rect.top, INT32_MIN);
    EXPECT_EQ(d.rect.bottom, INT32_MIN + 1);
}

TEST(Frame, PlantWithoutHeightIsNotScaledToInfinity) {
    // A single dot: dy = dz = 0; the limits cannot bind.
    RenderPlant fx;
    int32_t kind = fx.PlainKind(1, {{0, 1, 1}}, {{Corner(0, 2)}}, kRed);
    fx.Element(kind, Vec3{0, 0, 0});
    Set(fx.Header(), PlantHeader::minHeight, 0.1);
    Set(fx.Header(), PlantHeader::minWidth, 0.1);
    Plant plant = fx.Build();
    Drawn d = DrawFrame(plant);
    // Both least limits would divide by an extent of zero; the factor keeps its 1 instead.
    EXPECT_EQ(Get(plant.header.data(), PlantHeader::sizeScale), 1.0);
    EXPECT_EQ(d.rect.right - d.rect.left, 2);
    EXPECT_EQ(d.rect.bottom - d.rect.top, 2);
}

// The stored size factor stays within what the loader accepts, whatever the
// extents and limits make of it, so the plant loads again after its save.
struct StorableCase {
    const char* name;
    // The element's sizeZ stretches a triangle one unit high, so it is the height of the plant in
    // world units.
    double sizeZ, minHeight, maxHeight;
    double expected;
};

// Checks the range that is applied after the size limits. A greatest height of 0 asks for a factor
// of 0, which is raised to kLeastSizeScale, while 800 * 0.25 / 1 / 10 = 20 lies inside the range
// and is stored unchanged.
class StoredSizeScale : public ::testing::TestWithParam<StorableCase> {};

TEST_P(StoredSizeScale, StaysWithinTheLoadersRange) {
    const StorableCase& c = GetParam();
    RenderPlant fx;
    int32_t kind = fx.PlainKind(1, {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 2}}, kRed);
    uint32_t i = fx.Element(kind, Vec3{0, 0, 0});
    Set(fx.b.Element(i), ElementRecord::sizeZ, c.sizeZ);
    Set(fx.Header(), PlantHeader::minHeight, c.minHeight);
    Set(fx.Header(), PlantHeader::maxHeight, c.maxHeight);
    Plant plant = fx.Build();
    Drawn d = DrawFrame(plant);
    ASSERT_TRUE(d.drawn);
    EXPECT_EQ(Get(plant.header.data(), PlantHeader::sizeScale), c.expected);
    // The builder must report the factor it stored; otherwise the picture and the saved plant
    // would disagree.
    EXPECT_EQ(d.sizeScale, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoredSizeScale,
    ::testing::Values(
        // 800 * 0.1 / 1e-300 / 10 is infinite.
        StorableCase{"TinyHeightAndALeastHeight", 1e-300, 0.1, 1e9, PlantHeader::kGreatestSizeScale},
        StorableCase{"GreatestHeightZero", 1, 0, 0, PlantHeader::kLeastSizeScale},
        // 800 * 1e-9 / 1e9 / 10 = 8e-17.
        StorableCase{"HugeHeightAndATinyGreatestHeight", 1e9, 0, 1e-9, PlantHeader::kLeastSizeScale},
        StorableCase{"WithinTheRange", 1, 0.25, 1e9, 20}),
    [](const auto& info) { return std::string(info.param.name); });

// Stops after Place, because a canvas with sides of more than 2^31 pixels could not be allocated
// sensibly; only the arithmetic of the sides is of interest.
TEST(Frame, SidesOfASaturatedRectangleAreMeasuredIn64Bits) {
    RenderPlant fx;
    int32_t kind = fx.PlainKind(1, {{0, -1000, -1000}, {0, 1000, -1000}, {0, 0, 1000}}, {{0, 1, 2}}, kRed);
    fx.Element(kind, Vec3{0, 0, 0});
    Set(fx.Header(), PlantHeader::sizeScale, 1e6);
    Plant plant = fx.Build();
    FrameBuilder frame(plant, kScreen);
    ASSERT_TRUE(frame.Measure({nullptr, nullptr}));
    frame.Place();
    // 10^10 pixels each way saturate: left -2^31 + 499, right 2^31 - 1.
    EXPECT_EQ(frame.Rect().right, INT32_MAX);
    // One operand is widened before the subtraction. The result is 2^31 - 1 - (-2^31 + 499) =
    // 4294966796, which an int32_t cannot hold.
    EXPECT_EQ(frame.Width(), int64_t(INT32_MAX) - frame.Rect().left);
    EXPECT_GT(frame.Width(), int64_t(INT32_MAX));
    EXPECT_GT(frame.Height(), int64_t(INT32_MAX));
}

// A ramp entry may name any colour slot up to 127 that lies inside the
// header block, past the fixed fields among the tables too.
TEST(Frame, ColourSlotsAmongTheTablesAreDrawn) {
    for (uint32_t slot : {61u, 100u, 127u}) {
        RenderPlant fx;
        fx.b.Allocate(4 * 128);  // the tables start behind slot 127
        // A slot takes four bytes, so the 512 bytes allocated above cover slots 0 to 127 and this
        // store overwrites no table.
        StoreU32(fx.Header() + PlantHeader::ColorSlot(slot), kGreen);
        // The first byte of an entry names the slot, counted from kSlotBase. The entry's own
        // channels are 0, so green can only come from the slot.
        uint8_t reference = uint8_t(ColorEntry::kSlotBase + slot);
        int32_t kind = fx.PlainKind(1, {{0, 0, 0}, {0, 2, 0}, {0, 0, 2}}, {{0, 1, 2}}, Entry(reference, 0, 0, 0));
        fx.Element(kind, Vec3{0, 0, 0});
        Plant plant = fx.Build();
        Drawn d = DrawFrame(plant);
        ASSERT_EQ(d.primitives.size(), 1u) << "slot " << slot;
        EXPECT_EQ(d.primitives[0].color, kGreenValue) << "slot " << slot;
    }
}

// --- abandoning ----------------------------------------------------------------------

struct Countdown {
    int left;
    // Agrees as many times as left says and then refuses. Refusals count down too, so the starting
    // value minus left is the number of calls. The pointer handed over must be that of a Countdown
    // that outlives the frame.
    static bool Test(void* self) { return static_cast<Countdown*>(self)->left-- > 0; }
};

// The greatest height would bring the factor down to 800 * 0.01 / 4 / 10 = 0.2, so an unchanged
// header shows that nothing is stored before the pass is complete. With two elements, 0 stops
// before the first and 1 before the second.
TEST(Frame, AbandonedInTheFirstPassChangesNothing) {
    RenderPlant fx;
    int32_t kind = fx.PlainKind(1, {{0, 0, 0}, {0, 2, 0}, {0, 0, 4}}, {{0, 1, 2}}, kRed);
    fx.Element(kind, Vec3{0, 0, 0});
    fx.Element(kind, Vec3{1, 0, 0});
    Set(fx.Header(), PlantHeader::maxHeight, 0.01);
    Plant plant = fx.Build();
    std::vector<uint8_t> before = plant.header;
    for (int allowed : {0, 1}) {
        Countdown c{allowed};
        FrameBuilder frame(plant, kScreen);
        EXPECT_FALSE(frame.Measure({Countdown::Test, &c})) << allowed;
        EXPECT_EQ(plant.header, before);
    }
}

// The first pass ends normally and stores 800 * 0.25 / 4 / 10 = 5 in place of 8. That stays when
// the second pass stops, and the red element, at the smaller x, is the one already drawn.
TEST(Frame, AbandonedInTheSecondPassChangesOnlySizeScale) {
    RenderPlant fx;
    int32_t red = fx.PlainKind(1, {{0, 0, 0}, {0, 2, 0}, {0, 0, 4}}, {{0, 1, 2}}, kRed);
    int32_t green = fx.PlainKind(1, {{0, 0, 0}, {0, 2, 0}, {0, 0, 4}}, {{0, 1, 2}}, kGreen);
    fx.Element(red, Vec3{0, 0, 0});
    fx.Element(green, Vec3{1, 0, 0});
    Set(fx.Header(), PlantHeader::maxHeight, 0.25);
    Set(fx.Header(), PlantHeader::sizeScale, 8.0);
    Plant plant = fx.Build();
    std::vector<uint8_t> before = plant.header;
    std::vector<uint8_t> elements = plant.elements;

    Countdown c{2 + 1};  // both elements of pass 1, the first of pass 2
    Drawn d = DrawFrame(plant, kScreen, {Countdown::Test, &c});
    EXPECT_TRUE(d.measured);
    EXPECT_FALSE(d.drawn);
    ASSERT_EQ(d.primitives.size(), 1u);
    EXPECT_EQ(d.primitives[0].color, kRedValue);
    EXPECT_EQ(Get(plant.header.data(), PlantHeader::sizeScale), 5.0);
    std::vector<uint8_t> after = plant.header;
    // Puts the old eight bytes of the factor back into the copy, so that one comparison covers the
    // rest of the header.
    std::memcpy(after.data() + PlantHeader::sizeScale.offset, before.data() + PlantHeader::sizeScale.offset, 8);
    EXPECT_EQ(after, before);
    EXPECT_EQ(plant.elements, elements);
}

// Three elements in two passes make six calls; the root is not asked about, and no call follows
// the last element. The start of 1000 is large enough that no call is refused.
TEST(Frame, KeepGoingIsAskedBeforeEveryElementOfBothPasses) {
    RenderPlant fx;
    int32_t kind = fx.PlainKind(1, {{0, 0, 0}, {0, 2, 0}, {0, 0, 4}}, {{0, 1, 2}}, kRed);
    for (int k = 0; k < 3; k++) fx.Element(kind, Vec3{double(k), 0, 0});
    Plant plant = fx.Build();
    Countdown c{1000};
    Drawn d = DrawFrame(plant, kScreen, {Countdown::Test, &c});
    EXPECT_TRUE(d.drawn);
    EXPECT_EQ(1000 - c.left, 6);
}

}  // namespace
}  // namespace vg
