// vector_base.h - fixed-size vector value type for the navigation math.
// Plain N elements and nothing else, so arrays of vectors can be handed to GL as floats.
#pragma once

#include <cmath>
#include <cstddef>
#include <type_traits>

namespace kv {

// The one value of pi used by the rotation and projection code. Kept in float so that angle
// round trips (degrees -> radians -> degrees) cancel exactly in single precision.
inline constexpr float kPi = 3.1415927f;

template <std::size_t N, class T>
class VectorBase {
    static_assert(N >= 2, "VectorBase: at least two elements");

public:
    constexpr VectorBase() noexcept : data_{} {}

    // One value per element, e.g. Vector3f(1, 2, 3).
    template <class... U>
        requires(sizeof...(U) == N && (std::is_arithmetic_v<U> && ...))
    constexpr VectorBase(U... values) noexcept : data_{static_cast<T>(values)...} {}

    constexpr T& operator[](std::size_t i) { return data_[i]; }
    constexpr const T& operator[](std::size_t i) const { return data_[i]; }
    T* data() { return data_; }
    const T* data() const { return data_; }

    constexpr T x() const { return data_[0]; }
    constexpr T y() const { return data_[1]; }
    constexpr T z() const
        requires(N >= 3)
    {
        return data_[2];
    }
    constexpr T w() const
        requires(N >= 4)
    {
        return data_[3];
    }

    constexpr VectorBase& operator+=(const VectorBase& b) {
        for (std::size_t i = 0; i < N; ++i) data_[i] += b.data_[i];
        return *this;
    }
    constexpr VectorBase& operator-=(const VectorBase& b) {
        for (std::size_t i = 0; i < N; ++i) data_[i] -= b.data_[i];
        return *this;
    }
    constexpr VectorBase& operator*=(T k) {
        for (std::size_t i = 0; i < N; ++i) data_[i] *= k;
        return *this;
    }
    friend constexpr VectorBase operator+(VectorBase a, const VectorBase& b) { return a += b; }
    friend constexpr VectorBase operator-(VectorBase a, const VectorBase& b) { return a -= b; }
    friend constexpr VectorBase operator*(VectorBase a, T k) { return a *= k; }
    friend constexpr VectorBase operator*(T k, VectorBase a) { return a *= k; }
    friend constexpr VectorBase operator-(VectorBase a) { return a *= T(-1); }
    friend constexpr bool operator==(const VectorBase& a, const VectorBase& b) {
        for (std::size_t i = 0; i < N; ++i)
            if (a.data_[i] != b.data_[i]) return false;
        return true;
    }

    constexpr T lengthSquared() const {
        T sum = 0;
        for (std::size_t i = 0; i < N; ++i) sum += data_[i] * data_[i];
        return sum;
    }
    T length() const { return std::sqrt(lengthSquared()); }

    // Unit vector in the same direction; a vector shorter than 1e-12 is returned unchanged.
    VectorBase normalized() const {
        const T len = length();
        if (!(len > T(1e-12))) return *this;
        return *this * (T(1) / len);
    }

    // a <- a x b.
    constexpr void crossInPlace(const VectorBase& b)
        requires(N == 3)
    {
        const T cx = data_[1] * b.data_[2] - data_[2] * b.data_[1];
        const T cy = data_[2] * b.data_[0] - data_[0] * b.data_[2];
        const T cz = data_[0] * b.data_[1] - data_[1] * b.data_[0];
        data_[0] = cx;
        data_[1] = cy;
        data_[2] = cz;
    }

private:
    T data_[N];
};

template <std::size_t N, class T>
constexpr T dot(const VectorBase<N, T>& a, const VectorBase<N, T>& b) {
    T sum = 0;
    for (std::size_t i = 0; i < N; ++i) sum += a[i] * b[i];
    return sum;
}

template <class T>
constexpr VectorBase<3, T> cross(VectorBase<3, T> a, const VectorBase<3, T>& b) {
    a.crossInPlace(b);
    return a;
}

using Vector3f = VectorBase<3, float>;
using Vector4f = VectorBase<4, float>;
using Vector3d = VectorBase<3, double>;

static_assert(sizeof(Vector4f) == 4 * sizeof(float), "VectorBase must hold its elements only");
static_assert(std::is_trivially_copyable_v<Vector4f>);

}  // namespace kv
