// camera.h - the navigator's projection object: perspective or orthographic projection
// matrices for a viewport, and pick rays through a pixel of it.
// Matrices are in MatrixBase's row-vector layout, so their 16 floats go to glLoadMatrixf.
#pragma once

#include "navigation/matrix_base.h"
#include "navigation/vector_base.h"

namespace kv {

// The matrix glFrustum would build. Identity when a side pair has zero extent.
MatrixBase frustumMatrix(float left, float right, float bottom, float top, float nearPlane, float farPlane);
// The matrix glOrtho would build. Identity when a side pair has zero extent.
MatrixBase orthoMatrix(float left, float right, float bottom, float top, float nearPlane, float farPlane);

// A window rectangle in GL pixel terms: width = right - left + 1, height = top - bottom + 1.
// Starts as one pixel; the view sets right and top to the client size on resize.
struct Viewport {
    int left = 1;
    int right = 1;
    int top = 0;
    int bottom = 0;

    int width() const { return right - left + 1; }
    int height() const { return top - bottom + 1; }

    // Window pixel (y from the top) to normalised coordinates spanning -1..1 across the
    // viewport with y upward. False (outputs untouched) for an empty viewport.
    bool normalize(float x, float y, float& nx, float& ny) const;
};

struct Ray {
    Vector3f start;      // on the near plane
    Vector3f direction;  // unit length, away from the viewer
};

struct Camera {
    float fieldOfView = 0.2617994f;  // radians (15 degrees); a value above pi is read as degrees
    float nearPlane = 0.1f;
    float farPlane = 10000.0f;
    float aspectFactor = 1.0f;
    float orthoHeight = 1.0f;  // height of the visible rectangle without perspective
    int perspective = 1;       // 0: orthographic

    // The field of view in radians, converting a value given in degrees.
    float fieldOfViewRadians() const;

    // Projection for a viewport of w x h pixels; identity when the settings cannot make one
    // (empty viewport, negative or degenerate field of view, planes out of order).
    MatrixBase projection(int w, int h) const;

    // The ray through window pixel (x, y) of the viewport, in world space, for the view matrix
    // `view` (world to eye). False when the viewport is empty or the matrices are singular.
    bool pickRay(const MatrixBase& view, const Viewport& viewport, float x, float y, Ray& ray) const;
};

}  // namespace kv
