// Portable sine, cosine and arc tangent: see plant_math.h.
//
// The method is fdlibm's (Sun Microsystems, 1993), as refined in FreeBSD's
// msun, written out again here:
//  - Sin/Cos reduce x to y = x - n*pi/2 with |y| <= pi/4, held as a pair
//    hi + lo, and evaluate the kernel polynomials on [-pi/4, pi/4].
//    Up to |x| < 2^20*pi/2 the reduction is Cody-Waite with pi/2 split
//    into three 33-bit parts (each step exact), which is enough for every
//    double in that range. Beyond it, x*(2/pi) is formed exactly in
//    integers from a table of 1280 bits of 2/pi (Payne-Hanek); that path is
//    slow but never taken by the simulation, whose angles are small.
//  - Atan reduces |x| by the breakpoints 7/16, 11/16, 19/16 and 39/16 to
//    an argument below 7/16 and adds atan(0.5), atan(1), atan(1.5) or
//    pi/2. Atan2 handles signs, zeros, infinities and NaN as fdlibm does;
//    unlike fdlibm it carries the rounding error of y/x and of pi - atan
//    along (up to 1.5 ulp otherwise), so it stays within 1 ulp too.
// Only + - * /, fabs and integer bit work are used; the build has
// contraction off, so none of it turns into a fused multiply-add.
#include "simulation/plant_math.h"

#include <cstdint>
#include <cstring>

namespace vg {

namespace {

uint64_t BitsOf(double x) {
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

double FromBits(uint64_t b) {
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

// The high 32 bits of x: sign, exponent and the top 20 mantissa bits.
int32_t HighWord(double x) { return int32_t(uint32_t(BitsOf(x) >> 32)); }
uint32_t LowWord(double x) { return uint32_t(BitsOf(x)); }

double Abs(double x) { return FromBits(BitsOf(x) & 0x7FFFFFFFFFFFFFFFull); }

// sin(x + y) for |x| <= pi/4, y the tail of x (ignored when hasTail is
// false). Polynomial of degree 13 with |error| < 2^-58.
double KernelSin(double x, double y, bool hasTail) {
    const double S1 = -1.66666666666666324348e-01;  // 0xBFC55555 55555549
    const double S2 = 8.33333333332248946124e-03;   // 0x3F811111 1110F8A6
    const double S3 = -1.98412698298579493134e-04;  // 0xBF2A01A0 19C161D5
    const double S4 = 2.75573137070700676789e-06;   // 0x3EC71DE3 57B1FE7D
    const double S5 = -2.50507602534068634195e-08;  // 0xBE5AE5E6 8A2B9CEB
    const double S6 = 1.58969099521155010221e-10;   // 0x3DE5D93A 5ACFD57C
    double z = x * x;
    double w = z * z;
    double r = S2 + z * (S3 + z * S4) + z * w * (S5 + z * S6);
    double v = z * x;
    if (!hasTail) return x + v * (S1 + z * r);
    return x - ((z * (0.5 * y - v * r) - y) - v * S1);
}

// cos(x + y) for |x| <= pi/4, y the tail of x. Polynomial of degree 14;
// 1 - x^2/2 is added in two parts so its rounding error is kept.
double KernelCos(double x, double y) {
    const double C1 = 4.16666666666666019037e-02;   // 0x3FA55555 5555554C
    const double C2 = -1.38888888888741095749e-03;  // 0xBF56C16C 16C15177
    const double C3 = 2.48015872894767294178e-05;   // 0x3EFA01A0 19CB1590
    const double C4 = -2.75573143513906633035e-07;  // 0xBE927E4F 809C52AD
    const double C5 = 2.08757232129817482790e-09;   // 0x3E21EE9E BDB4B1C4
    const double C6 = -1.13596475577881948265e-11;  // 0xBDA8FAE9 BE8838D4
    double z = x * x;
    double w = z * z;
    double r = z * (C1 + z * (C2 + z * C3)) + w * w * (C4 + z * (C5 + z * C6));
    double hz = 0.5 * z;
    w = 1.0 - hz;
    return w + (((1.0 - w) - hz) + (z * r - x * y));
}

// Bits 1..1280 of 2/pi after the binary point, 32 to a word, most
// significant first.
const uint32_t kTwoOverPi[40] = {
    0xA2F9836E, 0x4E441529, 0xFC2757D1, 0xF534DDC0, 0xDB629599, 0x3C439041, 0xFE5163AB, 0xDEBBC561,
    0xB7246E3A, 0x424DD2E0, 0x06492EEA, 0x09D1921C, 0xFE1DEB1C, 0xB129A73E, 0xE88235F5, 0x2EBB4484,
    0xE99C7026, 0xB45F7E41, 0x3991D639, 0x835339F4, 0x9C845F8B, 0xBDF9283B, 0x1FF897FF, 0xDE05980F,
    0xEF2F118B, 0x5A0A6D1F, 0x6D367ECF, 0x27CB09B7, 0x4F463F66, 0x9E5FEA2D, 0x7527BAC7, 0xEBE5F17B,
    0x3D0739F7, 0x8A5292EA, 0x6BFB5FB1, 0x1F8D5D08, 0x56033046, 0xFC7B6BAB, 0xF0CFBC20, 0x9AF4361D,
};

// Bit k of 2/pi (k = 1 is the first after the point); 0 outside the table.
uint32_t TwoOverPiBit(int k) {
    if (k < 1 || k > 1280) return 0;
    int i = k - 1;
    return (kTwoOverPi[i / 32] >> (31 - i % 32)) & 1u;
}

// The 32 bits k .. k + 31 of 2/pi as one word, bit k the most significant.
uint32_t TwoOverPiWord(int k) {
    if (k >= 1 && k + 31 <= 1280 && (k - 1) % 32 == 0) return kTwoOverPi[(k - 1) / 32];
    uint32_t w = 0;
    for (int j = 0; j < 32; j++) w = (w << 1) | TwoOverPiBit(k + j);
    return w;
}

// Exact product a*b = p + err (Dekker), without a fused multiply-add.
void TwoProduct(double a, double b, double& p, double& err) {
    const double split = 134217729.0;  // 2^27 + 1
    p = a * b;
    double ca = split * a;
    double ah = ca - (ca - a);
    double al = a - ah;
    double cb = split * b;
    double bh = cb - (cb - b);
    double bl = b - bh;
    err = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}

// Payne-Hanek reduction for finite |x| >= 2^20*pi/2: x = n*pi/2 + y0 + y1
// with |y0 + y1| <= pi/4; returns n (only n mod 4 matters).
//
// x = m * 2^e with m a 53-bit integer. The bits of 2/pi worth 8 or more
// after scaling by 2^e only add multiples of 8 to n and are skipped; 192
// bits from there on give x*2/pi mod 8 as a 3-bit integer and a 189-bit
// fraction, to far more bits than the closest a double comes to a
// multiple of pi/2 (about 2^-61) needs.
int ReduceLarge(double x, double& y0, double& y1) {
    uint64_t bits = BitsOf(x);
    int e = int((bits >> 52) & 0x7FF) - 1075;
    uint64_t m = (bits & 0x000FFFFFFFFFFFFFull) | 0x0010000000000000ull;

    // w[0] is the least significant word: bits e - 2 .. e + 189 of 2/pi,
    // read as an integer (bit e + 189 worth 1).
    uint32_t w[6];
    for (int i = 0; i < 6; i++) w[i] = TwoOverPiWord(e + 158 - 32 * i);

    // p = m * w mod 2^192, in 32-bit limbs.
    uint32_t mLimb[2] = {uint32_t(m), uint32_t(m >> 32)};
    uint32_t p[6] = {0, 0, 0, 0, 0, 0};
    for (int j = 0; j < 2; j++) {
        uint64_t carry = 0;
        for (int i = 0; i + j < 6; i++) {
            uint64_t t = uint64_t(mLimb[j]) * w[i] + p[i + j] + carry;
            p[i + j] = uint32_t(t);
            carry = t >> 32;
        }
    }

    // Top 3 bits: n mod 8; the rest is the fraction f in [0, 1). A fraction
    // of 1/2 or more becomes f - 1 with n + 1.
    int n = int(p[5] >> 29);
    p[5] &= 0x1FFFFFFFu;
    bool negative = (p[5] & 0x10000000u) != 0;
    if (negative) {
        n += 1;
        // 2^189 - f: two's complement within the 189 bits.
        uint64_t carry = 1;
        for (int i = 0; i < 6; i++) {
            uint64_t t = uint64_t(~p[i]) + carry;
            p[i] = uint32_t(t);
            carry = t >> 32;
        }
        p[5] &= 0x1FFFFFFFu;
    }

    // The leading 106 bits of f as two doubles, fHi + fLo, both exact.
    int top = 5;
    while (top > 0 && p[top] == 0) top--;
    int lead = 31;
    while (lead > 0 && ((p[top] >> lead) & 1u) == 0) lead--;
    int leadBit = 32 * top + lead;  // f's highest set bit, worth 2^(leadBit - 189)
    auto bitAt = [&p](int k) -> uint64_t { return k < 0 ? 0 : (p[k / 32] >> (k % 32)) & 1u; };
    uint64_t a = 0, b = 0;
    for (int k = 0; k < 53; k++) a = (a << 1) | bitAt(leadBit - k);
    for (int k = 53; k < 106; k++) b = (b << 1) | bitAt(leadBit - k);
    // a is worth 2^(leadBit - 189 - 52), b 2^(leadBit - 189 - 105).
    double scaleA = FromBits(uint64_t(1023 + leadBit - 189 - 52) << 52);
    double scaleB = FromBits(uint64_t(1023 + leadBit - 189 - 105) << 52);
    double fHi = double(a) * scaleA;
    double fLo = double(b) * scaleB;

    // y = f * pi/2 in double-double.
    const double pio2Hi = 1.57079632679489655800e+00;  // 0x3FF921FB 54442D18
    const double pio2Lo = 6.12323399573676603587e-17;  // 0x3C91A626 33145C07
    double prod, err;
    TwoProduct(fHi, pio2Hi, prod, err);
    double tail = err + (fHi * pio2Lo + fLo * pio2Hi);
    double r0 = prod + tail;
    double r1 = tail - (r0 - prod);
    if (negative) r0 = -r0, r1 = -r1;
    if (bits >> 63) {
        y0 = -r0;
        y1 = -r1;
        return -n;
    }
    y0 = r0;
    y1 = r1;
    return n;
}

// x = n*pi/2 + y0 + y1 with |y0 + y1| <= pi/4 (a little more near the
// breakpoints); returns n. Finite x only.
int ReduceHalfPi(double x, double& y0, double& y1) {
    const double invpio2 = 6.36619772367581382433e-01;  // 0x3FE45F30 6DC9C883
    const double pio2_1 = 1.57079632673412561417e+00;   // 0x3FF921FB 54400000, first 33 bits
    const double pio2_1t = 6.07710050650619224932e-11;  // 0x3DD0B461 1A626331, pi/2 - pio2_1
    const double pio2_2 = 6.07710050630396597660e-11;   // 0x3DD0B461 1A600000, next 33 bits
    const double pio2_2t = 2.02226624879595063154e-21;  // 0x3BA3198A 2E037073
    const double pio2_3 = 2.02226624871116645580e-21;   // 0x3BA3198A 2E000000, next 33 bits
    const double pio2_3t = 8.47842766036889956997e-32;  // 0x397B839A 252049C1

    int32_t hx = HighWord(x);
    int32_t ix = hx & 0x7FFFFFFF;
    if (ix <= 0x3FE921FB) {  // |x| ~<= pi/4
        y0 = x;
        y1 = 0.0;
        return 0;
    }
    if (ix < 0x4002D97C) {  // |x| < 3pi/4: n = +-1
        // Near pi/2 itself the first part cancels too far; use two.
        if (hx > 0) {
            double z = x - pio2_1;
            if (ix != 0x3FF921FB) {
                y0 = z - pio2_1t;
                y1 = (z - y0) - pio2_1t;
            } else {
                z -= pio2_2;
                y0 = z - pio2_2t;
                y1 = (z - y0) - pio2_2t;
            }
            return 1;
        }
        double z = x + pio2_1;
        if (ix != 0x3FF921FB) {
            y0 = z + pio2_1t;
            y1 = (z - y0) + pio2_1t;
        } else {
            z += pio2_2;
            y0 = z + pio2_2t;
            y1 = (z - y0) + pio2_2t;
        }
        return -1;
    }
    if (ix < 0x413921FB) {  // |x| < 2^20*pi/2: Cody-Waite
        double t = Abs(x);
        int n = int(t * invpio2 + 0.5);
        double fn = double(n);
        double r = t - fn * pio2_1;  // exact: fn has at most 20 bits
        double w = fn * pio2_1t;
        int j = ix >> 20;
        y0 = r - w;
        int i = j - ((HighWord(y0) >> 20) & 0x7FF);
        if (i > 16) {  // cancellation: take the second part of pi/2
            t = r;
            w = fn * pio2_2;
            r = t - w;
            w = fn * pio2_2t - ((t - r) - w);
            y0 = r - w;
            i = j - ((HighWord(y0) >> 20) & 0x7FF);
            if (i > 49) {  // and the third
                t = r;
                w = fn * pio2_3;
                r = t - w;
                w = fn * pio2_3t - ((t - r) - w);
                y0 = r - w;
            }
        }
        y1 = (r - y0) - w;
        if (hx < 0) {
            y0 = -y0;
            y1 = -y1;
            return -n;
        }
        return n;
    }
    return ReduceLarge(x, y0, y1);
}

// atan(ax + tail) for 2^-27 <= ax < 2^66 as hi + lo: hi is 0, atan(0.5),
// atan(1), atan(1.5) or pi/2, lo the rest (|lo| < 0.45). tail lies far
// below ax's last bit (or is 0) and enters as tail / (1 + ax^2), the first
// term of the Taylor series, with lo. Breakpoints and polynomial are
// fdlibm's; hi + lo rounds exactly as fdlibm's atan.
struct AtanSplit {
    double hi, lo;
};

AtanSplit AtanOfMagnitude(double ax, double tail) {
    const double atanhi[4] = {
        4.63647609000806093515e-01,  // atan(0.5) 0x3FDDAC67 0561BB4F
        7.85398163397448278999e-01,  // atan(1.0) 0x3FE921FB 54442D18
        9.82793723247329054082e-01,  // atan(1.5) 0x3FEF730B D281F69B
        1.57079632679489655800e+00,  // atan(inf) 0x3FF921FB 54442D18
    };
    const double atanlo[4] = {
        2.26987774529616870924e-17,  // 0x3C7A2B7F 222F65E2
        3.06161699786838301793e-17,  // 0x3C81A626 33145C07
        1.39033110312309984516e-17,  // 0x3C700788 7AF0CBBD
        6.12323399573676603587e-17,  // 0x3C91A626 33145C07
    };
    const double aT[11] = {
        3.33333333333329318027e-01,   // 0x3FD55555 5555550D
        -1.99999999998764832476e-01,  // 0xBFC99999 9998EBC4
        1.42857142725034663711e-01,   // 0x3FC24924 920083FF
        -1.11111104054623557880e-01,  // 0xBFBC71C6 FE231671
        9.09088713343650656196e-02,   // 0x3FB745CD C54C206E
        -7.69187620504482999495e-02,  // 0xBFB3B0F2 AF749A6D
        6.66107313738753120669e-02,   // 0x3FB10D66 A0D03D51
        -5.83357013379057348645e-02,  // 0xBFADDE2D 52DEFD9A
        4.97687799461593236017e-02,   // 0x3FA97B4B 24760DEB
        -3.65315727442169155270e-02,  // 0xBFA2B444 2C6A6C2F
        1.62858201153657823623e-02,   // 0x3F90AD3A E322DA11
    };

    double correction = tail == 0.0 ? 0.0 : tail / (1.0 + ax * ax);
    int32_t ix = HighWord(ax);
    int id;
    double x = ax;
    if (ix < 0x3FDC0000) {  // x < 7/16
        id = -1;
    } else if (ix < 0x3FE60000) {  // 7/16 <= x < 11/16
        id = 0;
        x = (2.0 * x - 1.0) / (2.0 + x);
    } else if (ix < 0x3FF30000) {  // 11/16 <= x < 19/16
        id = 1;
        x = (x - 1.0) / (x + 1.0);
    } else if (ix < 0x40038000) {  // 19/16 <= x < 39/16
        id = 2;
        x = (x - 1.5) / (1.0 + 1.5 * x);
    } else {  // 39/16 <= x < 2^66
        id = 3;
        x = -1.0 / x;
    }
    // Odd and even terms summed apart.
    double z = x * x;
    double w = z * z;
    double s1 = z * (aT[0] + w * (aT[2] + w * (aT[4] + w * (aT[6] + w * (aT[8] + w * aT[10])))));
    double s2 = w * (aT[1] + w * (aT[3] + w * (aT[5] + w * (aT[7] + w * aT[9]))));
    if (id < 0) return AtanSplit{0.0, x - (x * (s1 + s2) - correction)};
    return AtanSplit{atanhi[id], x - (((x * (s1 + s2) - atanlo[id]) - correction))};
}

// atan(|y / x|) for finite y, x whose quotient lies within 2^+-61, as
// AtanOfMagnitude gives it. The rounding error of y / x would cost up to
// half an ulp of the quotient on top of atan's own error, so it is
// recovered exactly (Dekker's product, y - t*x) and passed on as the tail.
// y and x are first scaled by a power of two, which changes nothing, into
// a range where the product can neither overflow nor lose bits to
// underflow.
AtanSplit AtanOfQuotient(double y, double x) {
    y = Abs(y);
    x = Abs(x);
    int32_t larger = HighWord(y > x ? y : x);
    if (larger > 0x5F300000) {  // above 2^500
        const double down = FromBits(uint64_t(1023 - 600) << 52);
        y *= down;
        x *= down;
    } else if (larger < 0x20B00000) {  // below 2^-500
        const double up = FromBits(uint64_t(1023 + 600) << 52);
        y *= up;
        x *= up;
    }
    double t = y / x;
    double p, err;
    TwoProduct(t, x, p, err);
    double tail = ((y - p) - err) / x;
    if (t < 0x1p-27) return AtanSplit{0.0, t};  // atan t rounds to t
    return AtanOfMagnitude(t, tail);
}

}  // namespace

double Sin(double x) {
    int32_t ix = HighWord(x) & 0x7FFFFFFF;
    if (ix <= 0x3FE921FB) {               // |x| ~<= pi/4
        if (ix < 0x3E500000) return x;    // |x| < 2^-26: sin x rounds to x (keeps -0)
        return KernelSin(x, 0.0, false);
    }
    if (ix >= 0x7FF00000) return x - x;  // inf or NaN: NaN
    double y0, y1;
    switch (ReduceHalfPi(x, y0, y1) & 3) {
        case 0: return KernelSin(y0, y1, true);
        case 1: return KernelCos(y0, y1);
        case 2: return -KernelSin(y0, y1, true);
        default: return -KernelCos(y0, y1);
    }
}

double Cos(double x) {
    int32_t ix = HighWord(x) & 0x7FFFFFFF;
    if (ix <= 0x3FE921FB) {               // |x| ~<= pi/4
        if (ix < 0x3E46A09E) return 1.0;  // |x| < 2^-27*sqrt(2): cos x rounds to 1
        return KernelCos(x, 0.0);
    }
    if (ix >= 0x7FF00000) return x - x;  // inf or NaN: NaN
    double y0, y1;
    switch (ReduceHalfPi(x, y0, y1) & 3) {
        case 0: return KernelCos(y0, y1);
        case 1: return -KernelSin(y0, y1, true);
        case 2: return -KernelCos(y0, y1);
        default: return KernelSin(y0, y1, true);
    }
}

double Atan(double x) {
    const double pio2Hi = 1.57079632679489655800e+00;  // 0x3FF921FB 54442D18
    const double pio2Lo = 6.12323399573676603587e-17;  // 0x3C91A626 33145C07
    int32_t hx = HighWord(x);
    int32_t ix = hx & 0x7FFFFFFF;
    if (ix >= 0x44100000) {  // |x| >= 2^66, inf or NaN
        if (ix > 0x7FF00000 || (ix == 0x7FF00000 && LowWord(x) != 0)) return x + x;  // NaN
        return hx > 0 ? pio2Hi + pio2Lo : -pio2Hi - pio2Lo;
    }
    if (ix < 0x3E400000) return x;  // |x| < 2^-27: atan x rounds to x (keeps -0)
    AtanSplit a = AtanOfMagnitude(Abs(x), 0.0);
    double z = a.hi + a.lo;
    return hx < 0 ? -z : z;
}

double Atan2(double y, double x) {
    const double pi_o_4 = 7.8539816339744827900e-01;  // 0x3FE921FB 54442D18
    const double pi_o_2 = 1.5707963267948965580e+00;  // 0x3FF921FB 54442D18
    const double pi = 3.1415926535897931160e+00;      // 0x400921FB 54442D18
    const double pi_lo = 1.2246467991473531772e-16;   // 0x3CA1A626 33145C07, pi - pi

    uint64_t bx = BitsOf(x), by = BitsOf(y);
    int32_t hx = HighWord(x), hy = HighWord(y);
    int32_t ix = hx & 0x7FFFFFFF, iy = hy & 0x7FFFFFFF;
    uint32_t lx = LowWord(x), ly = LowWord(y);
    const uint64_t kMagnitude = 0x7FFFFFFFFFFFFFFFull, kInf = 0x7FF0000000000000ull;
    if ((bx & kMagnitude) > kInf || (by & kMagnitude) > kInf) return x + y;  // NaN
    if (bx == 0x3FF0000000000000ull) return Atan(y);                         // x = 1
    int m = ((hy < 0) ? 1 : 0) | ((hx < 0) ? 2 : 0);  // sign of y, 2 * sign of x

    if ((iy | int32_t(ly)) == 0) {  // y = +-0
        switch (m) {
            case 0:
            case 1: return y;    // atan2(+-0, +anything) = +-0
            case 2: return pi;   // atan2(+0, -anything) = pi
            default: return -pi; // atan2(-0, -anything) = -pi
        }
    }
    if ((ix | int32_t(lx)) == 0) return hy < 0 ? -pi_o_2 : pi_o_2;  // x = +-0

    if (ix == 0x7FF00000) {  // x = +-inf
        if (iy == 0x7FF00000) {
            switch (m) {
                case 0: return pi_o_4;
                case 1: return -pi_o_4;
                case 2: return 3.0 * pi_o_4;
                default: return -3.0 * pi_o_4;
            }
        }
        switch (m) {
            case 0: return 0.0;
            case 1: return -0.0;
            case 2: return pi;
            default: return -pi;
        }
    }
    if (iy == 0x7FF00000) return hy < 0 ? -pi_o_2 : pi_o_2;  // y = +-inf

    // |y/x| by the difference of the exponents.
    int k = (iy >> 20) - (ix >> 20);
    if (k > 60) {  // |y/x| > 2^60: pi/2 whatever the sign of x
        double z = pi_o_2 + 0.5 * pi_lo;
        return (m & 1) ? -z : z;
    }
    if (k < -60) {  // |y/x| < 2^-60: the quotient or pi less it
        double z = hx < 0 ? 0.0 : Atan(Abs(y / x));
        switch (m) {
            case 0: return z;
            case 1: return -z;
            case 2: return pi - (z - pi_lo);
            default: return (z - pi_lo) - pi;
        }
    }
    AtanSplit a = AtanOfQuotient(y, x);
    if ((m & 2) == 0) {  // x > 0: +-atan(|y/x|)
        double z = a.hi + a.lo;
        return (m & 1) ? -z : z;
    }
    // x < 0: pi - atan(|y/x|) = (pi - hi) + (pi_lo - lo), with pi - hi
    // summed exactly (Knuth's two-sum) so that only the last addition
    // rounds.
    double s = pi - a.hi;
    double bb = s - pi;
    double err = (pi - (s - bb)) + (-a.hi - bb);
    double z = s + ((err + pi_lo) - a.lo);
    return (m & 1) ? -z : z;
}

}  // namespace vg
