// Stub: replaced by the real implementation.
#include "simulation/curves.h"
namespace vg {
double evaluateCurve(const Plant&, CurveRef, double) { return 0; }
double evaluateCurve(const Plant&, PackedCurveRef, double) { return 0; }
int NextRandom(Plant&) { return 0; }
bool chance(Plant&, double) { return false; }
double uniform(Plant&, double a, double) { return a; }
}
