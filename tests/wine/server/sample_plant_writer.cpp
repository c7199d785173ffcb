// vg_sample_plant PATH: writes the sample plant of the species tools as a
// plant file, its clock at now and drawn large enough to be seen. The main
// job shows it when no compiled species is there.
#include <cstdio>
#include <ctime>

#include "server/plant_file.h"
#include "tools/species/sample_plant.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vg_sample_plant PATH\n");
        return 2;
    }
    vg::Plant plant = vg::BuildSamplePlant().plant;
    uint8_t* h = plant.header.data();
    vg::Set(h, vg::PlantHeader::clock, int32_t(time(nullptr)));
    vg::Set(h, vg::PlantHeader::pixelScaleFactor, 0.2);
    vg::Set(h, vg::PlantHeader::tickSeconds, 600u);  // it branches fast: slow it down
    vg::Set(h, vg::PlantHeader::anchorX, 0.5);
    vg::Set(h, vg::PlantHeader::anchorY, 0.7);
    int code = vg::SavePlantFile(argv[1], plant);
    if (code != 0) std::fprintf(stderr, "vg_sample_plant: cannot write %s (code %d)\n", argv[1], code);
    return code;
}
