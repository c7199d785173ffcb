// A plant's care state in one 32-bit word, as a server answers hook code
// 40 and the control panel reads it: water and fertilizer in percent,
// health in percent and a few flags. The thirst rule lives here too, so
// the server and the panel agree on it.
#pragma once

#include <cstdint>

#include "simulation/plant.h"

namespace vg {

// The few fields code 40 copies out of a plant.
struct CareReading {
    double water = 0;            // waterLevel, 0 to 1
    double fertilizer = 0;       // fertilizerLevel, 0 to 1
    double health = -1;          // plantHealth: 0 to 1, -1 unknown
    double idealWater = 0;       // the species' ideal levels
    double idealFertilizer = 0;
    uint32_t flags = 0;          // PlantHeader::flags
};

CareReading ReadCareFields(const Plant& plant);

// A level needs topping up once it falls below this share of the
// species' ideal: about where the shipped species' parts begin to wilt.
constexpr double kCareShareOfIdeal = 0.6;
// Health under this percent asks for care as well.
constexpr int kCareHealthPercent = 70;

bool BelowCareLevel(double level, double ideal);

// Bits 24 to 31 of the answer.
constexpr uint32_t CareDead = 0x01;
constexpr uint32_t CareAutomatic = 0x02;
constexpr uint32_t CareThirsty = 0x04;
constexpr uint32_t CareHungry = 0x08;   // fertilizer below the care level
constexpr uint32_t kCareHealthUnknown = 255;

// Low byte water percent, then fertilizer percent (both level x 100
// rounded, within 0..100; NaN 0), health percent as the Info tab shows it
// (255 when unknown), flags.
uint32_t EncodeCareState(const CareReading& reading);

struct CareState {
    int water = 0;        // percent
    int fertilizer = 0;   // percent
    int health = -1;      // percent, -1 unknown
    bool dead = false;
    bool automatic = false;
    bool thirsty = false;
    bool hungry = false;
};

CareState DecodeCareState(uint32_t answer);

// What a notice would be about, in the order it is told: none, water,
// fertilizer, health.
enum class CareNeed { None, Water, Fertilizer, Health };
// Nothing while Automatic Care looks after the plant or once it is dead.
CareNeed NeededCare(const CareState& state);

}  // namespace vg
