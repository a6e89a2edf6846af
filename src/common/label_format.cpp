// label_format.cpp - printing label values with a number of decimals.
#include "common/label_format.h"

#include <cstdio>

namespace kv {

void formatDecimals(char* out, size_t size, double v, int decimals) { formatLabel(out, size, v, decimals); }

int formatLabel(char* out, size_t size, double v, int decimals, bool general) {
    if (!out || size == 0) return 0;
    const int n = decimals < 0 ? 0 : decimals > kMaxDecimalPlaces ? kMaxDecimalPlaces : decimals;
    return general ? std::snprintf(out, size, "%.*g", n, v) : std::snprintf(out, size, "%.*f", n, v);
}

}  // namespace kv
