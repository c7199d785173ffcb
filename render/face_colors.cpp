// Face colours: ramps, mix weights, the three-way mix in HSL and the
// lighting of a face. Every formula is evaluated left to right as the
// plant file's authors tuned it; the build keeps doubles uncontracted.
#include "render/face_colors.h"

#include <cassert>
#include <cmath>

#include "render/truncate.h"
#include "simulation/curves.h"

namespace vg {

namespace {

// The lowest byte comes first: 0x40302010 gives weight 0x10, blue 0x20, green 0x30 and red 0x40.
RampBytes BytesOf(uint32_t v) {
    return RampBytes{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// With a = 10, b = 20 and f = 0.25 the blend is 7.5 + 5 = 12.5 before the fraction is dropped. f
// must lie in 0..1 for the result to stay between a and b.
uint8_t BlendByte(uint8_t a, uint8_t b, double f) {
    return uint8_t(Trunc(double(a) * (1 - f) + double(b) * f));
}

// Grid value number r * mixColumns + c.
uint32_t GridValue(const uint8_t* model, uint32_t r, uint32_t c) {
    uint32_t columns = Get(model, DrawingModel::meshColumns);
    uint32_t rows = Get(model, DrawingModel::meshRows);
    uint32_t mixColumns = Get(model, DrawingModel::mixColumns);
    const uint8_t* grid = model + DrawingModel::mixGrid(columns, rows);
    // Widened to size_t before the product so large grids do not wrap in 32 bits. With 5 mix
    // columns, r = 2 and c = 3 this is value 13, 52 bytes into the grid.
    return LoadU32(grid + 4 * (size_t(r) * mixColumns + c));
}

// A grid value packs two weights: 0x3C28 holds 60 above the low byte and 40 in it. The first can
// therefore be far larger than 255, the second cannot.
double FirstWeight(uint32_t g) { return double(g >> 8); }
double SecondWeight(uint32_t g) { return double(g & 0xFF); }

// Reads row iv + 1 and column iu + 1 even when fu or fv is 0, so the grid has to extend one step
// beyond the truncated coordinates.
double BilinearWeight(const uint8_t* model, int32_t iu, int32_t iv, double fu, double fv,
                      double (*h)(uint32_t)) {
    double h00 = h(GridValue(model, uint32_t(iv), uint32_t(iu)));
    double h01 = h(GridValue(model, uint32_t(iv), uint32_t(iu) + 1));
    double h10 = h(GridValue(model, uint32_t(iv) + 1, uint32_t(iu)));
    double h11 = h(GridValue(model, uint32_t(iv) + 1, uint32_t(iu) + 1));
    // Blends along u within each row, then between the rows. With h00 = 10, h01 = 30, h10 = 50,
    // h11 = 70, fu = 0.25 and fv = 0.5 the rows give 15 and 55, and the result is 35.
    return fv * ((1 - fu) * h10 + fu * h11) + (1 - fv) * ((1 - fu) * h00 + fu * h01);
}

// One channel as a function of hue: it climbs from m1 to m2 over the first sixth of a turn, holds
// m2 to one half, falls back by two thirds and stays at m1. With m1 = 0.2, m2 = 0.8 and h = 1/12
// it gives 0.5. A single wrap is enough because HslToRgb moves the hue by no more than a third.
double HuePart(double m1, double m2, double h) {
    if (h < 0) h = h + 1;
    if (h > 1) h = h - 1;
    if (6 * h < 1) return m1 + (m2 - m1) * h * 6;
    if (2 * h < 1) return m2;
    if (3 * h < 2) return m1 + (m2 - m1) * (2.0 / 3.0 - h) * 6;
    return m1;
}

// 10 to 255 whatever the input: black stays the transparent colour, and a
// value that is not a number (or past white) cannot wrap to another colour.
uint32_t Channel(double v) {
    // The comparison is negated because NaN >= 10 is false, which sends NaN to 10 as well; v < 10
    // would let it through.
    if (!(v >= 10)) v = 10;
    if (v > 255) v = 255;
    return uint32_t(Trunc(v));
}

}  // namespace

RampBytes RampEntry(const Plant& plant, int32_t ramp, uint32_t e) {
    const uint8_t* t = TableAt(plant, ramp);
    assert(e < Get(t, ColorRamp::entryCount));
    const uint8_t* entry = TableAt(plant, Get(t, ColorRamp::entry(e)));
    RampBytes b = BytesOf(LoadU32(entry));
    // From kSlotBase up the byte is a slot number, not a weight. All four bytes, the weight
    // included, are then taken from the header, and blending sees the replaced colour.
    if (b.weight >= ColorEntry::kSlotBase) {
        int64_t slot = PlantHeader::ColorSlot(b.weight - ColorEntry::kSlotBase);
        assert(uint64_t(slot) + 4 <= plant.header.size());
        b = BytesOf(LoadU32(HeaderBytes(plant) + slot));
    }
    return b;
}

RampBytes RampColorAtIndex(const Plant& plant, int32_t ramp, double v) {
    uint32_t n = Get(TableAt(plant, ramp), ColorRamp::entryCount);
    int32_t e = Trunc(v);
    double f = v - e;
    assert(e >= 0 && uint32_t(e) < n);
    // The last entry has no successor, so it is returned as it is and the fraction is ignored.
    // With 4 entries, v = 2.25 blends entries 2 and 3 at 75 to 25. The signed 64-bit subtraction
    // keeps n - 1 from wrapping when n is 0.
    if (int64_t(e) < int64_t(n) - 1) {
        RampBytes a = RampEntry(plant, ramp, uint32_t(e));
        RampBytes b = RampEntry(plant, ramp, uint32_t(e) + 1);
        return RampBytes{BlendByte(a.weight, b.weight, f), BlendByte(a.blue, b.blue, f),
                         BlendByte(a.green, b.green, f), BlendByte(a.red, b.red, f)};
    }
    return RampEntry(plant, ramp, uint32_t(e));
}

RampBytes rampColor(const Plant& plant, int32_t ramp, double stage) {
    PackedCurveRef index = Get(TableAt(plant, ramp), ColorRamp::indexByStage);
    return RampColorAtIndex(plant, ramp, evaluateCurve(plant, index, stage));
}

MixWeights GridMixWeights(const uint8_t* model, double u, double w) {
    int32_t iu = Trunc(u), iv = Trunc(w);
    double fu = u - iu, fv = w - iv;
    assert(iu >= 0 && iv >= 0);
    // The fraction is dropped after interpolation, not from the four grid values, so the weights
    // still move gradually between grid points.
    return MixWeights{Trunc(BilinearWeight(model, iu, iv, fu, fv, FirstWeight)),
                      Trunc(BilinearWeight(model, iu, iv, fu, fv, SecondWeight))};
}

Hsl RgbToHsl(double red, double green, double blue) {
    double r = red * (1.0 / 255), g = green * (1.0 / 255), b = blue * (1.0 / 255);
    double max = r, min = r;
    if (g > max) max = g;
    if (b > max) max = b;
    if (g < min) min = g;
    if (b < min) min = b;
    Hsl c{0, 0, (max + min) * 0.5};
    // Greys leave here with hue and saturation 0; the divisions by d below would otherwise divide
    // by zero.
    if (max == min) return c;
    double d = max - min;
    c.s = c.l < 0.5 ? d / (max + min) : d / (2 - max - min);
    if (r == max)
        c.h = (g - b) / d;
    else if (g == max)
        c.h = 2 + (b - r) / d;
    else
        c.h = 4 + (r - g) / d;
    c.h = c.h * (1.0 / 6);
    // Only the red sector can go negative, when blue exceeds green. For r = 1, g = 0, b = 0.5 the
    // hue is -1/12 of a turn and becomes 11/12.
    if (c.h < 0) c.h = c.h + 1;
    return c;
}

void HslToRgb(Hsl c, double& r, double& g, double& b) {
    if (c.s == 0) {
        r = g = b = c.l;
        return;
    }
    // m2 is the upper and m1 the lower channel bound, placed evenly around the lightness: l = 0.25
    // and s = 0.5 give 0.375 and 0.125.
    double m2 = c.l <= 0.5 ? c.l * (1 + c.s) : c.l + c.s - c.l * c.s;
    double m1 = 2 * c.l - m2;
    r = HuePart(m1, m2, c.h + 1.0 / 3);
    g = HuePart(m1, m2, c.h);
    b = HuePart(m1, m2, c.h - 1.0 / 3);
}

uint32_t mixColors(const Plant& plant, double stage, int32_t ramp1, int32_t p1, int32_t ramp2,
                   int32_t p2, int32_t ramp3, double shift) {
    RampBytes c1 = rampColor(plant, ramp1, stage);
    // Weights from the mix grid may be far above 100: the integer products
    // are taken exactly, in 64 bits, and Channel bounds what comes out.
    int64_t w1 = p1 > c1.weight ? p1 : c1.weight;
    // p2 is a percentage of what the first colour leaves over, and the third colour takes the
    // rest, so the integer weights sum to exactly 100. With w1 = 45 and p2 = 33, w2 is 18 and w3
    // is 37.
    int64_t w2 = (100 - w1) * p2 / 100;
    int64_t w3 = 100 - w1 - w2;
    RampBytes c2 = rampColor(plant, ramp2, stage);
    RampBytes c3 = rampColor(plant, ramp3, stage);
    auto part = [](uint8_t channel, int64_t weight) { return double(channel * weight) * 0.01; };

    double red = part(c1.red, w1) + part(c2.red, w2) + part(c3.red, w3);
    double green = part(c1.green, w1) + part(c2.green, w2) + part(c3.green, w3);
    double blue = part(c1.blue, w1) + part(c2.blue, w2) + part(c3.blue, w3);

    Hsl c = RgbToHsl(red, green, blue);
    c.l = c.l + shift;
    // The shift can carry the lightness out of 0..1; it is bounded before the conversion back,
    // while hue and saturation stay as mixed.
    if (c.l > 1) c.l = 1;
    if (c.l < 0) c.l = 0;
    double r, g, b;
    HslToRgb(c, r, g, b);
    return Channel(r * 255) | Channel(g * 255) << 8 | Channel(b * 255) << 16;
}

double EdgeShift(const Plant& plant, const uint8_t* model, const uint8_t* element,
                 double pixelsPerUnit) {
    return evaluateCurve(plant, Get(model, DrawingModel::edgeLightBySize),
                         pixelsPerUnit * Get(element, ElementRecord::sizeZ));
}

FaceColors faceColors(const Plant& plant, const uint8_t* element, const uint8_t* model,
                      const uint8_t* face, const Vec3* corners, double edgeLight,
                      FaceFacing& facing) {
    const uint8_t* header = HeaderBytes(plant);
    double shade = Get(header, PlantHeader::brightness);
    if (Get(face, MeshFace::cornerCount) > 2) {
        Vec3 n = Cross(Subtract(corners[1], corners[0]), Subtract(corners[2], corners[0]));
        double length = Normalize(n);
        // A face whose first three corners coincide or lie on a line has no
        // plane to light; it is shaded like a dot and keeps the facing.
        if (length > 0 && std::isfinite(length)) {
            // Front means the normal points towards +x, the side of the faces drawn last. The
            // result is written to the caller's state, so later dots, lines and flat faces inherit
            // it.
            facing.front = n.x >= 0;
            double c = Dot(Get(header, PlantHeader::lightDirection), n);
            // A face seen from behind is lit by its reversed normal, that is, by the side on view.
            if (!facing.front) c = -c;
            shade = shade + evaluateCurve(plant, Get(model, DrawingModel::shadeByLight), c);
        }
    }

    const uint8_t* colorSet = TableAt(plant, Get(face, MeshFace::colorSet));
    double u = evaluateCurve(plant, Get(colorSet, ColorSet::mixColumnByWater),
                             Get(element, ElementRecord::waterContent));
    double w = evaluateCurve(plant, Get(colorSet, ColorSet::mixRowByNutrient),
                             Get(element, ElementRecord::nutrientContent));

    // Each test picks one ramp of a pair. A back face with u below the water split and w at or
    // above the nutrient split uses ramps 1, 2 and 5 for its fill.
    uint32_t first = facing.front ? 0 : 1;
    uint32_t second = u < double(Get(model, DrawingModel::waterSplit)) ? 2 : 3;
    uint32_t third = w < double(Get(model, DrawingModel::nutrientSplit)) ? 4 : 5;
    MixWeights p = GridMixWeights(model, u, w);
    double stage = Get(element, ElementRecord::stage);

    auto ramp = [&](uint32_t k) { return Get(colorSet, ColorSet::ramp(k)); };
    FaceColors colors;
    colors.fill = mixColors(plant, stage, ramp(first), p.p1, ramp(second), p.p2, ramp(third), shade);
    // The edge ramps lie six places after the fill ramps, so fill ramps 1, 2 and 5 pair with 7, 8
    // and 11. Both colours share the mix weights and shade; the edge adds its size-dependent
    // shift.
    colors.edge = mixColors(plant, stage, ramp(first + 6), p.p1, ramp(second + 6), p.p2,
                            ramp(third + 6), shade + edgeLight);
    return colors;
}

}  // namespace vg
