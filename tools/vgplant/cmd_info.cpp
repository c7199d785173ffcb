// Stub: replaced by the real implementation.
#include <cstdio>

#include "tools/vgplant/commands.h"

int vg::CmdInfo(int, char**) {
    std::fprintf(stderr, "vgplant info: not available yet\n");
    return 2;
}
