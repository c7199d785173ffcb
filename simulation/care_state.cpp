// A plant's care state in one word: see care_state.h.
#include "simulation/care_state.h"

#include <cmath>

#include "simulation/advance.h"
#include "simulation/plant_texts.h"

namespace vg {

namespace {

// Packs a plant's water, fertilizer, health and care flags into one 32-bit word and unpacks it on
// the reading side. ReadCareFields copies a few values out of the plant, EncodeCareState turns
// that copy into the word, DecodeCareState rebuilds a CareState from the word alone, and
// NeededCare picks one notice from it. The species' ideals are not in the word, so the comparison
// with them has to be made while encoding.
uint32_t LevelPercent(double level) {
    if (!(level > 0)) return 0;  // also NaN
    if (level >= 1) return 100;
    return uint32_t(std::floor(level * 100 + 0.5));
}

}  // namespace

CareReading ReadCareFields(const Plant& plant) {
    const uint8_t* h = HeaderBytes(plant);
    CareReading r;
    r.water = Get(h, PlantHeader::waterLevel);
    r.fertilizer = Get(h, PlantHeader::fertilizerLevel);
    r.idealWater = Get(h, PlantHeader::idealWater);
    r.idealFertilizer = Get(h, PlantHeader::idealFertilizer);
    r.flags = Get(h, PlantHeader::flags);
    r.health = plantHealth(plant);
    return r;
}

bool BelowCareLevel(double level, double ideal) {
    if (!(ideal > 0)) return false;  // a species without an ideal asks for nothing
    // With an ideal of 0.5 the limit is 0.3, so 0.29 is below it; a NaN level compares false.
    return level < ideal * kCareShareOfIdeal;
}

uint32_t EncodeCareState(const CareReading& r) {
    uint32_t health = kCareHealthUnknown;
    if (r.health >= 0) {
        int percent = HealthPercent(r.health);
        // The cap keeps the percent clear of 255, which means unknown.
        health = uint32_t(percent > 100 ? 100 : percent);
    }
    uint32_t flags = 0;
    // Tests the raw value, so a health merely rounded to 0 percent is not dead.
    if (r.health == 0) flags |= CareDead;
    if (r.flags & AutoCare) flags |= CareAutomatic;
    if (BelowCareLevel(r.water, r.idealWater)) flags |= CareThirsty;
    if (BelowCareLevel(r.fertilizer, r.idealFertilizer)) flags |= CareHungry;
    // Water 0.5, fertilizer 0.25, health 80 percent and no flags give 0x00501932.
    return LevelPercent(r.water) | LevelPercent(r.fertilizer) << 8 | health << 16 | flags << 24;
}

CareState DecodeCareState(uint32_t answer) {
    CareState s;
    s.water = int(answer & 0xFF);
    s.fertilizer = int((answer >> 8) & 0xFF);
    uint32_t health = (answer >> 16) & 0xFF;
    s.health = health == kCareHealthUnknown ? -1 : int(health);
    uint32_t flags = answer >> 24;
    s.dead = (flags & CareDead) != 0;
    s.automatic = (flags & CareAutomatic) != 0;
    s.thirsty = (flags & CareThirsty) != 0;
    s.hungry = (flags & CareHungry) != 0;
    return s;
}

CareNeed NeededCare(const CareState& s) {
    if (s.automatic || s.dead) return CareNeed::None;
    if (s.thirsty) return CareNeed::Water;
    if (s.hungry) return CareNeed::Fertilizer;
    if (s.health >= 0 && s.health < kCareHealthPercent) return CareNeed::Health;
    return CareNeed::None;
}

}  // namespace vg
