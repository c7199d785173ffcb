// Stub: replaced by the real implementation.
#include <cstdio>

#include "tools/vgplant/commands.h"

int vg::CmdCompile(int, char**) {
    std::fprintf(stderr, "vgplant compile: not available yet\n");
    return 2;
}
