// frame_compare.h - how far two frames of the same scene are apart, for tests that compare
// pictures drawn by different paths.
#pragma once

#include <cstdlib>

#include "support/view_fixture.h"

namespace kvtest {

// Share of pixels whose colour differs from the other frame's by more than `tolerance` in
// some channel; 1 when the sizes differ or a frame is empty.
inline double differingShare(const Frame& a, const Frame& b, int tolerance) {
    if (a.width != b.width || a.height != b.height || a.rgba.empty()) return 1.0;
    int differing = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const auto p = a.at(x, y), q = b.at(x, y);
            for (int c = 0; c < 3; ++c)
                if (std::abs(p[c] - q[c]) > tolerance) {
                    ++differing;
                    break;
                }
        }
    return double(differing) / (double(a.width) * a.height);
}

}  // namespace kvtest
