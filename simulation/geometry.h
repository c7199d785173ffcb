// Element geometry: the sizes, base position and world frame of each
// element, from its kind's size curves, its parent's geometry and the frame
// of its reference ancestor, bent by the profile's twist and droop.
#pragma once

#include "simulation/plant.h"

namespace vg {

// Recomputes sizeX/Y/Z, position and axisX/Y/Z of element i (i >= 1). The
// parent and the frameRef and axisRef elements must already be placed.
void placeElement(Plant& plant, uint32_t i);

// Places every element 1 .. elementCount-1 in index order, unless it was
// already done at the current tickCount. At most one full refresh per tick.
void refreshGeometry(Plant& plant);

}  // namespace vg
