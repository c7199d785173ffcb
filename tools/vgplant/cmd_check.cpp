// vgplant check PLANT.PLT: runs the loader and its validation; prints what
// is wrong with the loader's code. Exit status 0 only for a valid file.
#include <cstdio>
#include <string>

#include "server/plant_file.h"
#include "tools/vgplant/commands.h"

int vg::CmdCheck(int argc, char** argv) {
    if (argc < 1) {
        std::fprintf(stderr, "usage: vgplant check PLANT.PLT...\n");
        return 2;
    }
    int status = 0;
    for (int i = 0; i < argc; i++) {
        Plant plant;
        std::string reason;
        int code = LoadPlantFile(argv[i], plant, &reason);
        if (code == 0) {
            std::printf("%s: valid, %u element records, %u bytes of tables\n", argv[i], ElementCount(plant),
                        unsigned(plant.header.size() - PlantHeader::kFixedSize));
        } else {
            std::printf("%s: error code %d: %s\n", argv[i], code, reason.c_str());
            status = 1;
        }
    }
    return status;
}
