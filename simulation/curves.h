// Curve evaluation and the one random generator of the simulation.
//
// A curve is a table of points in the header block, linear between points
// and flat outside them, optionally repeating a window of its input. The
// evaluation is small and allocation-free, so it lives here inline: the
// growth step calls it a few dozen times per element and tick.
#pragma once

#include <cmath>
#include <cstdint>

#include "simulation/plant.h"

namespace vg {

// The table at offset `table`, evaluated at x with the given divisor and
// factor. Steps as in the file format: divide, fold the repeat window,
// search the first point with u <= x(i), interpolate, scale. A table with
// fewer than one point yields 0 (the loader rejects such files).
inline double EvaluateCurveTable(const uint8_t* header, int32_t table, double divisor,
                                 double factor, double x) {
    const uint8_t* t = header + table;
    double u = x / divisor;

    double count = Get(t, CurveTable::pointCount);
    if (!(count >= 1)) return 0.0;
    uint32_t n = count < 4294967295.0 ? uint32_t(count) : 4294967295u;

    double repeats = Get(t, CurveTable::repeatCount);
    if (repeats != 0) {
        double a = Get(t, CurveTable::repeatStart);
        if (u > a) {
            double window = Get(t, CurveTable::repeatEnd) - a;
            double k = std::trunc((u - a) / window);
            if (k > repeats) k = std::trunc(repeats);
            u = u - k * window;
        }
    }

    const uint8_t* pts = t + CurveTable::points;
    uint32_t i = 0;
    while (i < n && !(u <= LoadF64(pts + 16 * size_t(i)))) i++;

    uint32_t lo, hi;
    if (i == n) {
        lo = hi = n - 1;
    } else {
        lo = i > 0 ? i - 1 : 0;
        hi = i;
    }
    double xlo = LoadF64(pts + 16 * size_t(lo));
    double ylo = LoadF64(pts + 16 * size_t(lo) + 8);
    double xhi = LoadF64(pts + 16 * size_t(hi));
    double yhi = LoadF64(pts + 16 * size_t(hi) + 8);
    double slope = xlo == xhi ? 0.0 : (yhi - ylo) / (xhi - xlo);
    double rise = (u - xlo) * slope;
    if (rise != rise && slope == 0.0) rise = 0.0;  // flat part, input beyond any number
    return factor * (ylo + rise);
}

inline double evaluateCurve(const Plant& plant, CurveRef ref, double x) {
    return EvaluateCurveTable(plant.header.data(), ref.table, ref.divisor, ref.factor, x);
}

// The drawing data's form: divisor and factor are unsigned whole numbers.
inline double evaluateCurve(const Plant& plant, PackedCurveRef ref, double x) {
    return EvaluateCurveTable(plant.header.data(), ref.table, double(ref.divisor),
                              double(ref.factor), x);
}

// A curve stored at a field of a record, evaluated at x.
inline double CurveAt(const Plant& plant, const uint8_t* record, Field<CurveRef> f, double x) {
    return evaluateCurve(plant, Get(record, f), x);
}

// One 15-bit generator: state = state * 214013 + 2531011 (mod 2^32), the
// result is bits 16 to 30 of the new state, 0 to 32767.
inline int NextRandom(Plant& plant) {
    plant.randomState = plant.randomState * 214013u + 2531011u;
    return int((plant.randomState >> 16) & 0x7FFF);
}

// Two draws r1, r2; v = r2 / 32767 + r1 / 32767^2 lies in [0, 1 + 1/32767].
// True exactly when v < p.
inline bool chance(Plant& plant, double p) {
    int r1 = NextRandom(plant);
    int r2 = NextRandom(plant);
    double v = r2 / 32767.0 + r1 / 1073676289.0;
    return v < p;
}

// One draw r; a + (r / 32767) * (b - a), both ends included.
inline double uniform(Plant& plant, double a, double b) {
    int r = NextRandom(plant);
    return a + (r / 32767.0) * (b - a);
}

}  // namespace vg
