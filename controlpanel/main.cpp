// Verdigrove control panel entry point.
#include <windows.h>

#include "common/config_store.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    if (vg::InitDataDirectories() != 0) return 1;
    return 0;
}
