// vgplant compile SPECIES.json -o PLANT.PLT: compiles a species source into
// a plant file. On any error nothing is written.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>

#include "server/plant_file_io.h"
#include "tools/species/species_format.h"
#include "tools/vgplant/arguments.h"
#include "tools/vgplant/commands.h"

int vg::CmdCompile(int argc, char** argv) {
    const char* source = nullptr;
    const char* output = nullptr;
    for (int i = 0; i < argc; i++) {
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc)
            output = argv[++i];
        else if (!source)
            source = argv[i];
        else
            source = nullptr, i = argc;
    }
    if (!source || !output) {
        std::fprintf(stderr, "usage: vgplant compile SPECIES.json -o PLANT.PLT\n");
        return 2;
    }
    const std::pair<const char*, std::string> paths[] = {{source, InputFileProblem(source)},
                                                          {output, OutputFileProblem(output)}};
    for (const auto& path : paths) {
        if (path.second.empty()) continue;
        std::fprintf(stderr, "vgplant compile: %s %s\n", path.first, path.second.c_str());
        return 1;
    }
    std::ifstream in(source);
    if (!in) {
        std::fprintf(stderr, "vgplant compile: cannot open %s\n", source);
        return 1;
    }
    Json json;
    try {
        json = Json::parse(in, nullptr, true, true);  // comments allowed
    } catch (const std::exception& e) {  // parse errors, and reads that fail
        std::fprintf(stderr, "%s: %s\n", source, e.what());
        return 1;
    }
    std::string dir(source);
    size_t slash = dir.find_last_of('/');
    dir = slash == std::string::npos ? "." : dir.substr(0, slash);

    std::vector<uint8_t> bytes;
    std::string error;
    if (!CompileSpecies(json, dir, &bytes, &error)) {
        std::fprintf(stderr, "%s: %s\n", source, error.c_str());
        return 1;
    }
    if (ReplacePlantFile(output, bytes.data(), bytes.size(), nullptr, 0) != 0) {
        std::fprintf(stderr, "vgplant compile: cannot write %s\n", output);
        return 1;
    }
    return 0;
}
