// Structural operations on the element array.
#pragma once

#include "simulation/plant.h"

namespace vg {

// Appends a zeroed child of parent made by rule j, growing the array by
// capacityStep when full. Returns the new record, or nullptr when the array
// cannot grow (then nothing changed, not even the parent's counts).
uint8_t* addElement(Plant& plant, uint32_t parent, uint32_t rule);

// Removes element a and its whole subtree, keeping the order of the rest.
void removeElementTree(Plant& plant, uint32_t a);

}  // namespace vg
