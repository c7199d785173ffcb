// INTERIM stand-ins for the plant list, the server control and the Startup
// shortcut, until their own files arrive; delete this file then.
#include "controlpanel/panel.h"

namespace vg {

void SetUpPlantList(HWND) {}
void FillPlantList() {}
void ApplyStartList() {}
bool IsServerRunning(const char*) { return false; }
void StopServers(const char*) {}
void StartServer(const char*) {}
void AddPlant() {}
void DeleteSelectedPlant() {}
void UpdateAutoStartShortcut() {}

}  // namespace vg
