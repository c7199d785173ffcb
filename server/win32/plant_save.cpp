// Saving the running plant: its placement on the screen goes into the
// header before the file is written. Saves come one after the other (the
// worker's, then the last one of the shutdown), never two at once.
#include "server/plant_file.h"
#include "server/win32/server_core.h"
#include "server/win32/server_state.h"

namespace vg {

int SaveServerPlant() {
    RECT rect;
    double width, height;
    POINT origin;
    {
        PairLock lock;
        rect = server.plantRect;
        width = server.screenWidth;
        height = server.screenHeight;
        origin = POINT{server.desktopLeft, server.desktopTop};
    }
    // The plant is copied under the lock and written without it, so the
    // main thread never waits for the disk.
    Plant copy;
    {
        PlantLock lock;
        if (server.plant.header.size() < PlantHeader::kFixedSize) return 1;
        uint8_t* h = HeaderBytes(server.plant);
        if (width > 0 && height > 0) {
            StorePlacement(h, rect, width, height, origin);
        }
        const size_t bytes = size_t(ElementCount(server.plant)) * ElementSize(server.plant);
        if (bytes > server.plant.elements.size()) return 2;
        copy.header = server.plant.header;
        copy.elements.assign(server.plant.elements.begin(), server.plant.elements.begin() + bytes);
    }
    return SavePlantFile(server.plantPath, copy);
}

}  // namespace vg
