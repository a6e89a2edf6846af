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

}  // namespace kv
