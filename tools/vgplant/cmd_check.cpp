// Stub: replaced by the real implementation.
#include <cstdio>

#include "tools/vgplant/commands.h"

int vg::CmdCheck(int, char**) {
    std::fprintf(stderr, "vgplant check: not available yet\n");
    return 2;
}
