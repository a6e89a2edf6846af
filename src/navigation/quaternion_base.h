// quaternion_base.h - rotation quaternion value type (vector part first, scalar last).
// Its matrices follow the row-vector convention of MatrixBase: p . toMatrix() rotates p.
#pragma once

#include <cmath>

#include "navigation/matrix_base.h"
#include "navigation/vector_base.h"

namespace kv {

template <class T>
class QuaternionBase {
public:
    T x = 0, y = 0, z = 0, w = 1;

    // The identity rotation (0, 0, 0, 1).
    constexpr QuaternionBase() noexcept = default;
    constexpr QuaternionBase(T x_, T y_, T z_, T w_) noexcept : x(x_), y(y_), z(z_), w(w_) {}

    // Rotation by `angle` radians about the axis; an axis shorter than 1e-6 gives the identity.
    // The axis need not be normalised.
    static QuaternionBase fromAxisAngle(T ax, T ay, T az, T angle) {
        QuaternionBase q;
        q.setAxisAngle(ax, ay, az, angle);
        return q;
    }
    static QuaternionBase fromAxisAngle(const VectorBase<3, T>& axis, T angle) {
        return fromAxisAngle(axis[0], axis[1], axis[2], angle);
    }

    constexpr void setIdentity() { *this = QuaternionBase(); }

    void setAxisAngle(T ax, T ay, T az, T angle) {
        const T len = std::sqrt(ax * ax + ay * ay + az * az);
        if (!(len > T(1e-6))) {
            setIdentity();
            return;
        }
        const T half = angle / T(2);
        const T k = std::sin(half) / len;
        x = ax * k;
        y = ay * k;
        z = az * k;
        w = std::cos(half);
    }

    constexpr void conjugate() {
        x = -x;
        y = -y;
        z = -z;
    }

    // this <- this (x) r (Hamilton product, this on the left), then normalised. The result
    // rotates by r first and by the old this second.
    void multiply(const QuaternionBase& r) {
        const T nx = w * r.x + x * r.w + y * r.z - z * r.y;
        const T ny = w * r.y + y * r.w + z * r.x - x * r.z;
        const T nz = w * r.z + z * r.w + x * r.y - y * r.x;
        const T nw = w * r.w - x * r.x - y * r.y - z * r.z;
        x = nx;
        y = ny;
        z = nz;
        w = nw;
        normalize();
    }

    T norm() const { return std::sqrt(x * x + y * y + z * z + w * w); }

    // Divides by the norm; a quaternion with a norm below 1e-6 is left as it is.
    void normalize() {
        const T n = norm();
        if (!(n >= T(1e-6))) return;
        x /= n;
        y /= n;
        z /= n;
        w /= n;
    }

    // Writes the upper-left 3x3 block of m; the rest of m is left alone.
    constexpr void toRotationBlock(MatrixBase& m) const {
        m(0, 0) = static_cast<float>(1 - 2 * (y * y + z * z));
        m(0, 1) = static_cast<float>(2 * (x * y + z * w));
        m(0, 2) = static_cast<float>(2 * (z * x - y * w));
        m(1, 0) = static_cast<float>(2 * (x * y - z * w));
        m(1, 1) = static_cast<float>(1 - 2 * (z * z + x * x));
        m(1, 2) = static_cast<float>(2 * (y * z + x * w));
        m(2, 0) = static_cast<float>(2 * (z * x + y * w));
        m(2, 1) = static_cast<float>(2 * (y * z - x * w));
        m(2, 2) = static_cast<float>(1 - 2 * (x * x + y * y));
    }
    // The rotation block with column 3 and row 3 as in the identity.
    constexpr MatrixBase toMatrix() const {
        MatrixBase m;
        toRotationBlock(m);
        return m;
    }
};

using Quaternionf = QuaternionBase<float>;

}  // namespace kv
