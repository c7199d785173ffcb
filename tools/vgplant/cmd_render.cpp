// Stub: replaced by the real implementation.
#include <cstdio>

#include "tools/vgplant/commands.h"

int vg::CmdRender(int, char**) {
    std::fprintf(stderr, "vgplant render: not available yet\n");
    return 2;
}
