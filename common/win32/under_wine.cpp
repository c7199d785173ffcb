/*
 * Looks for one export in the already loaded ntdll, without calling it.
 */
#include "common/win32/under_wine.h"

#include <windows.h>

namespace vg {

bool RunningUnderWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

}  // namespace vg
