// Stub: replaced by the real implementation.
#include "server/win32/server_state.h"

namespace vg {

ServerState server;

bool DisplayMatchesStart() { return true; }
void WakeWorker(uint32_t, LONG) {}
void ShutDown(bool) {}

}  // namespace vg
