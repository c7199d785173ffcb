// Sine, cosine and arc tangent for the simulation, computed in plain double
// arithmetic (+ - * /, no fused multiply-add, no wider intermediates), so
// that every compiler with IEEE doubles and SSE2 gives the same bits. The C
// libraries' own functions differ in the last bit now and then, and plant
// files grown on Windows and natively must come out byte for byte equal.
//
// Accuracy: within 1 ulp of the true value for every finite argument.
// NaN in gives NaN out; Sin and Cos of an infinity give NaN.
#pragma once

namespace vg {

double Sin(double x);
double Cos(double x);
double Atan(double x);
// The angle of (x, y) from the positive x axis, in [-pi, pi], with the
// usual signed-zero and infinity cases (Atan2(+0, -0) = pi, and so on).
double Atan2(double y, double x);

}  // namespace vg
