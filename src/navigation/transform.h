// transform.h - conversions between matrices, quaternions and Euler angles, and the
// factorisation of a matrix into translation, rotation, scale and scale orientation.
// Euler angles are degrees: bank about X, heading about Y, attitude about Z.
#pragma once

#include "navigation/matrix_base.h"
#include "navigation/quaternion_base.h"
#include "navigation/vector_base.h"

namespace kv {

// The rotation of the upper-left 3x3 block, worked in double. The scalar part is clamped to
// [-1, 1]; a block that is not a rotation (|w| > 1.000001) is reported on stderr. The result
// is not normalised.
Quaternionf MatToQuat(const MatrixBase& m);

// Identity with the rotation of the three angles in its 3x3 block.
MatrixBase matrixFromEuler(double bank, double heading, double attitude);

// The angles of the rotation part of m (translation and scale do not disturb them). Near
// attitude +-90 degrees (|m(1,0)| > 0.99998) the bank is reported as 0 and the whole turn
// about the vertical goes to the heading.
void matrixToEuler(const MatrixBase& m, double& bank, double& heading, double& attitude);

// m = (scaleOrientation^-1 . scale . scaleOrientation) . rotation, then the translation.
// False for a singular 3x3 block (|det| < 1e-12): then only `translation` is written,
// `rotation` and `scaleOrientation` are the identity and `scale` keeps the caller's value.
// A rotation times a uniform scale k (k may be negative) gives scale (k, k, k).
bool decompose(const MatrixBase& m, Vector3f& translation, Quaternionf& rotation, Vector3f& scale,
               Quaternionf& scaleOrientation);

// The counterpart of decompose: compose(decompose(m)) == m up to rounding.
MatrixBase compose(const Vector3f& translation, const Quaternionf& rotation, const Vector3f& scale,
                   const Quaternionf& scaleOrientation);
// Rotation block with row i scaled by scale[i], translation in row 3.
MatrixBase compose(const Vector3f& translation, const Quaternionf& rotation, const Vector3f& scale);

// Cyclic Jacobi eigen-decomposition of a symmetric 3x3 matrix (only the upper triangle is
// read). Column i of `eigenvectors` belongs to eigenvalues[i]; the eigenvector matrix is a
// proper rotation. False when 50 sweeps did not clear the off-diagonal (the last estimate is
// still written).
bool jacobiEigen3(const double (&symmetric)[3][3], double (&eigenvalues)[3], double (&eigenvectors)[3][3]);

}  // namespace kv
