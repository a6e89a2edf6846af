// camera.cpp - projection matrices of the navigator's camera and pick rays through pixels.
#include "navigation/camera.h"

#include <cmath>

namespace kv {

// Fills the glFrustum terms in row-vector layout, so the depth-to-w term sits at (2, 3) and the
// depth offset at (3, 2); a zero-extent side pair returns the matrix before any division.
MatrixBase frustumMatrix(float left, float right, float bottom, float top, float nearPlane, float farPlane) {
    MatrixBase m;
    if (right == left || top == bottom || farPlane == nearPlane) return m;
    const float w = right - left, h = top - bottom, d = farPlane - nearPlane;
    m(0, 0) = 2.0f * nearPlane / w;
    m(1, 1) = 2.0f * nearPlane / h;
    m(2, 0) = (right + left) / w;
    m(2, 1) = (top + bottom) / h;
    m(2, 2) = -(farPlane + nearPlane) / d;
    m(2, 3) = -1.0f;
    m(3, 2) = -2.0f * farPlane * nearPlane / d;
    // With (3, 3) zeroed, w comes only from the -1 at (2, 3), that is from the negated eye-space
    // depth, which gives the perspective divide.
    m(3, 3) = 0.0f;
    return m;
}

MatrixBase orthoMatrix(float left, float right, float bottom, float top, float nearPlane, float farPlane) {
    MatrixBase m;
    if (right == left || top == bottom || farPlane == nearPlane) return m;
    const float w = right - left, h = top - bottom, d = farPlane - nearPlane;
    m(0, 0) = 2.0f / w;
    m(1, 1) = 2.0f / h;
    m(2, 2) = -2.0f / d;
    m(3, 0) = -(right + left) / w;
    m(3, 1) = -(top + bottom) / h;
    m(3, 2) = -(farPlane + nearPlane) / d;
    return m;
}

bool Viewport::normalize(float x, float y, float& nx, float& ny) const {
    const int w = width(), h = height();
    if (w <= 0 || h <= 0) return false;
    // Example for left 1 and width 800: x 1 gives -1 and x 401 gives 0; for bottom 0 and height
    // 600: y 0 gives 1 at the top and y 600 gives -1.
    nx = ((x - float(left)) * 2.0f - float(w)) / float(w);
    ny = ((float(h) - y - float(bottom)) * 2.0f - float(h)) / float(h);
    return true;
}

float Camera::fieldOfViewRadians() const {
    // Example: 30 is above pi and becomes about 0.5236; 3 is not, so it stays 3 radians.
    return fieldOfView > kPi ? fieldOfView * (kPi / 180.0f) : fieldOfView;
}

MatrixBase Camera::projection(int w, int h) const {
    if (w <= 0 || h <= 0) return MatrixBase();
    const float aspect = aspectFactor * float(w) / float(h);
    if (perspective) {
        if (fieldOfView < 0.0f) return MatrixBase();
        const float half = fieldOfViewRadians() / 2.0f;
        // Each test is negated so that a NaN setting fails it and also yields identity.
        if (!(aspect >= 1e-6f) || !(std::fabs(nearPlane - farPlane) >= 1e-6f) || !(half > 1e-6f) || farPlane < nearPlane)
            return MatrixBase();
        // A frustum needs a near plane in front of the eye and an opening below 180 degrees;
        // anything else would divide by zero or turn the picture inside out.
        const float top = nearPlane * std::tan(half);
        if (!(nearPlane > 0.0f) || !(top > 0.0f) || !std::isfinite(top)) return MatrixBase();
        // Example: near 0.1, 15 degrees, 800 x 600 pixels: half is 7.5 degrees, top about 0.01317,
        // right about 0.01756.
        const float right = aspect * top;
        return frustumMatrix(-right, right, -top, top, nearPlane, farPlane);
    }
    if (!(orthoHeight > 0.0f)) return MatrixBase();  // a zero height would divide by zero
    const float halfHeight = orthoHeight / 2.0f;
    // Example: height 1 and aspect 1.333 span x from -0.667 to 0.667 and y from -0.5 to 0.5.
    return orthoMatrix(-aspect * halfHeight, aspect * halfHeight, -halfHeight, halfHeight, nearPlane, farPlane);
}

bool Camera::pickRay(const MatrixBase& view, const Viewport& viewport, float x, float y, Ray& ray) const {
    float nx = 0.0f, ny = 0.0f;
    if (!viewport.normalize(x, y, nx, ny)) return false;
    MatrixBase viewProjection = projection(viewport.width(), viewport.height());
    viewProjection.multiply(view);  // view . projection
    MatrixBase unproject;
    if (!unproject.setInverse(viewProjection)) return false;
    // Clip depths -1 and 1 map back to the near and far planes, so the two points span the ray
    // along the line of sight.
    const Vector3f nearPoint = unproject.transformPoint(Vector3f(nx, ny, -1.0f));
    const Vector3f farPoint = unproject.transformPoint(Vector3f(nx, ny, 1.0f));
    const Vector3f direction = farPoint - nearPoint;
    const float length = direction.length();
    // Zero length means both points coincide; the negation again turns a NaN into a failure, and
    // the output ray stays untouched.
    if (!(length > 1e-12f) || !std::isfinite(length)) return false;
    ray.start = nearPoint;
    ray.direction = direction * (1.0f / length);
    return true;
}

}  // namespace kv
