// Vec3: three doubles x, y, z, and the plain vector operations the
// simulation and the renderer use. None is guarded against zero lengths;
// callers apply their own fallbacks.
#pragma once

#include <cmath>

#include "simulation/plant_math.h"

namespace vg {

struct Vec3 {
    double x, y, z;
};

inline Vec3 Vec3Set(double x, double y, double z) { return Vec3{x, y, z}; }
inline Vec3 Add(Vec3 a, Vec3 b) { return Vec3{a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 Subtract(Vec3 a, Vec3 b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 Scale(Vec3 a, double s) { return Vec3{s * a.x, s * a.y, s * a.z}; }
inline Vec3 ScalePerAxis(Vec3 a, double s1, double s2, double s3) {
    return Vec3{s1 * a.x, s2 * a.y, s3 * a.z};
}
inline Vec3 Cross(Vec3 a, Vec3 b) {
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double Length(Vec3 a) { return std::sqrt(Dot(a, a)); }

// Divides each component by the length, in place; returns the former length.
inline double Normalize(Vec3& a) {
    double len = Length(a);
    a.x = a.x / len;
    a.y = a.y / len;
    a.z = a.z / len;
    return len;
}

// v.x*X + v.y*Y + v.z*Z: v given in the frame with axes X, Y, Z.
inline Vec3 ToWorld(Vec3 v, Vec3 X, Vec3 Y, Vec3 Z) {
    return Add(Add(Scale(X, v.x), Scale(Y, v.y)), Scale(Z, v.z));
}

// (r cos(phi) sin(theta), r sin(phi) sin(theta), r cos(theta))
inline Vec3 Spherical(double r, double theta, double phi) {
    return Vec3{r * Cos(phi) * Sin(theta), r * Sin(phi) * Sin(theta),
                r * Cos(theta)};
}

// (a . b) / |a|: the component along b of a's unit vector, b being a unit vector.
inline double Project(Vec3 a, Vec3 b) { return Dot(a, b) / Length(a); }

}  // namespace vg
