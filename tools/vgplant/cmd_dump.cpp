// Stub: replaced by the real implementation.
#include <cstdio>

#include "tools/vgplant/commands.h"

int vg::CmdDump(int, char**) {
    std::fprintf(stderr, "vgplant dump: not available yet\n");
    return 2;
}
