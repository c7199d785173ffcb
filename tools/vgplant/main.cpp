// vgplant: compile, inspect, grow and render plant files.
#include <cstdio>
#include <cstring>
#include <exception>

#include "tools/vgplant/arguments.h"
#include "tools/vgplant/commands.h"

namespace {

// Looks up the first argument in a table of subcommands and turns the outcome into the process
// exit status. main finds the row, Run calls its function, and the same table supplies the usage
// texts. Status 2 means no known command was given, 1 that an exception escaped the command;
// otherwise the command's own result is passed on.
struct Command {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* usage;
};

// A new row is enough to make a command callable and listed, since lookup and help both walk this
// table.
const Command kCommands[] = {
    {"compile", vg::CmdCompile, "compile SPECIES.json -o PLANT.PLT"},
    {"dump", vg::CmdDump, "dump PLANT.PLT"},
    {"check", vg::CmdCheck, "check PLANT.PLT..."},
    {"grow", vg::CmdGrow, "grow IN.PLT --ticks N --seed S -o OUT.PLT"},
    {"info", vg::CmdInfo, "info PLANT.PLT"},
    {"render", vg::CmdRender, "render PLANT.PLT --screen WxH --png OUT.png [--background RRGGBB] [--drawlist OUT.json]\n"
                    "      draws the plant's rectangle only, on black or the --background colour"},
    {"timelapse", vg::CmdTimelapse, "timelapse PLANT.PLT --days D --every H --png OUT.png [--neglect-from DAY]\n"
                       "      [--seed S] [--screen WxH] [--columns N] [--background RRGGBB] [--save GROWN.PLT]"},
};

// The usage of every command: on stdout with status 0 when asked for, on
// stderr with status 2 after a mistake.
int Usage(FILE* to, int status) {
    std::fprintf(to, "usage:\n");
    for (const Command& c : kCommands) std::fprintf(to, "  vgplant %s\n", c.usage);
    std::fprintf(to, "  vgplant COMMAND --help\n");
    return status;
}

bool IsHelp(const char* arg) { return std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0; }

// Runs a command; whatever goes wrong inside ends as a message and status 1.
int Run(const Command& c, int argc, char** argv) {
    // Comes before the call, so a request for help returns 0 without the command running at all.
    if (vg::AsksForHelp(argc, argv)) {
        std::printf("usage: vgplant %s\n", c.usage);
        return 0;
    }
    try {
        return c.run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vgplant %s: %s\n", c.name, e.what());
    } catch (...) {
        // A thrown value that is not a std::exception has no what() to print, so only the
        // command's name is reported.
        std::fprintf(stderr, "vgplant %s: failed\n", c.name);
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Must precede any use of argv[1], which is null when no command was given.
    if (argc < 2) return Usage(stderr, 2);
    if (IsHelp(argv[1])) return Usage(stdout, 0);
    for (const Command& c : kCommands) {
        // For "vgplant dump A.PLT" argc is 3, so CmdDump gets argc 1 and argv[0] is "A.PLT".
        if (std::strcmp(argv[1], c.name) == 0) return Run(c, argc - 2, argv + 2);
    }
    std::fprintf(stderr, "vgplant: unknown command '%s'\n", argv[1]);
    return Usage(stderr, 2);
}
