// The draw-order sort of a frame: elements by the x of their base point,
// faces by the x of their centroid. Equal keys come out in the order this
// particular quicksort leaves them, which the plant's look depends on.
#pragma once

#include <cstdint>

namespace vg {

struct OrderEntry {
    double key;
    uint32_t ref;  // element index or face offset
};

// Sorts entries lo ... hi (inclusive) by key, ascending, in place.
void SortOrder(OrderEntry* entries, int32_t lo, int32_t hi);

}  // namespace vg
