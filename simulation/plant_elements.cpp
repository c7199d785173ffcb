// Stub: replaced by the real implementation.
#include "simulation/plant_elements.h"
namespace vg {
uint8_t* addElement(Plant&, uint32_t, uint32_t) { return nullptr; }
void removeElementTree(Plant&, uint32_t) {}
}
