// Element geometry: sizes, position and world frame of each element.
#pragma once

#include "simulation/plant.h"

namespace vg {

void placeElement(Plant& plant, uint32_t i);
void refreshGeometry(Plant& plant);

}  // namespace vg
