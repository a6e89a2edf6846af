// nav_test_util.h - comparisons and seeded random rotations for the navigation tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "navigation/matrix_base.h"
#include "navigation/quaternion_base.h"
#include "navigation/vector_base.h"

namespace navtest {

// Checks all 16 elements and reports the first one outside the tolerance with its indices. The
// test is written as !(difference <= tolerance), so a NaN on either side fails, since every
// comparison with NaN is false.
inline testing::AssertionResult matricesNear(const kv::MatrixBase& a, const kv::MatrixBase& b, float tolerance) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!(std::fabs(a(i, j) - b(i, j)) <= tolerance))
                return testing::AssertionFailure() << "element (" << i << "," << j << "): " << a(i, j) << " vs "
                                                   << b(i, j) << " (tolerance " << tolerance << ")";
    return testing::AssertionSuccess();
}

// Uses the same NaN-failing comparison over the three components. On failure it prints both whole
// vectors, not just the component that differs.
inline testing::AssertionResult vectorsNear(const kv::Vector3f& a, const kv::Vector3f& b, float tolerance) {
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a[i] - b[i]) <= tolerance))
            return testing::AssertionFailure() << "(" << a[0] << ", " << a[1] << ", " << a[2] << ") vs (" << b[0]
                                               << ", " << b[1] << ", " << b[2] << ") (tolerance " << tolerance << ")";
    return testing::AssertionSuccess();
}

// Rows of the 3x3 block are unit length and mutually perpendicular, and the determinant is +1.
inline testing::AssertionResult isRotation(const kv::MatrixBase& m, float tolerance) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // d is the dot product of rows i and j, so the double loop compares the 3x3 block
            // times its transpose against the identity, checking both (i, j) and (j, i).
            float d = 0.0f;
            for (int k = 0; k < 3; ++k) d += m(i, k) * m(j, k);
            const float expected = i == j ? 1.0f : 0.0f;
            if (!(std::fabs(d - expected) <= tolerance))
                return testing::AssertionFailure() << "rows " << i << " and " << j << " give " << d;
        }
    // Orthonormal rows alone also admit reflections, whose determinant is -1; this check keeps
    // only proper rotations.
    if (!(std::fabs(m.determinant3() - 1.0f) <= tolerance))
        return testing::AssertionFailure() << "determinant " << m.determinant3();
    return testing::AssertionSuccess();
}

// Rotations drawn from a fixed seed, so failures reproduce.
class RandomRotations {
public:
    explicit RandomRotations(unsigned seed = 20240611u) : engine_(seed) {}

    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(engine_); }

    // Retries axes shorter than 0.1 so fromAxisAngle never receives a near-zero axis. Each draw
    // advances engine_, so the sequence depends on the order of calls to uniform and next.
    kv::Quaternionf next() {
        kv::Vector3f axis;
        do {
            axis = kv::Vector3f(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
        } while (axis.length() < 0.1f);
        return kv::Quaternionf::fromAxisAngle(axis, uniform(-kv::kPi, kv::kPi));
    }

private:
    std::mt19937 engine_;
};

}  // namespace navtest
