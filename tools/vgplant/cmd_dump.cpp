// vgplant dump PLANT.PLT: prints the species source of a valid plant file;
// compiling it gives back the same bytes.
#include <algorithm>
#include <cstdio>
#include <string>

#include "server/plant_file.h"
#include "server/plant_file_io.h"
#include "tools/species/species_format.h"
#include "tools/vgplant/commands.h"

int vg::CmdDump(int argc, char** argv) {
    if (argc != 1) {
        std::fprintf(stderr, "usage: vgplant dump PLANT.PLT\n");
        return 2;
    }
    Plant plant;
    std::string reason;
    int code = LoadPlantFile(argv[0], plant, &reason);
    if (code != 0) {
        std::fprintf(stderr, "%s: not a valid plant file (code %d): %s\n", argv[0], code, reason.c_str());
        return 1;
    }
    // The loader set elementCapacity; dump the file as it is on disk.
    std::unique_ptr<PlantFileReader> file;
    uint8_t capacity[4];
    if (OpenPlantFileForReading(argv[0], &file) == 0 &&
        file->ReadAt(PlantHeader::elementCapacity.offset, capacity, 4))
        std::copy(capacity, capacity + 4, plant.header.begin() + PlantHeader::elementCapacity.offset);
    std::printf("%s\n", DumpPlant(plant).dump(1).c_str());
    return 0;
}
