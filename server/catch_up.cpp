// The bound on a start-up catch-up: see catch_up.h.
#include "server/catch_up.h"

#include "simulation/advance.h"

namespace vg {

uint32_t BoundCatchUp(Plant& plant, uint32_t ticks, int64_t now) {
    const uint32_t tickSeconds = Get(HeaderBytes(plant), PlantHeader::tickSeconds);
    if (tickSeconds == 0) return 0;
    // With ticks of 3600 seconds a year allows 31536000 / 3600 = 8760 of them. Ticks shorter than
    // a minute would allow more than 525600, so the second limit cuts those.
    uint32_t limit = uint32_t(kCatchUpSecondsLimit / tickSeconds);
    if (limit > kCatchUpTicksLimit) limit = kCatchUpTicksLimit;
    if (ticks <= limit) return ticks;
    SetPlantClock(plant, now - int64_t(limit) * tickSeconds);
    return limit;
}

}  // namespace vg
