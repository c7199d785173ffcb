// vgplant grow: loads a plant as the server does, sets the generator's
// state, advances it by N ticks in one go and saves it. The same input,
// seed and tick count give the same bytes (local time follows TZ).
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "server/plant_file.h"
#include "simulation/advance.h"
#include "tools/vgplant/arguments.h"
#include "tools/vgplant/commands.h"

namespace {

// Grows a plant file from the command line: arguments are collected as text, numbers and paths are
// checked, and then the plant is loaded, seeded, advanced and saved. Each step runs only if the
// one before it succeeded, so a bad argument or an unloadable input ends the command before the
// output is written. Exit status 2 means wrong usage and 1 a failure with the files.
const char kUsage[] = "usage: vgplant grow IN.PLT --ticks N --seed S -o OUT.PLT\n";

}  // namespace

int vg::CmdGrow(int argc, char** argv) {
    const char* in = nullptr;
    const char* out = nullptr;
    const char* ticksText = nullptr;
    const char* seedText = nullptr;
    for (int i = 0; i < argc; i++) {
        const char* a = argv[i];
        // Null when the option comes last; the checks after the loop then report the usage.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // The next argument is taken whatever it looks like: "--ticks -o" makes "-o" the tick
        // text, which ParseWholeNumber refuses.
        if (std::strcmp(a, "--ticks") == 0) ticksText = value, i++;
        else if (std::strcmp(a, "--seed") == 0) seedText = value, i++;
        else if (std::strcmp(a, "-o") == 0) out = value, i++;
        else if (a[0] != '-' && in == nullptr) in = a;
        else {
            std::fprintf(stderr, "vgplant grow: unexpected argument '%s'\n%s", a, kUsage);
            return 2;
        }
    }
    uint32_t ticks = 0, seed = 0;
    if (in == nullptr || out == nullptr || !ParseWholeNumber(ticksText, ticks) ||
        !ParseWholeNumber(seedText, seed)) {
        std::fputs(kUsage, stderr);
        std::fputs("  N and S are whole numbers from 0 to 4294967295 (decimal, or hexadecimal after 0x)\n", stderr);
        return 2;
    }
    const std::pair<const char*, std::string> paths[] = {{in, InputFileProblem(in)},
                                                          {out, OutputFileProblem(out)}};
    // The input comes first in the list, so its problem is the one reported when both paths have
    // one.
    for (const auto& path : paths) {
        if (path.second.empty()) continue;
        std::fprintf(stderr, "vgplant grow: %s %s\n", path.first, path.second.c_str());
        return 1;
    }

    Plant plant;
    std::string reason;
    int code = LoadPlantFile(in, plant, &reason);
    if (code != 0) {
        std::fprintf(stderr, "vgplant grow: cannot load %s (code %d)%s%s\n", in, code,
                     reason.empty() ? "" : ": ", reason.c_str());
        return 1;
    }
    // Must come after the load, which fills plant, and before the advance, which is to run from
    // this seed.
    plant.randomState = seed;
    advancePlant(plant, ticks);
    code = SavePlantFile(out, plant);
    if (code != 0) {
        std::fprintf(stderr, "vgplant grow: cannot save %s (code %d)\n", out, code);
        return 1;
    }
    return 0;
}
