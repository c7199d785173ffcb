// vgplant: compile, inspect, grow and render plant files.
#include <cstdio>
#include <cstring>

#include "tools/vgplant/commands.h"

namespace {

struct Command {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* usage;
};

const Command kCommands[] = {
    {"compile", vg::CmdCompile, "compile SPECIES.json -o PLANT.PLT"},
    {"dump", vg::CmdDump, "dump PLANT.PLT"},
    {"check", vg::CmdCheck, "check PLANT.PLT"},
    {"grow", vg::CmdGrow, "grow IN.PLT --ticks N --seed S -o OUT.PLT"},
    {"info", vg::CmdInfo, "info PLANT.PLT"},
    {"render", vg::CmdRender, "render PLANT.PLT --screen WxH --png OUT.png [--background RRGGBB] [--drawlist OUT.json]\n"
                    "      draws the plant's rectangle only, on black or the --background colour"},
    {"timelapse", vg::CmdTimelapse, "timelapse PLANT.PLT --days D --every H --png OUT.png [--neglect-from DAY]"},
};

int Usage() {
    std::fprintf(stderr, "usage:\n");
    for (const Command& c : kCommands) std::fprintf(stderr, "  vgplant %s\n", c.usage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    for (const Command& c : kCommands) {
        if (std::strcmp(argv[1], c.name) == 0) return c.run(argc - 2, argv + 2);
    }
    std::fprintf(stderr, "vgplant: unknown command '%s'\n", argv[1]);
    return Usage();
}
