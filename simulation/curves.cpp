// Curve evaluation and the random draws are inline in curves.h, where the
// growth step can inline them; this file only checks the constants.
#include "simulation/curves.h"

namespace vg {

static_assert(32767.0 * 32767.0 == 1073676289.0, "chance divides once by 32767 squared");

}  // namespace vg
