// matrix_base.h - 4x4 single-precision matrix for the view's orientation and projection.
// Points are row vectors on the left (p' = p . M) and the translation sits in row 3, so the
// 16 floats, read column by column by glLoadMatrixf, apply the same transformation in GL.
#pragma once

#include <cmath>

#include "navigation/vector_base.h"

namespace kv {

class MatrixBase {
public:
    // The identity.
    constexpr MatrixBase() noexcept { setIdentity(); }

    // T(x, y, z): the identity with (x, y, z) in row 3.
    static constexpr MatrixBase translation(float x, float y, float z) {
        MatrixBase m;
        m(3, 0) = x;
        m(3, 1) = y;
        m(3, 2) = z;
        return m;
    }
    static constexpr MatrixBase fromRows(const float (&values)[16]) {
        MatrixBase m;
        m.setRows(values);
        return m;
    }

    constexpr void setIdentity() {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) rows_[i][j] = (i == j) ? 1.0f : 0.0f;
    }

    constexpr float& operator()(int row, int column) { return rows_[row][column]; }
    constexpr float operator()(int row, int column) const { return rows_[row][column]; }
    constexpr Vector4f& operator[](int row) { return rows_[row]; }
    constexpr const Vector4f& operator[](int row) const { return rows_[row]; }

    // The 16 floats row after row, ready for glLoadMatrixf.
    const float* data() const { return rows_[0].data(); }

    // Value k of the list goes to row k / 4, column k % 4.
    constexpr void setRows(const float (&values)[16]) {
        for (int k = 0; k < 16; ++k) rows_[k / 4][k % 4] = values[k];
    }
    // Value k of the list goes to row k % 4, column k / 4.
    constexpr void setColumns(const float (&values)[16]) {
        for (int k = 0; k < 16; ++k) rows_[k % 4][k / 4] = values[k];
    }

    // this <- a . this. Every product is formed before any is stored, so `a` may be *this.
    constexpr void multiply(const MatrixBase& a) {
        float r[4][4] = {};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                float sum = 0.0f;
                for (int k = 0; k < 4; ++k) sum += a.rows_[i][k] * rows_[k][j];
                r[i][j] = sum;
            }
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) rows_[i][j] = r[i][j];
    }

    // Cofactor expansion along row 0.
    constexpr float determinant() const {
        float det = 0.0f;
        for (int j = 0; j < 4; ++j) {
            const float minor = minor3(0, j);
            det += ((j & 1) ? -1.0f : 1.0f) * rows_[0][j] * minor;
        }
        return det;
    }
    // Determinant of the upper-left 3x3 block.
    constexpr float determinant3() const {
        const auto& m = rows_;
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    }

    // this <- inverse(m) as adjugate / determinant. With |det| < 1e-30 this becomes the
    // identity and the result is false. `m` may be *this.
    bool setInverse(const MatrixBase& m) {
        const float det = m.determinant();
        if (!(std::fabs(det) >= 1e-30f)) {
            setIdentity();
            return false;
        }
        float r[4][4] = {};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                // adj(m)(i, j) is the cofactor of (j, i)
                const float cofactor = (((i + j) & 1) ? -1.0f : 1.0f) * m.minor3(j, i);
                r[i][j] = cofactor / det;
            }
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) rows_[i][j] = r[i][j];
        return true;
    }
    bool invert() { return setInverse(*this); }

    constexpr void setTranspose(const MatrixBase& m) {
        float r[4][4] = {};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) r[i][j] = m.rows_[j][i];
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) rows_[i][j] = r[i][j];
    }
    constexpr void transpose() { setTranspose(*this); }

    // p . M with the perspective divide; (0, 0, 0) when the weight is exactly 0.
    constexpr Vector3f transformPoint(const Vector3f& p) const {
        const auto& m = rows_;
        const float w = p[0] * m[0][3] + p[1] * m[1][3] + p[2] * m[2][3] + m[3][3];
        if (w == 0.0f) return Vector3f();
        Vector3f r;
        for (int j = 0; j < 3; ++j) r[j] = (p[0] * m[0][j] + p[1] * m[1][j] + p[2] * m[2][j] + m[3][j]) / w;
        return r;
    }
    // v . (upper-left 3x3 block): a direction, untouched by the translation.
    constexpr Vector3f transformVector(const Vector3f& v) const {
        Vector3f r;
        for (int j = 0; j < 3; ++j) r[j] = v[0] * rows_[0][j] + v[1] * rows_[1][j] + v[2] * rows_[2][j];
        return r;
    }

    friend constexpr bool operator==(const MatrixBase& a, const MatrixBase& b) {
        for (int i = 0; i < 4; ++i)
            if (!(a.rows_[i] == b.rows_[i])) return false;
        return true;
    }

private:
    // Determinant of the 3x3 matrix left after removing `row` and `column`.
    constexpr float minor3(int row, int column) const {
        float s[3][3] = {};
        for (int i = 0, si = 0; i < 4; ++i) {
            if (i == row) continue;
            for (int j = 0, sj = 0; j < 4; ++j) {
                if (j == column) continue;
                s[si][sj++] = rows_[i][j];
            }
            ++si;
        }
        return s[0][0] * (s[1][1] * s[2][2] - s[1][2] * s[2][1]) - s[0][1] * (s[1][0] * s[2][2] - s[1][2] * s[2][0]) +
               s[0][2] * (s[1][0] * s[2][1] - s[1][1] * s[2][0]);
    }

    Vector4f rows_[4];
};

// a . b, the product `multiply` forms (b.multiply(a) leaves a . b in b).
constexpr MatrixBase operator*(const MatrixBase& a, MatrixBase b) {
    b.multiply(a);
    return b;
}

static_assert(sizeof(MatrixBase) == 16 * sizeof(float), "MatrixBase must be 16 contiguous floats");

}  // namespace kv
