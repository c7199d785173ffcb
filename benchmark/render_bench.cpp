// One frame of a 300- and of a 1000-element plant: frame building alone
// (both passes, colours, onto a canvas that only counts) and drawn into
// the software canvas. Stems are eight-sided tubes, leaves fans with
// marked edges, buds dots; positions and axes vary as in a grown plant.
#include <benchmark/benchmark.h>

#include <cmath>

#include "render/frame.h"
#include "render/software_canvas.h"
#include "tests/native/render_fixture.h"

namespace vg {
namespace {

using test::Corner;
using test::Entry;

// Stands in for a real canvas so the timing holds no pixel work. A polygon counts by its points, a
// line or pixel as one: a four-point polygon and one line make 5.
class NullCanvas : public Canvas {
public:
    void FillPolygon(const PixelPoint*, int count, uint32_t) override { calls += count; }
    void DrawLine(PixelPoint, PixelPoint, uint32_t) override { calls++; }
    void SetPixel(PixelPoint, uint32_t) override { calls++; }
    int64_t calls = 0;
};

// Builds twelve ramps that share one stage curve, and a colour set over them. The offset d runs
// from 0 to 99 in steps of 9, so the ramps differ: with r = 220 the second entry's red falls from
// 220 to 121.
int32_t RampSet(test::RenderPlant& fx, uint8_t r, uint8_t g, uint8_t b) {
    PackedCurveRef byStage = fx.Curve({{0, 0}, {1, 2.5}, {2, 3}});
    std::array<int32_t, 12> ramps;
    for (uint32_t k = 0; k < 12; k++) {
        uint8_t d = uint8_t(k * 9);
        ramps[k] = fx.Ramp({Entry(20, r, g, b), Entry(40, uint8_t(r - d), g, b), Entry(0, r, uint8_t(g - d), b),
                            Entry(60, r, g, uint8_t(b + d))},
                           byStage);
    }
    return fx.ColorSetOf(ramps, fx.Curve({{0, 0}, {1, 0.9}}), fx.Curve({{0, 0}, {1, 0.9}}));
}

int32_t DrawnKind(test::RenderPlant& fx, int32_t mesh) {
    // The shift binds tighter than the or, so each value holds two numbers, one per byte: 70 and
    // 40 give 70 * 256 + 40 = 17960.
    int32_t model = fx.Model(mesh, {70 << 8 | 40, 50 << 8 | 60, 30 << 8 | 50, 20 << 8 | 80});
    Set(fx.b.Table(model), DrawingModel::shadeByLight, fx.Curve({{-1, -0.2}, {1, 0.15}}));
    Set(fx.b.Table(model), DrawingModel::edgeLightBySize, fx.Curve({{0, -0.1}, {50, 0.05}}));
    return fx.Kind(model);
}

Plant MakePlant(int elements) {
    test::RenderPlant fx;
    int32_t bark = RampSet(fx, 120, 90, 40), leaf = RampSet(fx, 60, 170, 50), bud = RampSet(fx, 220, 80, 150);

    std::vector<std::array<int32_t, 3>> tube;
    std::vector<test::FaceSpec> tubeFaces;
    for (int k = 0; k < 8; k++) {
        // The step is about pi / 4, so eight steps close the circle. Each step adds a pair: even
        // indices form the ring of radius 100 at z = 0, odd ones the ring of radius 80 at z =
        // 1000.
        double a = k * 0.785398;
        tube.push_back({int32_t(100 * std::cos(a)), int32_t(100 * std::sin(a)), 0});
        tube.push_back({int32_t(80 * std::cos(a)), int32_t(80 * std::sin(a)), 1000});
    }
    for (uint32_t k = 0; k < 8; k++) {
        // The modulo joins the last side to the first: k = 7 gives n = 0 and the corners 14, 0, 1,
        // 15.
        uint32_t n = (k + 1) % 8;
        tubeFaces.push_back({bark, {Corner(2 * k, 1), Corner(2 * n), Corner(2 * n + 1, 1), Corner(2 * k + 1)}});
    }
    std::vector<std::array<int32_t, 3>> fan = {{0, 0, 0},    {0, -300, 400}, {50, -250, 800}, {80, 0, 1000},
                                               {50, 250, 800}, {0, 300, 400},  {30, 0, 500}};
    std::vector<test::FaceSpec> fanFaces;
    // Vertex 0 is the hub that the five triangles share; the face after them has just two corners,
    // a segment from the hub to vertex 6.
    for (uint32_t k = 1; k < 6; k++) fanFaces.push_back({leaf, {Corner(0), Corner(k, 1), Corner(k + 1, 1)}});
    fanFaces.push_back({leaf, {Corner(0), Corner(6, 1)}});
    std::vector<std::array<int32_t, 3>> dot = {{0, 0, 0}};
    std::vector<test::FaceSpec> dotFaces = {{bud, {Corner(0, 2)}}};

    int32_t kinds[3] = {DrawnKind(fx, fx.Mesh(1000, tube, tubeFaces)), DrawnKind(fx, fx.Mesh(1000, fan, fanFaces)),
                        DrawnKind(fx, fx.Mesh(1000, dot, dotFaces))};
    // The fixed seed repeats the same sequence in every run, so timings stay comparable. Unsigned
    // overflow wraps by definition, and 15 bits of the state give 0 to 1 inclusive: the first
    // state is 4029102, which yields 61 / 32767.
    uint32_t s = 7;
    auto random = [&s]() {
        s = s * 214013 + 2531011;
        return double((s >> 16) & 0x7FFF) / 32767;
    };
    // Starting at 1, the loop adds elements - 1 elements, and the kinds take turns: 299 of them
    // are 99 tubes, 100 fans and 100 dots.
    for (int i = 1; i < elements; i++) {
        int kind = i % 3;
        uint32_t e = fx.Element(kinds[kind], Vec3{random() * 8 - 4, random() * 10 - 5, random() * 14}, random() * 2);
        uint8_t* r = fx.b.Element(e);
        double a = random() * 6.283, b = random() * 1.2;
        Vec3 z{std::sin(b) * std::cos(a), std::sin(b) * std::sin(a), std::cos(b)};
        // This x is only a first guess, level and not square to a tilted z. The cross product has
        // length cos(b), at least 0.36 for b up to 1.2, so it can be normalized; the second cross
        // product then makes x a unit vector square to both.
        Vec3 x{std::cos(a), std::sin(a), 0};
        Vec3 y = Cross(z, x);
        Normalize(y);
        x = Cross(y, z);
        Set(r, ElementRecord::axisX, x);
        Set(r, ElementRecord::axisY, y);
        Set(r, ElementRecord::axisZ, z);
        double size = 0.3 + random();
        Set(r, ElementRecord::sizeX, size);
        Set(r, ElementRecord::sizeY, size);
        Set(r, ElementRecord::sizeZ, size * 1.5);
        Set(r, ElementRecord::waterContent, random());
        Set(r, ElementRecord::nutrientContent, random());
    }
    Set(fx.Header(), PlantHeader::brightness, 0.02);
    // Already of unit length: 0.36 + 0.2304 + 0.4096 = 1.
    Set(fx.Header(), PlantHeader::lightDirection, Vec3{0.6, -0.48, 0.64});
    return fx.Build();
}

const FrameInputs kScreen{1280, 1024, 12.0};

void BM_FrameBuilding(benchmark::State& state) {
    // Built before the loop, so growing the plant is not timed.
    Plant plant = MakePlant(int(state.range(0)));
    int64_t calls = 0;
    for (auto _ : state) {
        FrameBuilder frame(plant, kScreen);
        frame.Measure({nullptr, nullptr});
        frame.Place();
        NullCanvas canvas;
        frame.Draw(canvas, {nullptr, nullptr});
        // Overwritten on each turn, not summed, so the counter reports one frame however many
        // iterations run.
        calls = canvas.calls;
        benchmark::DoNotOptimize(calls);
    }
    state.counters["pointsAndCalls"] = double(calls);
}
BENCHMARK(BM_FrameBuilding)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_FrameSoftwareCanvas(benchmark::State& state) {
    Plant plant = MakePlant(int(state.range(0)));
    int64_t pixels = 0;
    for (auto _ : state) {
        FrameBuilder frame(plant, kScreen);
        frame.Measure({nullptr, nullptr});
        frame.Place();
        // The canvas takes its size from the measured and placed frame, so it is made inside the
        // loop and its construction is timed too.
        SoftwareCanvas canvas(frame.Width(), frame.Height());
        frame.Draw(canvas, {nullptr, nullptr});
        pixels = int64_t(canvas.Pixels().size());
        // Makes the pixels count as used, so that the compiler cannot drop the drawing.
        benchmark::DoNotOptimize(canvas.Pixels().data());
    }
    state.counters["imagePixels"] = double(pixels);
}
BENCHMARK(BM_FrameSoftwareCanvas)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vg
