// A fixed set of arguments from integers alone (half of them angles of
// 2^-30 to 16, half any finite double) and the hash of Sin, Cos, Atan and
// Atan2 over it. The native and the Windows build must agree on the value.
#pragma once

#include <cstdint>
#include <cstring>

#include "simulation/plant_math.h"

namespace vg {
namespace sweep {

constexpr int kArguments = 200000;
constexpr uint64_t kRecordedHash = 16648702137619430366ull;

inline uint64_t SplitMix(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

inline double SampleArgument(uint64_t& state, int i) {
    uint64_t r = SplitMix(state);
    if (i % 2 == 0) r = (r & 0x800FFFFFFFFFFFFFull) | (uint64_t(1023 - 30 + (r >> 52) % 35) << 52);
    if (((r >> 52) & 0x7FF) == 0x7FF) r ^= 0x0010000000000000ull;  // no inf or NaN
    double x;
    std::memcpy(&x, &r, sizeof x);
    return x;
}

inline uint64_t HashOfResults(int count) {
    uint64_t state = 2026, h = 14695981039346656037ull;
    auto mix = [&h](double v) {
        uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        for (int k = 0; k < 8; k++) h = (h ^ ((b >> (8 * k)) & 0xFF)) * 1099511628211ull;
    };
    for (int i = 0; i < count; i++) {
        double x = SampleArgument(state, i);
        double y = SampleArgument(state, i);
        mix(Sin(x));
        mix(Cos(x));
        mix(Atan(x));
        mix(Atan2(y, x));
    }
    return h;
}

}  // namespace sweep
}  // namespace vg
