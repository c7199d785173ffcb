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

}  // namespace vg
