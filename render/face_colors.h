// Face colours: the fill and edge colour of every face, mixed from three
// colour ramps by the element's water and nutrient contents, then lit by
// the light on the face, the user's brightness and (edges) the element's
// size on the screen. Colours are red | green << 8 | blue << 16, every
// channel 10 or more so that black stays transparent.
#pragma once

#include <cstdint>

#include "simulation/plant.h"

namespace vg {

// The four bytes of a ColorEntry: weight floor, blue, green, red.
struct RampBytes {
    uint8_t weight, blue, green, red;
};

// The entry of index e of a ramp, a colour slot in its place when its
// weight byte is 128 or more.
RampBytes RampEntry(const Plant& plant, int32_t ramp, uint32_t e);
// The ramp's colour at a fractional entry index, blended byte by byte.
RampBytes RampColorAtIndex(const Plant& plant, int32_t ramp, double index);
// RampColorAtIndex at the ramp's indexByStage(stage).
RampBytes rampColor(const Plant& plant, int32_t ramp, double stage);

struct MixWeights {
    int32_t p1, p2;
};
// Bilinear weights from the model's mixGrid at mix coordinates (u, w).
MixWeights GridMixWeights(const uint8_t* model, double u, double w);

struct Hsl {
    double h, s, l;  // hue as a fraction of a turn
};
// r, g, b on 0..255.
Hsl RgbToHsl(double r, double g, double b);
// Channels on 0..1.
void HslToRgb(Hsl c, double& r, double& g, double& b);

// Mixes three ramps with weights (p1 floored by the first colour's weight
// byte, p2) and shifts the lightness by shift.
uint32_t mixColors(const Plant& plant, double stage, int32_t ramp1, int32_t p1, int32_t ramp2,
                   int32_t p2, int32_t ramp3, double shift);

// The facing of the last face of three or more corners, carried from face
// to face within one frame. A frame starts front-facing.
struct FaceFacing {
    bool front = true;
};

struct FaceColors {
    uint32_t fill, edge;
};

// The edge lightness shift of an element: the model's edgeLightBySize at
// the element's height in pixels. Once per element and frame.
double EdgeShift(const Plant& plant, const uint8_t* model, const uint8_t* element,
                 double pixelsPerUnit);

// Colours of one face. corners: world positions of its first
// min(cornerCount, 3) corners.
FaceColors faceColors(const Plant& plant, const uint8_t* element, const uint8_t* model,
                      const uint8_t* face, const Vec3* corners, double edgeShift,
                      FaceFacing& facing);

}  // namespace vg
