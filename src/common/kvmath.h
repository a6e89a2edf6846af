// kvmath.h - safe division and the roundest-number rule shared by levels, stretch and ticks.
#pragma once

#include <cmath>

namespace kv {

// a / b, taken as 0 when |b| <= 1e-12, so scales and ratios of degenerate extents stay finite.
inline double safeDiv(double a, double b) { return std::fabs(b) <= 1e-12 ? 0.0 : a / b; }

// The roundest number in [a, b]: the coarsest decimal truncation of the end of larger
// magnitude at the first scale where the two ends differ. 0 when the interval straddles 0.
// Truncation is done in doubles so that scales up to 1e30 cannot overflow an integer.
inline double NiceNumber(double a, double b) {
    if (std::fabs(a - b) < 1e-30) return a;
    if (a * b < 0) return 0.0;
    double f = 1.0;
    double ia = std::trunc(a), ib = std::trunc(b);
    while (ia == ib && f <= 1e30) {
        f *= 10.0;
        ia = std::trunc(a * f);
        ib = std::trunc(b * f);
    }
    double r = ia;
    while (ia < ib) {
        f *= 0.1;
        r = (a >= 0) ? ib : ia;
        ia = std::trunc(a * f);
        ib = std::trunc(b * f);
    }
    return r * 0.1 / f;
}

}  // namespace kv
