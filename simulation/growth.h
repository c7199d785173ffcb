// The growth step of one element.
#pragma once

#include "simulation/plant.h"

namespace vg {

// Returns i + 1, or i when the element was removed.
uint32_t stepElement(Plant& plant, uint32_t i);

}  // namespace vg
