// Conversion of a double to a 32-bit integer by truncation towards zero,
// as every pixel and colour computation of a frame does it. Values outside
// the int32 range saturate and NaN gives 0, where a plain cast would be
// undefined.
#pragma once

#include <cstdint>

namespace vg {

inline int32_t Trunc(double v) {
    if (v != v) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return int32_t(v);
}

// Sums of pixel coordinates, saturated to the int32 range.
inline int32_t SaturatedSum(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return int32_t(v);
}

}  // namespace vg
