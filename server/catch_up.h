// The bound on a start-up catch-up: a plant file whose clock lies far back
// (damaged, hand-made, or a computer off for years) must not keep a
// processor busy for hours before the plant shows.
#pragma once

#include <cstdint>

#include "simulation/plant.h"

namespace vg {

// At most a year of plant time, and at most a year of minute ticks.
constexpr int64_t kCatchUpSecondsLimit = 365 * 86400;
constexpr uint32_t kCatchUpTicksLimit = 525600;

// The catch-up ticks kept to the bound. When it cuts them, the plant clock
// is moved on to where the kept ticks end at now, so the time before is
// not owed any more. now: seconds since 1970-01-01 UTC.
uint32_t BoundCatchUp(Plant& plant, uint32_t ticks, int64_t now);

}  // namespace vg
