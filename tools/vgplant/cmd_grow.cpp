// Stub: replaced by the real implementation.
#include <cstdio>

#include "tools/vgplant/commands.h"

int vg::CmdGrow(int, char**) {
    std::fprintf(stderr, "vgplant grow: not available yet\n");
    return 2;
}
