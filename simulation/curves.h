// Curve evaluation and the random draws of the simulation.
#pragma once

#include "simulation/plant.h"

namespace vg {

double evaluateCurve(const Plant& plant, CurveRef ref, double x);
double evaluateCurve(const Plant& plant, PackedCurveRef ref, double x);

// One 15-bit generator: state = state * 214013 + 2531011.
int NextRandom(Plant& plant);
bool chance(Plant& plant, double p);
double uniform(Plant& plant, double a, double b);

}  // namespace vg
