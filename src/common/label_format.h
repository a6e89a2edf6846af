// label_format.h - how the library prints a value with a chosen number of decimals (box tick
// labels; meant for every label with a decimals setting), and the range of decimals it takes.
#pragma once

#include <cstddef>

namespace kv {

// Decimals a label may ask for. More would print digits a double does not hold, and the
// printf format of a label is built from the number.
constexpr int kMaxDecimalPlaces = 15;
inline bool validDecimalPlaces(int n) { return n >= 0 && n <= kMaxDecimalPlaces; }

// Room for any finite double with the most decimals: 309 integer digits, sign, point, 15
// decimals and the terminator.
constexpr size_t kLabelCapacity = 336;

// Prints v with `decimals` digits after the point ("%.Nf"); decimals outside the valid range
// are clamped into it. The text is cut to the buffer, never overflows it.
void formatDecimals(char* out, size_t size, double v, int decimals);

// The one rule of every label with a decimals setting (box ticks, colour bar levels, point
// values): "%.Nf", or "%.Ng" where the values are too small for fixed decimals (general),
// with N clamped to the valid range. Returns the length snprintf wanted (0 without a buffer).
int formatLabel(char* out, size_t size, double v, int decimals, bool general = false);

}  // namespace kv
