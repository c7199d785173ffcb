// Saving the running plant: its placement on the screen goes into the
// header before the file is written.
#include "server/plant_file.h"
#include "server/win32/server_core.h"
#include "server/win32/server_state.h"

namespace vg {

int SaveServerPlant() {
    RECT rect;
    double width, height;
    {
        PairLock lock;
        rect = server.plantRect;
        width = server.screenWidth;
        height = server.screenHeight;
    }
    PlantLock lock;
    if (server.plant.header.size() < PlantHeader::kFixedSize) return 1;
    uint8_t* h = HeaderBytes(server.plant);
    if (width > 0 && height > 0) {
        StorePlacement(h, rect, width, height);
    }
    return SavePlantFile(server.plantPath, server.plant);
}

}  // namespace vg
