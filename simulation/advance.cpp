// Stub: replaced by the real implementation.
#include "simulation/advance.h"
namespace vg {
void advancePlant(Plant&, uint32_t) {}
uint32_t StartupCatchUpTicks(Plant&, int64_t) { return 0; }
void ApplyShutdownRule(Plant&, int64_t) {}
double plantHealth(const Plant&) { return -1; }
}
