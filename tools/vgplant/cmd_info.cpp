// vgplant info: the plant's name, element count, tick count, its age and
// health as the Info tab shows them, its water and fertilizer levels and the
// water the Automatic Care System keeps, one "key: value" line each.
#include <cstdio>
#include <cstring>
#include <string>

#include "server/plant_file.h"
#include "simulation/advance.h"
#include "simulation/plant_texts.h"
#include "tools/vgplant/arguments.h"
#include "tools/vgplant/commands.h"

int vg::CmdInfo(int argc, char** argv) {
    if (argc != 1) {
        std::fputs("usage: vgplant info PLANT.PLT\n", stderr);
        return 2;
    }
    const std::string problem = InputFileProblem(argv[0]);
    if (!problem.empty()) {
        std::fprintf(stderr, "vgplant info: %s %s\n", argv[0], problem.c_str());
        return 1;
    }
    Plant plant;
    std::string reason;
    int code = LoadPlantFile(argv[0], plant, &reason);
    if (code != 0) {
        std::fprintf(stderr, "vgplant info: cannot load %s (code %d)%s%s\n", argv[0], code,
                     reason.empty() ? "" : ": ", reason.c_str());
        return 1;
    }
    const uint8_t* h = HeaderBytes(plant);
    const char* nameField = reinterpret_cast<const char*>(h + PlantHeader::plantName);
    std::string name(nameField, strnlen(nameField, PlantHeader::plantNameSize));
    uint32_t ticks = Get(h, PlantHeader::tickCount);

    std::printf("name: %s\n", name.c_str());
    std::printf("elements: %u\n", ElementCount(plant));
    std::printf("ticks: %u\n", ticks);
    std::printf("age: %s\n", FormatPlantAge(ticks, Get(h, PlantHeader::tickSeconds)).c_str());
    std::printf("health: %s\n", FormatPlantHealth(plantHealth(plant)).c_str());
    std::printf("water: %.2f\n", Get(h, PlantHeader::waterLevel));
    std::printf("fertilizer: %.2f\n", Get(h, PlantHeader::fertilizerLevel));
    std::printf("ideal water: %.2f\n", Get(h, PlantHeader::idealWater));
    return 0;
}
