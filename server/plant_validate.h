// Validation of a plant in memory: every offset the simulation and the
// renderer follow lands inside the header block with room for its record,
// and the numbers they divide by, index with or count with are in range.
// ValidatePlant (declared in plant_file.h) runs it; the helpers below are
// shared with the species compiler.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vg {

// Values a curve can give: the table's least and greatest y times factor.
// A curve is linear between its points and flat outside them, so no input
// leaves this range.
struct CurveRange {
    double lo;
    double hi;
};

// Checks a curve table at offset inside block: room for the table and its
// N points, N a whole number of at least 1, finite numbers, B > A when R is
// not 0. On success stores the range of its y values (factor 1).
bool CheckCurveTable(const uint8_t* block, uint32_t blockSize, int32_t offset, CurveRange* yRange);

// Largest integer that truncating a value computed near v can give, allowing
// for the rounding of the interpolation (about 1e-12 relative).
int64_t TruncatedAtMost(double v);
// Smallest such integer.
int64_t TruncatedAtLeast(double v);

}  // namespace vg
