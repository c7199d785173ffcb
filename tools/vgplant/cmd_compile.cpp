// vgplant compile SPECIES.json -o PLANT.PLT: compiles a species source into
// a plant file. On any error nothing is written; a plant that draws nothing
// at its start is written with a warning.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>

#include "render/frame.h"
#include "server/plant_file.h"
#include "server/plant_file_io.h"
#include "simulation/geometry.h"
#include "tools/species/species_format.h"
#include "tools/vgplant/arguments.h"
#include "tools/vgplant/commands.h"

namespace {

// True when the start state has at least one vertex to draw.
bool DrawsSomething(const std::vector<uint8_t>& bytes) {
    vg::Plant plant;
    uint32_t block = vg::Get(bytes.data(), vg::PlantHeader::blockSize);
    if (block > bytes.size()) return true;  // the loader's checks speak for such files
    plant.header.assign(bytes.begin(), bytes.begin() + block);
    plant.elements.assign(bytes.begin() + block, bytes.end());
    vg::refreshGeometry(plant);
    vg::FrameBuilder frame(plant, vg::FrameInputs{1024, 768, 768 * vg::Get(plant.header.data(),
                                                                        vg::PlantHeader::pixelScaleFactor)});
    if (!frame.Measure({nullptr, nullptr})) return true;
    return !frame.Empty();
}

}  // namespace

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
    if (!DrawsSomething(bytes))
        std::fprintf(stderr,
                     "%s: warning: the plant has nothing to draw at its start (no element whose model has a "
                     "mesh with vertices); it will not show on the desktop\n",
                     source);
    return 0;
}
