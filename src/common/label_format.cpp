// label_format.cpp - printing label values with a number of decimals.
#include "common/label_format.h"

#include <cstdio>

namespace kv {

void formatDecimals(char* out, size_t size, double v, int decimals) {
    if (!out || size == 0) return;
    const int n = decimals < 0 ? 0 : decimals > kMaxDecimalPlaces ? kMaxDecimalPlaces : decimals;
    std::snprintf(out, size, "%.*f", n, v);
}

}  // namespace kv
