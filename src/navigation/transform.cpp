// transform.cpp - matrix/quaternion/Euler conversions and the matrix factorisation.
// Everything works on stack values; the eigen-solver and MatToQuat run in double.
#include "navigation/transform.h"

#include <cmath>
#include <cstdio>

namespace kv {

Quaternionf MatToQuat(const MatrixBase& m) {
    double q[4] = {0.0, 0.0, 0.0, 1.0};  // x, y, z, w
    const double trace = double(m(0, 0)) + double(m(1, 1)) + double(m(2, 2));
    if (trace > 0.0) {
        double s = std::sqrt(trace + 1.0);
        q[3] = s * 0.5;
        s = 0.5 / s;
        q[0] = (double(m(1, 2)) - double(m(2, 1))) * s;
        q[1] = (double(m(2, 0)) - double(m(0, 2))) * s;
        q[2] = (double(m(0, 1)) - double(m(1, 0))) * s;
    } else {
        static const int next[3] = {1, 2, 0};
        int i = 0;
        if (m(0, 0) < m(1, 1)) i = 1;
        if (m(i, i) < m(2, 2)) i = 2;
        const int j = next[i];
        const int k = next[j];
        // The largest diagonal element keeps the radicand >= 1 - trace / 3 >= 1 here.
        double s = std::sqrt(double(m(i, i)) - (double(m(j, j)) + double(m(k, k))) + 1.0);
        q[i] = s * 0.5;
        s = 0.5 / s;
        q[3] = (double(m(j, k)) - double(m(k, j))) * s;
        q[j] = (double(m(i, j)) + double(m(j, i))) * s;
        q[k] = (double(m(i, k)) + double(m(k, i))) * s;
    }
    if (q[3] > 1.0 || q[3] < -1.0) {
        // NOTE: the one message this library prints. A scalar part this far outside [-1, 1]
        // means the caller handed in a block that is not a rotation.
        if (std::fabs(q[3]) > 1.000001) std::fprintf(stderr, "\nMatToQuat: BUG: |quat[4]| (%f) >> 1.0 !\n\n", q[3]);
        q[3] = q[3] > 0.0 ? 1.0 : -1.0;
    }
    return Quaternionf(float(q[0]), float(q[1]), float(q[2]), float(q[3]));
}

MatrixBase matrixFromEuler(double bank, double heading, double attitude) {
    const float toRadians = kPi / 180.0f;
    const float b = float(bank) * toRadians;
    const float h = float(heading) * toRadians;
    const float a = float(attitude) * toRadians;
    const float cb = std::cos(b), sb = std::sin(b);
    const float ch = std::cos(h), sh = std::sin(h);
    const float ca = std::cos(a), sa = std::sin(a);
    MatrixBase m;
    m(0, 0) = ch * ca;
    m(0, 1) = sh * sb - ch * sa * cb;
    m(0, 2) = ch * sa * sb + sh * cb;
    m(1, 0) = sa;
    m(1, 1) = ca * cb;
    m(1, 2) = -ca * sb;
    m(2, 0) = -sh * ca;
    m(2, 1) = sh * sa * cb + ch * sb;
    m(2, 2) = -sh * sa * sb + ch * cb;
    return m;
}

void matrixToEuler(const MatrixBase& m, double& bank, double& heading, double& attitude) {
    Vector3f t, s(1, 1, 1);
    Quaternionf r, so;
    decompose(m, t, r, s, so);
    const MatrixBase n = compose(t, r, Vector3f(1, 1, 1));

    // 0.99998 rather than a looser bound: the general branch stays exact to within about 0.4
    // degrees of the pole (Euler.PoleThreshold pins it).
    float b, h, a;
    if (n(1, 0) > 0.99998f) {
        h = std::atan2(n(0, 2), n(2, 2));
        a = kPi / 2.0f;
        b = 0.0f;
    } else if (n(1, 0) < -0.99998f) {
        h = std::atan2(n(0, 2), n(2, 2));
        a = -kPi / 2.0f;
        b = 0.0f;
    } else {
        h = std::atan2(-n(2, 0), n(0, 0));
        b = std::atan2(-n(1, 2), n(1, 1));
        a = std::asin(n(1, 0));
    }
    const float toDegrees = 180.0f / kPi;
    bank = double(b * toDegrees);
    heading = double(h * toDegrees);
    attitude = double(a * toDegrees);
}

namespace {

// One Jacobi plane rotation of the pair (a[i][j], a[k][l]).
inline void rotatePair(double (&a)[3][3], double s, double tau, int i, int j, int k, int l) {
    const double g = a[i][j];
    const double h = a[k][l];
    a[i][j] = g - s * (h + g * tau);
    a[k][l] = h + s * (g - h * tau);
}

}  // namespace

bool jacobiEigen3(const double (&symmetric)[3][3], double (&d)[3], double (&v)[3][3]) {
    double a[3][3];
    double b[3], z[3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            a[i][j] = symmetric[i][j];
            v[i][j] = (i == j) ? 1.0 : 0.0;
        }
        b[i] = d[i] = a[i][i];
        z[i] = 0.0;
    }
    for (int pass = 0; pass < 50; ++pass) {
        const double sm = std::fabs(a[0][1]) + std::fabs(a[0][2]) + std::fabs(a[1][2]);
        if (sm == 0.0) return true;
        const double threshold = pass < 3 ? 0.2 * sm / 9.0 : 0.0;
        for (int p = 0; p < 2; ++p) {
            for (int q = p + 1; q < 3; ++q) {
                const double g = 100.0 * std::fabs(a[p][q]);
                // Once the element is negligible next to both diagonal entries it is dropped.
                if (pass >= 4 && std::fabs(d[p]) + g == std::fabs(d[p]) && std::fabs(d[q]) + g == std::fabs(d[q])) {
                    a[p][q] = 0.0;
                } else if (std::fabs(a[p][q]) > threshold) {
                    double h = d[q] - d[p];
                    double t;
                    if (std::fabs(h) + g == std::fabs(h)) {
                        t = a[p][q] / h;
                    } else {
                        const double theta = 0.5 * h / a[p][q];
                        t = 1.0 / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                        if (theta < 0.0) t = -t;
                    }
                    const double c = 1.0 / std::sqrt(t * t + 1.0);
                    const double s = t * c;
                    const double tau = s / (1.0 + c);
                    h = t * a[p][q];
                    z[p] -= h;
                    z[q] += h;
                    d[p] -= h;
                    d[q] += h;
                    a[p][q] = 0.0;
                    for (int j = 0; j < p; ++j) rotatePair(a, s, tau, j, p, j, q);
                    for (int j = p + 1; j < q; ++j) rotatePair(a, s, tau, p, j, j, q);
                    for (int j = q + 1; j < 3; ++j) rotatePair(a, s, tau, p, j, q, j);
                    for (int j = 0; j < 3; ++j) rotatePair(v, s, tau, j, p, j, q);
                }
            }
        }
        for (int i = 0; i < 3; ++i) {
            b[i] += z[i];
            d[i] = b[i];
            z[i] = 0.0;
        }
    }
    return false;
}

bool decompose(const MatrixBase& m, Vector3f& translation, Quaternionf& rotation, Vector3f& scale,
               Quaternionf& scaleOrientation) {
    MatrixBase a = m;
    for (int i = 0; i < 3; ++i) {
        a(3, i) = 0.0f;
        a(i, 3) = 0.0f;
    }
    a(3, 3) = 1.0f;
    translation = Vector3f(m(3, 0), m(3, 1), m(3, 2));
    rotation.setIdentity();
    scaleOrientation.setIdentity();

    const float det = a.determinant3();
    const float sign = det < 0.0f ? -1.0f : 1.0f;
    if (!(sign * det >= 1e-12f)) return false;

    // A = P . U with P = E S E^T symmetric and U a rotation: P^2 = A A^T, whose eigenvectors
    // (columns of E) give the scale orientation. Factoring on this side keeps the result the
    // inverse of compose, whose scale acts before the rotation.
    double b[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k) sum += double(a(i, k)) * double(a(j, k));
            b[i][j] = sum;
        }
    double lambda[3], e[3][3];
    jacobiEigen3(b, lambda, e);
    for (int i = 0; i < 3; ++i)
        if (!(lambda[i] > 0.0)) return false;  // only rounding of a near-singular block gets here

    MatrixBase r;  // rows are the eigenvectors: r = E^T
    MatrixBase scaleInverse;
    for (int i = 0; i < 3; ++i) {
        scale[i] = sign * float(std::sqrt(lambda[i]));
        scaleInverse(i, i) = 1.0f / scale[i];
        for (int j = 0; j < 3; ++j) r(i, j) = float(e[j][i]);
    }
    MatrixBase rt;
    rt.setTranspose(r);

    // U = (R^T . S^-1 . R) . A
    MatrixBase u = a;
    u.multiply(r);
    u.multiply(scaleInverse);
    u.multiply(rt);

    rotation = MatToQuat(u);
    scaleOrientation = MatToQuat(r);
    return true;
}

MatrixBase compose(const Vector3f& translation, const Quaternionf& rotation, const Vector3f& scale,
                   const Quaternionf& scaleOrientation) {
    Quaternionf q1 = rotation;
    q1.multiply(scaleOrientation);
    Quaternionf q2 = scaleOrientation;
    q2.conjugate();

    MatrixBase r1 = q1.toMatrix();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r1(i, j) *= scale[i];
    r1.multiply(q2.toMatrix());  // R2 . R1

    for (int i = 0; i < 3; ++i) r1(i, 3) = 0.0f;
    r1[3] = Vector4f(translation[0], translation[1], translation[2], 1.0f);
    return r1;
}

MatrixBase compose(const Vector3f& translation, const Quaternionf& rotation, const Vector3f& scale) {
    MatrixBase m = rotation.toMatrix();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m(i, j) *= scale[i];
    m[3] = Vector4f(translation[0], translation[1], translation[2], 1.0f);
    return m;
}

}  // namespace kv
