// Vector, matrix and quaternion kit: products, inverses, Euler angles, MatToQuat, factorisation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "nav_test_util.h"
#include "navigation/matrix_base.h"
#include "navigation/quaternion_base.h"
#include "navigation/transform.h"
#include "navigation/vector_base.h"

namespace {

using kv::MatrixBase;
using kv::Quaternionf;
using kv::Vector3f;
using navtest::isRotation;
using navtest::matricesNear;
using navtest::vectorsNear;

// Converts radians to degrees, for the angles built with asin in the Euler tests.
constexpr double kDeg = 180.0 / 3.14159265358979323846;

// Default-constructed values: the identity matrix, the quaternion with w = 1 and x, y, z = 0,
// which is no turn, and the zero vector.
TEST(MathDefaults, IdentityAndZero) {
    const MatrixBase m;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(m(i, j), i == j ? 1.0f : 0.0f);
    const Quaternionf q;
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_EQ(Vector3f(), Vector3f(0, 0, 0));
}

// crossInPlace overwrites a with a x b. The general case is (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) =
// (-3, 6, -3), and parallel vectors give zero.
TEST(Vector, CrossInPlaceFollowsTheRightHandRule) {
    struct Case {
        const char* name;
        Vector3f a, b, expected;
    };
    const Case cases[] = {
        {"x cross y", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"y cross z", {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {"z cross x", {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {"anticommutes", {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {"parallel", {2, 4, 6}, {1, 2, 3}, {0, 0, 0}},
        {"general", {1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
    };
    for (const auto& c : cases) {
        Vector3f a = c.a;
        a.crossInPlace(c.b);
        EXPECT_EQ(a, c.expected) << c.name;
    }
    // A 3-4-12 vector has a length of exactly 13, even in float.
    EXPECT_FLOAT_EQ(Vector3f(3, 4, 12).length(), 13.0f);
    EXPECT_EQ(Vector3f(5, 7, 9) - Vector3f(1, 2, 3), Vector3f(4, 5, 6));
}

// setRows reads the array row after row and setColumns column after column. So element (1, 2) is 1
// * 4 + 2 = 6 in the first and 2 * 4 + 1 = 9 in the second.
TEST(Matrix, SetFromRowsAndFromColumns) {
    float values[16];
    for (int k = 0; k < 16; ++k) values[k] = float(k);
    MatrixBase rows, columns;
    rows.setRows(values);
    columns.setColumns(values);
    EXPECT_EQ(rows(1, 2), 6.0f);
    EXPECT_EQ(columns(1, 2), 9.0f);
    EXPECT_EQ(rows.data()[7], 7.0f);  // the floats lie row after row
    MatrixBase t;
    // setTranspose from another matrix and transpose in place must both agree with filling by
    // columns.
    t.setTranspose(rows);
    EXPECT_EQ(t, columns);
    rows.transpose();
    EXPECT_EQ(rows, columns);
}

TEST(Matrix, MultiplyPutsTheArgumentFirst) {
    // p . (A . M): A acts first. A turns x into y, M moves along x.
    MatrixBase m = MatrixBase::translation(1, 0, 0);
    // The quarter turn about z takes (1, 0, 0) to (0, 1, 0), and the translation then adds 1 to x,
    // giving (1, 1, 0). The other order would give (0, 2, 0).
    m.multiply(Quaternionf::fromAxisAngle(0, 0, 1, kv::kPi / 2).toMatrix());
    EXPECT_TRUE(vectorsNear(m.transformPoint(Vector3f(1, 0, 0)), Vector3f(1, 1, 0), 1e-6f));
}

// Passing a matrix as its own argument checks that multiply reads every input element before it
// overwrites any.
TEST(Matrix, MultiplyByItselfGivesTheSquare) {
    struct Case {
        const char* name;
        MatrixBase m, square;
    };
    // In the perspective-weight case, row 2 (0, 0, 1, -1) times the matrix gives z = 1 - 2 = -1
    // and w = -1. Row 3 (0, 0, 2, 0) gives z = 2 and w = -2.
    const Case cases[] = {
        {"turn of 30 about z", kv::matrixFromEuler(0, 0, 30), kv::matrixFromEuler(0, 0, 60)},
        {"turn about all axes", kv::matrixFromEuler(10, 20, 30),
         kv::matrixFromEuler(10, 20, 30) * kv::matrixFromEuler(10, 20, 30)},
        {"translation", MatrixBase::translation(1, -2, 3), MatrixBase::translation(2, -4, 6)},
        {"perspective weight", MatrixBase::fromRows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -1, 0, 0, 2, 0}),
         MatrixBase::fromRows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, -1, 0, 0, 2, -2})},
    };
    for (const auto& c : cases) {
        MatrixBase m = c.m;
        m.multiply(m);
        EXPECT_TRUE(matricesNear(m, c.square, 1e-5f)) << c.name;
    }
    // The second row checks a separate product; pin that one by points: twice the turn.
    const MatrixBase twice = kv::matrixFromEuler(10, 20, 30) * kv::matrixFromEuler(10, 20, 30);
    const Vector3f p(0.3f, -0.5f, 0.8f);
    const MatrixBase once = kv::matrixFromEuler(10, 20, 30);
    EXPECT_TRUE(vectorsNear(twice.transformPoint(p), once.transformPoint(once.transformPoint(p)), 1e-6f));
}

// determinant3 uses only the upper-left 3 x 3 block. A translation sits in row 3, so both
// determinants stay 1. In the full case the block gives 1 * (1 - 0) - 2 * (0 - 6) + 0 = 13.
TEST(Matrix, Determinants) {
    struct Case {
        const char* name;
        MatrixBase m;
        float det4, det3;
    };
    const Case cases[] = {
        {"diagonal", MatrixBase::fromRows({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5}), 120.0f, 24.0f},
        {"translation does not count", MatrixBase::translation(7, 8, 9), 1.0f, 1.0f},
        {"rows swapped", MatrixBase::fromRows({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), -1.0f, -1.0f},
        {"rotation", kv::matrixFromEuler(33, -71, 12), 1.0f, 1.0f},
        {"full", MatrixBase::fromRows({1, 2, 0, 1, 0, 1, 3, 0, 2, 0, 1, 1, 1, 1, 0, 2}), 16.0f, 13.0f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(c.m.determinant(), c.det4, 1e-5f) << c.name;
        EXPECT_NEAR(c.m.determinant3(), c.det3, 1e-5f) << c.name;
    }
}

// For a singular input, setInverse and invert both return false and reset the target to the
// identity, overwriting what it held, here a translation. A diagonal of 1e-8 has determinant 1e-32
// and counts as singular, while the 1e-6 diagonal below, with determinant 1e-24, still inverts.
TEST(Matrix, SingularInverseIsIdentityAndFalse) {
    struct Case {
        const char* name;
        MatrixBase m;
    };
    const Case cases[] = {
        {"zero row", MatrixBase::fromRows({1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8, 9, 1, 2, 3})},
        {"equal rows", MatrixBase::fromRows({1, 2, 3, 4, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 1})},
        {"det 1e-32", MatrixBase::fromRows({1e-8f, 0, 0, 0, 0, 1e-8f, 0, 0, 0, 0, 1e-8f, 0, 0, 0, 0, 1e-8f})},
    };
    for (const auto& c : cases) {
        MatrixBase inv = MatrixBase::translation(1, 2, 3);
        EXPECT_FALSE(inv.setInverse(c.m)) << c.name;
        EXPECT_EQ(inv, MatrixBase()) << c.name;
        MatrixBase self = c.m;
        EXPECT_FALSE(self.invert()) << c.name;
        EXPECT_EQ(self, MatrixBase()) << c.name;
    }
    // A small but regular matrix still inverts.
    MatrixBase small = MatrixBase::fromRows({1e-6f, 0, 0, 0, 0, 1e-6f, 0, 0, 0, 0, 1e-6f, 0, 0, 0, 0, 1e-6f});
    EXPECT_TRUE(small.invert());
    // The inverse of 1e-6 is 1e6; a tolerance of 1 allows for float rounding at that size.
    EXPECT_NEAR(small(2, 2), 1e6f, 1.0f);
}

TEST(MatrixProperty, InverseTimesMatrixIsIdentity) {
    navtest::RandomRotations random;
    for (int n = 0; n < 200; ++n) {
        // Rotation, scale in [0.2, 5] per axis and a translation; every other sample is a
        // projective matrix with a shorter translation, which keeps it well conditioned.
        MatrixBase m = random.next().toMatrix();
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m(i, j) *= random.uniform(0.2f, 5.0f);
        // Odd samples get a translation within 1, a fourth column within 0.5 and (3, 3) in 1..2.
        // Even samples stay affine, with a translation of up to 100.
        const float reach = (n % 2) ? 1.0f : 100.0f;
        for (int j = 0; j < 3; ++j) m(3, j) = random.uniform(-reach, reach);
        if (n % 2) {
            for (int i = 0; i < 3; ++i) m(i, 3) = random.uniform(-0.5f, 0.5f);
            m(3, 3) = random.uniform(1.0f, 2.0f);
        }
        MatrixBase inv;
        ASSERT_TRUE(inv.setInverse(m)) << "sample " << n;
        // Both orders are checked against the identity with a tolerance of 2e-4, which allows for
        // per-axis scales up to 5 and translations up to 100.
        EXPECT_TRUE(matricesNear(m * inv, MatrixBase(), 2e-4f)) << "sample " << n;
        EXPECT_TRUE(matricesNear(inv * m, MatrixBase(), 2e-4f)) << "sample " << n;
        MatrixBase self = m;
        self.invert();
        // This is exact equality: invert and setInverse must give bit-identical results, so both
        // have to follow the same arithmetic.
        EXPECT_EQ(self, inv) << "in place and copy agree, sample " << n;
    }
}

// transformPoint divides x, y and z by the weight w. In the weight-from-z case, row 2 (0, 0, 1,
// -1) makes w = -z = 2, so (2, 4, -2) becomes (1, 2, -1).
TEST(Matrix, TransformPointDividesByTheWeight) {
    struct Case {
        const char* name;
        MatrixBase m;
        Vector3f p, expected;
    };
    const Case cases[] = {
        {"translation", MatrixBase::translation(1, 2, 3), {1, 1, 1}, {2, 3, 4}},
        {"weight 2", MatrixBase::fromRows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2}), {2, 4, 6}, {1, 2, 3}},
        {"weight from z", MatrixBase::fromRows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -1, 0, 0, 0, 0}), {2, 4, -2}, {1, 2, -1}},
        // column 3 and (3,3) make w = 0 for this point: the result is the origin, not infinity
        {"weight exactly zero", MatrixBase::fromRows({1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, -2}), {2, 9, 9}, {0, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_TRUE(vectorsNear(c.m.transformPoint(c.p), c.expected, 1e-6f)) << c.name;
}

// The axis is normalised, so (0, 0, 5) turns like (0, 0, 1). An axis shorter than 1e-6, zero
// included, gives no turn whatever the angle.
TEST(Quaternion, AxisAngle) {
    struct Case {
        const char* name;
        Vector3f axis;
        float angle;
        Vector3f p, expected;  // p rotated
    };
    const Case cases[] = {
        {"quarter turn about z", {0, 0, 1}, kv::kPi / 2, {1, 0, 0}, {0, 1, 0}},
        {"axis need not be unit", {0, 0, 5}, kv::kPi / 2, {1, 0, 0}, {0, 1, 0}},
        {"quarter turn about x", {1, 0, 0}, kv::kPi / 2, {0, 1, 0}, {0, 0, 1}},
        {"zero axis is identity", {0, 0, 0}, 1.0f, {1, 2, 3}, {1, 2, 3}},
        {"axis below 1e-6", {1e-7f, 0, 0}, 2.0f, {1, 2, 3}, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        const Quaternionf q = Quaternionf::fromAxisAngle(c.axis, c.angle);
        EXPECT_TRUE(vectorsNear(q.toMatrix().transformPoint(c.p), c.expected, 1e-6f)) << c.name;
    }
    // The zero-axis result has w of exactly 1, not merely close to it.
    const Quaternionf zero = Quaternionf::fromAxisAngle(0, 0, 0, 3.0f);
    EXPECT_EQ(zero.w, 1.0f);
}

// normalize leaves a quaternion of norm 1e-7 untouched rather than dividing by it. (0, 3, 0, 4)
// has norm 5 and scales to (0, 0.6, 0, 0.8).
TEST(Quaternion, NormaliseLeavesTinyQuaternionsAlone) {
    Quaternionf tiny(1e-7f, 0, 0, 0);
    tiny.normalize();
    EXPECT_EQ(tiny.x, 1e-7f);
    Quaternionf q(0, 3, 0, 4);
    EXPECT_FLOAT_EQ(q.norm(), 5.0f);
    q.normalize();
    EXPECT_FLOAT_EQ(q.y, 0.6f);
    EXPECT_FLOAT_EQ(q.w, 0.8f);
}

// a.multiply(b) applies b first, which in this matrix order, where the left factor acts first, is
// b.toMatrix() * a.toMatrix(). The conjugate of a unit quaternion is its inverse, so a times its
// conjugate must give the identity.
TEST(QuaternionProperty, ProductAndConjugateMatchMatrices) {
    navtest::RandomRotations random;
    for (int n = 0; n < 100; ++n) {
        const Quaternionf a = random.next(), b = random.next();
        Quaternionf ab = a;
        ab.multiply(b);  // b first, then a
        EXPECT_NEAR(ab.norm(), 1.0f, 1e-6f);
        EXPECT_TRUE(matricesNear(ab.toMatrix(), b.toMatrix() * a.toMatrix(), 1e-5f)) << "sample " << n;
        Quaternionf inverse = a;
        inverse.conjugate();
        EXPECT_TRUE(matricesNear(a.toMatrix() * inverse.toMatrix(), MatrixBase(), 1e-5f)) << "sample " << n;
        EXPECT_TRUE(isRotation(a.toMatrix(), 1e-5f)) << "sample " << n;
    }
}

// A half turn has a diagonal of one +1 and two -1 entries, so its trace is -1 and w is 0. Its
// vector part then has to come from the largest diagonal entry, named i in the case labels. The
// quarter turn about z has w = z = cos 45 degrees = 0.70710678.
TEST(MatToQuat, BranchesOfTheTrace) {
    struct Case {
        const char* name;
        MatrixBase m;
        Quaternionf expected;
    };
    const float pi = kv::kPi;
    const Case cases[] = {
        {"identity", MatrixBase(), {0, 0, 0, 1}},
        {"half turn about x (i = 0)", Quaternionf::fromAxisAngle(1, 0, 0, pi).toMatrix(), {1, 0, 0, 0}},
        {"half turn about y (i = 1)", Quaternionf::fromAxisAngle(0, 1, 0, pi).toMatrix(), {0, 1, 0, 0}},
        {"half turn about z (i = 2)", Quaternionf::fromAxisAngle(0, 0, 1, pi).toMatrix(), {0, 0, 1, 0}},
        {"translation is ignored", MatrixBase::translation(4, 5, 6), {0, 0, 0, 1}},
        {"quarter turn about z", Quaternionf::fromAxisAngle(0, 0, 1, pi / 2).toMatrix(),
         {0, 0, 0.70710678f, 0.70710678f}},
    };
    for (const auto& c : cases) {
        const Quaternionf q = kv::MatToQuat(c.m);
        EXPECT_NEAR(q.x, c.expected.x, 1e-6f) << c.name;
        EXPECT_NEAR(q.y, c.expected.y, 1e-6f) << c.name;
        EXPECT_NEAR(q.z, c.expected.z, 1e-6f) << c.name;
        EXPECT_NEAR(q.w, c.expected.w, 1e-6f) << c.name;
    }
}

// Both matrices push w above 1, and both come back clamped to exactly 1. For 2 * identity the
// trace is 6, so w = sqrt(1 + 6) / 2 = 1.322876, and only that large excess is written to stderr.
TEST(MatToQuat, ClampsTheScalarPartAndReportsOnlyFarOutliers) {
    // 2 * identity is no rotation: w = sqrt(7) / 2 is clamped, with the message.
    testing::internal::CaptureStderr();
    MatrixBase scaled = MatrixBase::fromRows({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1});
    EXPECT_EQ(kv::MatToQuat(scaled).w, 1.0f);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nMatToQuat: BUG: |quat[4]| (1.322876) >> 1.0 !\n\n");

    // Trace 3.000002: w = 1.0000005, clamped without a word.
    testing::internal::CaptureStderr();
    const float d = 1.0000007f;
    MatrixBase nearly = MatrixBase::fromRows({d, 0, 0, 0, 0, d, 0, 0, 0, 0, d, 0, 0, 0, 0, 1});
    EXPECT_EQ(kv::MatToQuat(nearly).w, 1.0f);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Comparing matrices rather than quaternions ignores the quaternion's sign, since q and -q give
// the same turn.
TEST(MatToQuatProperty, RoundTripsRandomRotations) {
    navtest::RandomRotations random;
    for (int n = 0; n < 200; ++n) {
        const MatrixBase m = random.next().toMatrix();
        EXPECT_TRUE(matricesNear(kv::MatToQuat(m).toMatrix(), m, 2e-6f)) << "sample " << n;
    }
}

// Angles are in degrees. The out fields hold what matrixToEuler must return, and at the poles
// these differ from the inputs.
struct EulerCase {
    const char* name;
    double bank, heading, attitude;           // in
    double outBank, outHeading, outAttitude;  // back out of the matrix
    double tolerance;
};

TEST(Euler, ToMatrixAndBack) {
    const double nearPole = std::asin(0.99999) * kDeg;   // m(1,0) = 0.99999: above the threshold
    const double belowPole = std::asin(0.99997) * kDeg;  // m(1,0) = 0.99997: just below it
    const double loose = std::asin(0.999) * kDeg;        // a threshold of 0.998 would already fold here
    // Past the pole threshold, attitude is reported as plus or minus 90 to within 1e-2, although
    // asin(0.99999) falls about 0.26 degrees short of it. The bank of 30 reappears as heading,
    // negated at the negative pole.
    const EulerCase cases[] = {
        {"zero", 0, 0, 0, 0, 0, 0, 1e-6},
        {"attitude 90", 0, 0, 90, 0, 0, 90, 1e-4},
        {"attitude -90", 0, 0, -90, 0, 0, -90, 1e-4},
        {"general", 30, 40, 50, 30, 40, 50, 1e-3},
        {"negative", -120, -20, -70, -120, -20, -70, 1e-3},
        // At the pole bank and heading turn about the same axis: bank folds into heading.
        {"singular at m(1,0) = 0.99999", 30, 0, nearPole, 0, 30, 90, 1e-2},
        {"singular at m(1,0) = -0.99999", 30, 0, -nearPole, 0, -30, -90, 1e-2},
        {"general at m(1,0) = 0.99997", 30, 40, belowPole, 30, 40, belowPole, 1e-2},
        {"general at m(1,0) = 0.999", 30, 40, loose, 30, 40, loose, 1e-3},
    };
    for (const auto& c : cases) {
        const MatrixBase m = kv::matrixFromEuler(c.bank, c.heading, c.attitude);
        double bank = -1, heading = -1, attitude = -1;
        kv::matrixToEuler(m, bank, heading, attitude);
        EXPECT_NEAR(bank, c.outBank, c.tolerance) << c.name;
        EXPECT_NEAR(heading, c.outHeading, c.tolerance) << c.name;
        EXPECT_NEAR(attitude, c.outAttitude, c.tolerance) << c.name;
    }
    // An attitude of 90 alone puts 1 at m(1, 0), the entry the pole cases steer towards 1.
    const MatrixBase quarter = kv::matrixFromEuler(0, 0, 90);
    EXPECT_FLOAT_EQ(quarter(1, 0), 1.0f);
    // All three angles zero give the identity exactly.
    EXPECT_EQ(kv::matrixFromEuler(0, 0, 0), MatrixBase());
}

TEST(Euler, PoleThreshold) {
    // The angles from a matrix with m(1,0) just inside the threshold still describe that matrix.
    const MatrixBase m = kv::matrixFromEuler(30, 40, std::asin(0.99997) * kDeg);
    double b = 0, h = 0, a = 0;
    kv::matrixToEuler(m, b, h, a);
    EXPECT_TRUE(matricesNear(kv::matrixFromEuler(b, h, a), m, 1e-5f));
    // Past the threshold the folded angles describe nearly the same turn.
    const MatrixBase pole = kv::matrixFromEuler(30, 0, std::asin(0.99999) * kDeg);
    kv::matrixToEuler(pole, b, h, a);
    // At the pole, bank is set to exactly 0 and its turn is carried by heading.
    EXPECT_EQ(b, 0.0);
    // The looser 1e-2 tolerance covers the roughly 0.26 degrees by which attitude was moved to 90.
    EXPECT_TRUE(matricesNear(kv::matrixFromEuler(b, h, a), pole, 1e-2f));
}

// A uniform scale of 3 and a translation in row 3 still give back 15, -25 and 35, so the angles
// depend on neither.
TEST(Euler, ScaleAndTranslationDoNotDisturbTheAngles) {
    MatrixBase m = kv::matrixFromEuler(15, -25, 35);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m(i, j) *= 3.0f;
    m[3] = kv::Vector4f(10, -20, 30, 1);
    double b = 0, h = 0, a = 0;
    kv::matrixToEuler(m, b, h, a);
    EXPECT_NEAR(b, 15, 1e-3);
    EXPECT_NEAR(h, -25, 1e-3);
    EXPECT_NEAR(a, 35, 1e-3);
}

// Bank and heading stay within 179 degrees of zero, away from the wrap at 180. Attitude stays
// within 85, away from the poles where bank folds into heading.
TEST(EulerProperty, RoundTripsAwayFromThePoles) {
    navtest::RandomRotations random;
    for (int n = 0; n < 300; ++n) {
        const double bank = random.uniform(-179.0f, 179.0f);
        const double heading = random.uniform(-179.0f, 179.0f);
        const double attitude = random.uniform(-85.0f, 85.0f);
        const MatrixBase m = kv::matrixFromEuler(bank, heading, attitude);
        EXPECT_TRUE(isRotation(m, 1e-5f)) << "sample " << n;
        double b = 0, h = 0, a = 0;
        kv::matrixToEuler(m, b, h, a);
        EXPECT_NEAR(b, bank, 2e-3) << "sample " << n;
        EXPECT_NEAR(h, heading, 2e-3) << "sample " << n;
        EXPECT_NEAR(a, attitude, 2e-3) << "sample " << n;
    }
}

// The translation must come back exactly from row 3 (tolerance 0) and the scale as (k, k, k), with
// a negative k kept in the scale so that r stays a proper rotation. compose must rebuild m both
// with and without the scale orientation; for a uniform scale the two agree. Tolerances grow with
// |k|.
TEST(Decompose, RotationTimesUniformScale) {
    struct Case {
        const char* name;
        double bank, heading, attitude;
        float k;
        Vector3f t;
    };
    const Case cases[] = {
        {"unit scale", 30, 40, 50, 1.0f, {1, 2, 3}},
        {"scale 2.5", -10, 80, 20, 2.5f, {0, 0, 0}},
        {"negative scale", 100, -30, 60, -2.0f, {-5, 4, 1}},
        {"small scale", 5, 5, 5, 0.01f, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        const MatrixBase rotation = kv::matrixFromEuler(c.bank, c.heading, c.attitude);
        MatrixBase m = rotation;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m(i, j) *= c.k;
        m[3] = kv::Vector4f(c.t[0], c.t[1], c.t[2], 1.0f);

        Vector3f t, s;
        Quaternionf r, so;
        ASSERT_TRUE(kv::decompose(m, t, r, s, so)) << c.name;
        EXPECT_TRUE(vectorsNear(t, c.t, 0.0f)) << c.name;
        EXPECT_TRUE(vectorsNear(s, Vector3f(c.k, c.k, c.k), 1e-5f * std::fabs(c.k))) << c.name;
        EXPECT_TRUE(matricesNear(r.toMatrix(), rotation, 1e-5f)) << c.name;
        EXPECT_TRUE(matricesNear(kv::compose(t, r, s, so), m, 1e-5f * std::fmax(1.0f, std::fabs(c.k)))) << c.name;
        EXPECT_TRUE(matricesNear(kv::compose(t, r, s), m, 1e-5f * std::fmax(1.0f, std::fabs(c.k)))) << c.name;
    }
    // An exactly diagonal block leaves the scale orientation at identity.
    MatrixBase mirror = MatrixBase::fromRows({-2, 0, 0, 0, 0, -2, 0, 0, 0, 0, -2, 0, 0, 0, 0, 1});
    Vector3f t, s;
    Quaternionf r, so;
    ASSERT_TRUE(kv::decompose(mirror, t, r, s, so));
    EXPECT_EQ(s, Vector3f(-2, -2, -2));
    EXPECT_EQ(so.w, 1.0f);
    EXPECT_EQ(r.w, 1.0f);
}

// Row 2 of the block is zero, so decompose returns false. It still writes the translation (7, 8,
// 9) and resets r and so to the identity, but leaves s as it was.
TEST(Decompose, SingularBlockWritesOnlyTheTranslation) {
    const MatrixBase flat = MatrixBase::fromRows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 7, 8, 9, 1});
    Vector3f t, s(4, 5, 6);
    Quaternionf r(0.6f, 0, 0, 0.8f), so(0, 0.6f, 0, 0.8f);
    EXPECT_FALSE(kv::decompose(flat, t, r, s, so));
    EXPECT_EQ(t, Vector3f(7, 8, 9));
    EXPECT_EQ(s, Vector3f(4, 5, 6));
    EXPECT_EQ(r.w, 1.0f);
    EXPECT_EQ(so.w, 1.0f);
}

// decompose need not return the random parts compose was given, only parts that compose back to m.
// Rotations have determinant 1, so the product of the scales must equal determinant3, which is
// negative in the mirrored samples.
TEST(DecomposeProperty, ComposeUndoesDecomposeForAnyScale) {
    navtest::RandomRotations random;
    for (int n = 0; n < 200; ++n) {
        // (so^-1 . S . so) . R + t with a random, unequal scale, mirrored in every other sample.
        const float sign = (n % 2) ? -1.0f : 1.0f;
        const Vector3f scale(sign * random.uniform(0.3f, 3.0f), sign * random.uniform(0.3f, 3.0f),
                             sign * random.uniform(0.3f, 3.0f));
        const Vector3f translation(random.uniform(-10, 10), random.uniform(-10, 10), random.uniform(-10, 10));
        const MatrixBase m = kv::compose(translation, random.next(), scale, random.next());

        Vector3f t, s;
        Quaternionf r, so;
        ASSERT_TRUE(kv::decompose(m, t, r, s, so)) << "sample " << n;
        EXPECT_TRUE(isRotation(r.toMatrix(), 1e-5f)) << "sample " << n;
        EXPECT_TRUE(isRotation(so.toMatrix(), 1e-5f)) << "sample " << n;
        EXPECT_TRUE(matricesNear(kv::compose(t, r, s, so), m, 1e-4f)) << "sample " << n;
        EXPECT_NEAR(s[0] * s[1] * s[2], m.determinant3(), 1e-4f * std::fabs(m.determinant3())) << "sample " << n;
    }
}

// lambda holds the eigenvalues, and column k of v holds the eigenvector for lambda[k], so a times
// that column must equal lambda[k] times it. det(v) = +1 means v is a proper rotation, not a
// reflection.
TEST(JacobiProperty, EigenpairsOfRandomSymmetricMatrices) {
    navtest::RandomRotations random;
    for (int n = 0; n < 200; ++n) {
        double a[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = i; j < 3; ++j) a[i][j] = a[j][i] = random.uniform(-10, 10);
        double lambda[3], v[3][3];
        ASSERT_TRUE(kv::jacobiEigen3(a, lambda, v)) << "sample " << n;
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 3; ++i) {
                double av = 0;
                for (int j = 0; j < 3; ++j) av += a[i][j] * v[j][k];
                EXPECT_NEAR(av, lambda[k] * v[i][k], 1e-9) << "sample " << n;
            }
        const double det = v[0][0] * (v[1][1] * v[2][2] - v[1][2] * v[2][1]) -
                           v[0][1] * (v[1][0] * v[2][2] - v[1][2] * v[2][0]) +
                           v[0][2] * (v[1][0] * v[2][1] - v[1][1] * v[2][0]);
        EXPECT_NEAR(det, 1.0, 1e-12) << "sample " << n;
    }
    // An already diagonal input comes back in input order, 3 then 1, not sorted, and the first row
    // of v starts 1, 0.
    const double diagonal[3][3] = {{3, 0, 0}, {0, 1, 0}, {0, 0, 2}};
    double lambda[3], v[3][3];
    EXPECT_TRUE(kv::jacobiEigen3(diagonal, lambda, v));
    EXPECT_EQ(lambda[0], 3.0);
    EXPECT_EQ(lambda[1], 1.0);
    EXPECT_EQ(v[0][0], 1.0);
    EXPECT_EQ(v[0][1], 0.0);
}

}  // namespace
