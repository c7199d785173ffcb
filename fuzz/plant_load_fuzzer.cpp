// libFuzzer target: the plant loader and its validation over arbitrary
// bytes. A file that loads must then be safe for everything that follows
// its offsets; the target walks the accepted plant's element tree the way
// the simulation does, so reads the validation should have ruled out show
// up under AddressSanitizer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "server/plant_file.h"
#include "server/plant_file_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vg::MemoryPlantReader in(data, size);
    vg::Plant plant;
    std::string reason;
    if (vg::ReadPlant(in, plant, &reason) != 0) return 0;

    // Follow what the validation promised: kinds and profiles of every
    // element but the root, and the ancestors of each.
    const uint32_t count = vg::ElementCount(plant);
    volatile uint32_t sink = 0;
    for (uint32_t i = 1; i < count; i++) {
        const uint8_t* e = vg::ElementAt(plant, i);
        const uint8_t* kind = vg::TableAt(plant, vg::Get(e, vg::ElementRecord::kind));
        const uint8_t* profile = vg::TableAt(plant, vg::Get(kind, vg::ElementKind::profile));
        sink += vg::Get(profile, vg::KindProfile::drawingModel);
        for (int32_t a = vg::Get(e, vg::ElementRecord::parent); a > 0;
             a = vg::Get(vg::ElementAt(plant, uint32_t(a)), vg::ElementRecord::parent))
            sink += uint32_t(a);
    }
    return 0;
}
