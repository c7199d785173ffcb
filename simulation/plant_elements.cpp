// Structural operations on the element array: appending a child and removing
// an element with its subtree. Both keep the invariants of the tree: parents
// before children, counts in every parent, references to ancestors only.
#include "simulation/plant_elements.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace vg {

namespace {

// Makes room for one more record. The array keeps elementCapacity records;
// when it is full it grows by capacityStep. False when it cannot grow: a
// step of 0, a capacity that would overflow, or no memory.
bool ReserveOneMore(Plant& plant) {
    uint8_t* h = HeaderBytes(plant);
    uint32_t count = Get(h, PlantHeader::elementCount);
    uint32_t capacity = Get(h, PlantHeader::elementCapacity);
    size_t size = ElementSize(plant);
    if (count < capacity && plant.elements.size() / size > count) return true;

    uint32_t step = Get(h, PlantHeader::capacityStep);
    if (step == 0 || uint64_t(count) + step > 0xFFFFFFFFu) return false;
    uint32_t newCapacity = count + step;
    // In 64 bits: on a 32-bit build the product must not wrap. A plant file
    // addresses itself with signed 32-bit offsets, so no build keeps an
    // array past 2 GB (the 64-bit one would otherwise allocate it).
    const uint64_t bytes = uint64_t(newCapacity) * size;
    if (bytes > plant.elements.max_size() || bytes > 0x7FFFFFFFu) return false;
    try {
        // resize keeps the existing records and zero-fills the new ones.
        if (plant.elements.size() < bytes) plant.elements.resize(size_t(bytes), 0);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    Set(h, PlantHeader::elementCapacity, newCapacity);
    return true;
}

void AdjustCounts(uint8_t* parent, uint32_t rule, int delta) {
    Set(parent, ElementRecord::childCount,
        uint32_t(Get(parent, ElementRecord::childCount) + uint32_t(delta)));
    Field<int8_t> rc = ElementRecord::ruleCount(rule);
    Set(parent, rc, int8_t(Get(parent, rc) + delta));
}

}  // namespace

uint8_t* addElement(Plant& plant, uint32_t parent, uint32_t rule) {
    if (!ReserveOneMore(plant)) return nullptr;

    uint8_t* h = HeaderBytes(plant);
    uint32_t count = Get(h, PlantHeader::elementCount);
    AdjustCounts(ElementAt(plant, parent), rule, +1);

    uint8_t* child = ElementAt(plant, count);
    std::memset(child, 0, ElementSize(plant));
    Set(child, ElementRecord::parent, int32_t(parent));
    Set(child, ElementRecord::slot, uint8_t(rule));
    Set(h, PlantHeader::elementCount, count + 1);
    return child;
}

void removeElementTree(Plant& plant, uint32_t a) {
    uint8_t* h = HeaderBytes(plant);
    uint32_t count = Get(h, PlantHeader::elementCount);
    if (a == 0 || a >= count) return;  // the root is never removed
    const size_t size = ElementSize(plant);

    uint8_t* victim = ElementAt(plant, a);
    int32_t parent = Get(victim, ElementRecord::parent);
    AdjustCounts(ElementAt(plant, uint32_t(parent)), Get(victim, ElementRecord::slot), -1);

    // Mark the subtree. Descendants have higher indices than their parents,
    // so one pass upwards from a reaches all of them.
    Set(victim, ElementRecord::stage, -1.0);
    for (uint32_t i = a + 1; i < count; i++) {
        uint8_t* e = ElementAt(plant, i);
        int32_t p = Get(e, ElementRecord::parent);
        if (p >= int32_t(a) && Get(ElementAt(plant, uint32_t(p)), ElementRecord::stage) == -1.0)
            Set(e, ElementRecord::stage, -1.0);
    }

    // Compact. Every surviving reference to an index above a removed one
    // moves down with it; references never point into the removed subtree
    // because they name ancestors only.
    uint32_t k = a;
    while (k < count) {
        if (Get(ElementAt(plant, k), ElementRecord::stage) != -1.0) {
            k++;
            continue;
        }
        for (uint32_t i = 1; i < count; i++) {
            uint8_t* e = ElementAt(plant, i);
            for (Field<int32_t> f : {ElementRecord::parent, ElementRecord::frameRef, ElementRecord::axisRef}) {
                int32_t v = Get(e, f);
                if (v > int32_t(k)) Set(e, f, v - 1);
            }
        }
        uint8_t* at = ElementAt(plant, k);
        std::memmove(at, at + size, (count - 1 - k) * size);
        std::memset(ElementAt(plant, count - 1), 0, size);
        count--;
        Set(h, PlantHeader::elementCount, count);
    }
}

}  // namespace vg
