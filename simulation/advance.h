// Time advance, the start-up and shutdown rules of the plant clock, health.
#pragma once

#include <cstdint>

#include "simulation/plant.h"

namespace vg {

void advancePlant(Plant& plant, uint32_t n);

// Settles clock and flags at server start-up; returns the catch-up ticks.
uint32_t StartupCatchUpTicks(Plant& plant, int64_t now);
// Sets CleanShutdown and clock before the final save.
void ApplyShutdownRule(Plant& plant, int64_t now);

// 0 to 1, or -1 when no element counts.
double plantHealth(const Plant& plant);

}  // namespace vg
