// Stub: replaced by the real implementation.
#include "simulation/geometry.h"
namespace vg {
void placeElement(Plant&, uint32_t) {}
void refreshGeometry(Plant&) {}
}
