// vgplant dump PLANT.PLT: prints the species source of a valid plant file;
// compiling it gives back the same bytes.
#include <algorithm>
#include <cstdio>
#include <string>

#include "server/plant_file.h"
#include "server/plant_file_io.h"
#include "tools/species/species_format.h"
#include "tools/vgplant/arguments.h"
#include "tools/vgplant/commands.h"

int vg::CmdDump(int argc, char** argv) {
    if (argc != 1) {
        std::fprintf(stderr, "usage: vgplant dump PLANT.PLT\n");
        return 2;
    }
    const std::string problem = InputFileProblem(argv[0]);
    if (!problem.empty()) {
        std::fprintf(stderr, "vgplant dump: %s %s\n", argv[0], problem.c_str());
        return 1;
    }
    Plant plant;
    std::string reason;
    int code = LoadPlantFile(argv[0], plant, &reason);
    if (code != 0) {
        std::fprintf(stderr, "%s: not a valid plant file (code %d): %s\n", argv[0], code, reason.c_str());
        return 1;
    }
    // The loader set elementCapacity; dump the file as it is on disk,
    // bytes after the element array included.
    std::unique_ptr<PlantFileReader> file;
    uint8_t capacity[4];
    if (OpenPlantFileForReading(argv[0], &file) != 0 ||
        !file->ReadAt(PlantHeader::elementCapacity.offset, capacity, 4)) {
        std::fprintf(stderr, "%s: cannot read it again\n", argv[0]);
        return 1;
    }
    std::copy(capacity, capacity + 4, plant.header.begin() + PlantHeader::elementCapacity.offset);
    Json source = DumpPlant(plant);
    const uint64_t used = plant.header.size() + uint64_t(ElementCount(plant)) * ElementSize(plant);
    if (file->Size() > used) {
        std::vector<uint8_t> tail(size_t(file->Size() - used));
        if (!file->ReadAt(used, tail.data(), tail.size())) {
            std::fprintf(stderr, "%s: cannot read it again\n", argv[0]);
            return 1;
        }
        std::string hex;
        char t[3];
        for (uint8_t b : tail) std::snprintf(t, sizeof t, "%02X", b), hex += t;
        source["trailing"] = hex;
    }
    std::printf("%s\n", source.dump(1).c_str());
    return 0;
}
