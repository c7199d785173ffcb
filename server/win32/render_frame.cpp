// Stub: replaced by the real implementation.
#include "server/win32/server_state.h"

namespace vg {

void RenderFrame() {}

}  // namespace vg
