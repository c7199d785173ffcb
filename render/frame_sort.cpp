// The draw-order quicksort: last entry as pivot, scans from both ends,
// swaps of key and reference together.
#include "render/frame_sort.h"

#include <utility>

namespace vg {

namespace {

// Partitions lo ... hi around the key of entry hi; returns where it lands.
int32_t Partition(OrderEntry* e, int32_t lo, int32_t hi) {
    double pivot = e[hi].key;
    int32_t i = lo - 1;
    int32_t j = hi;
    for (;;) {
        do {
            i++;
        } while (e[i].key < pivot && i < hi);
        do {
            j--;
        } while (e[j].key > pivot && j > lo);
        if (i >= j) break;
        std::swap(e[i], e[j]);
    }
    std::swap(e[i], e[hi]);
    return i;
}

}  // namespace

void SortOrder(OrderEntry* e, int32_t lo, int32_t hi) {
    while (lo < hi) {
        int32_t i = Partition(e, lo, hi);
        // The two sides are sorted independently, so the result does not
        // depend on which goes first; the smaller one recurses to keep the
        // stack shallow on already sorted input.
        if (i - lo < hi - i) {
            SortOrder(e, lo, i - 1);
            lo = i + 1;
        } else {
            SortOrder(e, i + 1, hi);
            hi = i - 1;
        }
    }
}

}  // namespace vg
