// Stub: replaced by the real implementation.
#include "simulation/growth.h"
namespace vg {
uint32_t stepElement(Plant&, uint32_t i) { return i + 1; }
}
