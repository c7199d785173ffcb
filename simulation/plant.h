// The plant in memory: the header block and the element array, byte for
// byte as in the plant file, plus the simulation's own working state (the
// random generator and the geometry refresh mark), which is not stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "simulation/plant_layout.h"

namespace vg {

struct Plant {
    std::vector<uint8_t> header;    // blockSize bytes: icon, fixed fields, tables
    std::vector<uint8_t> elements;  // elementCapacity records of elementSize bytes

    // 15-bit generator state (Part of the simulation, seeded by the server).
    uint32_t randomState = 0;
    // Geometry refresh mark: tickCount at the last full refresh, if any.
    bool geometryPlaced = false;
    uint32_t geometryTick = 0;
};

inline uint8_t* HeaderBytes(Plant& p) { return p.header.data(); }
inline const uint8_t* HeaderBytes(const Plant& p) { return p.header.data(); }

inline uint32_t ElementSize(const Plant& p) { return Get(p.header.data(), PlantHeader::elementSize); }
inline uint32_t ElementCount(const Plant& p) { return Get(p.header.data(), PlantHeader::elementCount); }

inline uint8_t* ElementAt(Plant& p, uint32_t i) {
    return p.elements.data() + size_t(i) * ElementSize(p);
}
inline const uint8_t* ElementAt(const Plant& p, uint32_t i) {
    return p.elements.data() + size_t(i) * ElementSize(p);
}

// A table in the header block, by its file offset. Offsets come from a
// validated file (or a builder), so they lie inside the block.
inline const uint8_t* TableAt(const Plant& p, int32_t offset) {
    return p.header.data() + offset;
}

}  // namespace vg
