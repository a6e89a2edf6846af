// The navigator's camera: projection matrices, their degenerate settings, pick rays.
#include <gtest/gtest.h>

#include <cmath>

#include "nav_test_util.h"
#include "navigation/camera.h"
#include "navigation/matrix_base.h"
#include "navigation/quaternion_base.h"

namespace {

using kv::Camera;
using kv::MatrixBase;
using kv::Vector3f;
using kv::Viewport;
using navtest::matricesNear;
using navtest::vectorsNear;

// Each case pushes an eye-space point through transformPoint, which divides by w, and expects a
// point of the [-1, 1] cube. With near 1 and far 10 the far rectangle is ten times the near one,
// so (10, 10, -10) lands on (1, 1, 1). The off-centre near rectangle, x 0..2 and y -1..3, is
// centred on (1, 1); at depth 5 that centre scales to (5, 5) and maps to (0, 0, 1). The ortho
// middle, 10.25, is halfway between 0.5 and 20.
TEST(ProjectionMatrix, MapsTheViewVolumeOntoTheUnitCube) {
    struct Case {
        const char* name;
        MatrixBase m;
        Vector3f eyePoint, ndc;
    };
    const MatrixBase frustum = kv::frustumMatrix(-1, 1, -1, 1, 1, 10);
    const MatrixBase offCentre = kv::frustumMatrix(0, 2, -1, 3, 1, 5);
    const MatrixBase ortho = kv::orthoMatrix(-2, 2, -1, 1, 0.5f, 20);
    const Case cases[] = {
        {"frustum near corner", frustum, {-1, -1, -1}, {-1, -1, -1}},
        {"frustum far corner", frustum, {10, 10, -10}, {1, 1, 1}},
        {"off-centre frustum near corner", offCentre, {2, 3, -1}, {1, 1, -1}},
        {"off-centre frustum far middle", offCentre, {5, 5, -5}, {0, 0, 1}},
        {"ortho near corner", ortho, {-2, -1, -0.5f}, {-1, -1, -1}},
        {"ortho far corner", ortho, {2, 1, -20}, {1, 1, 1}},
        {"ortho middle", ortho, {0, 0, -10.25f}, {0, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_TRUE(vectorsNear(c.m.transformPoint(c.eyePoint), c.ndc, 1e-5f)) << c.name;

    // glLoadMatrixf reads columns: the -1 that makes w = -z sits at column 2, row 3 (float 11).
    EXPECT_EQ(frustum.data()[11], -1.0f);
    // The depth terms match -2fn/(f-n) with n = 1, f = 10 for the frustum and -(f+n)/(f-n) with n
    // = 0.5, f = 20 for the ortho box.
    EXPECT_FLOAT_EQ(frustum.data()[14], -2.0f * 10.0f * 1.0f / 9.0f);
    EXPECT_FLOAT_EQ(ortho.data()[14], -20.5f / 19.5f);
}

// With an opening of 90 degrees the half-height at the near plane equals the near distance, 1. The
// 200 x 100 viewport stretches the half-width to 2, so (2, 1, -1) reaches the right top near
// corner.
TEST(CameraProjection, FitsTheViewportAspect) {
    Camera camera;
    camera.fieldOfView = kv::kPi / 2;  // top = near
    camera.nearPlane = 1;
    camera.farPlane = 100;
    EXPECT_TRUE(vectorsNear(camera.projection(200, 100).transformPoint(Vector3f(2, 1, -1)), Vector3f(1, 1, -1), 1e-5f));
    // aspectFactor scales only the width: 0.5 brings the half-width from 2 back to 1.
    camera.aspectFactor = 0.5f;
    EXPECT_TRUE(vectorsNear(camera.projection(200, 100).transformPoint(Vector3f(1, 1, -1)), Vector3f(1, 1, -1), 1e-5f));

    camera.aspectFactor = 1;
    // perspective 0 selects the box. orthoHeight 2 gives y in -1..1 and the 2:1 viewport gives x
    // in -2..2. Depth still runs from nearPlane to farPlane, so a point at -100 sits on the far
    // face.
    camera.perspective = 0;
    camera.orthoHeight = 2;
    EXPECT_TRUE(vectorsNear(camera.projection(200, 100).transformPoint(Vector3f(2, 1, -1)), Vector3f(1, 1, -1), 1e-5f));
    EXPECT_TRUE(vectorsNear(camera.projection(200, 100).transformPoint(Vector3f(-2, -1, -100)), Vector3f(-1, -1, 1), 1e-5f));
}

// 15 is above pi, so it is read as degrees: 15 * pi / 180 = 0.2617994. The default camera yields
// the same matrix, so its default opening is that same angle.
TEST(CameraProjection, FieldOfViewAbovePiIsDegrees) {
    Camera radians, degrees;
    degrees.fieldOfView = 15.0f;
    EXPECT_TRUE(matricesNear(degrees.projection(640, 480), radians.projection(640, 480), 1e-6f));
    EXPECT_NEAR(degrees.fieldOfViewRadians(), 0.2617994f, 1e-7f);
}

// Each case breaks one requirement of the chosen projection: a positive viewport, an opening above
// zero and below pi that is not vanishingly small, near before far, a nonzero aspect factor, a
// perspective near plane in front of the eye, or a positive ortho height. The camera must fall
// back to the identity for each.
TEST(CameraProjection, UnusableSettingsGiveTheIdentity) {
    struct Case {
        const char* name;
        int perspective;
        float fov, nearPlane, farPlane, aspect, orthoHeight;
        int w, h;
    };
    const Case cases[] = {
        {"zero width", 1, 0.26f, 0.1f, 100, 1, 1, 0, 100},
        {"zero height", 1, 0.26f, 0.1f, 100, 1, 1, 100, 0},
        {"negative width", 1, 0.26f, 0.1f, 100, 1, 1, -5, 100},
        {"negative field of view", 1, -0.5f, 0.1f, 100, 1, 1, 100, 100},
        {"tiny field of view", 1, 1e-6f, 0.1f, 100, 1, 1, 100, 100},
        {"far before near", 1, 0.26f, 10, 1, 1, 1, 100, 100},
        {"near equals far", 1, 0.26f, 5, 5, 1, 1, 100, 100},
        {"zero aspect factor", 1, 0.26f, 0.1f, 100, 0, 1, 100, 100},
        {"near plane at the eye", 1, 0.26f, 0, 100, 1, 1, 100, 100},
        {"opening of 180 degrees", 1, kv::kPi, 0.1f, 100, 1, 1, 100, 100},
        {"ortho zero width", 0, 0.26f, 0.1f, 100, 1, 1, 0, 100},
        {"ortho negative height", 0, 0.26f, 0.1f, 100, 1, -1, 100, 100},
        {"ortho zero height", 0, 0.26f, 0.1f, 100, 1, 0, 100, 100},
        {"ortho near equals far", 0, 0.26f, 5, 5, 1, 1, 100, 100},
    };
    // A fresh camera per case, so no setting carries over from the case before.
    for (const auto& c : cases) {
        Camera camera;
        camera.perspective = c.perspective;
        camera.fieldOfView = c.fov;
        camera.nearPlane = c.nearPlane;
        camera.farPlane = c.farPlane;
        camera.aspectFactor = c.aspect;
        camera.orthoHeight = c.orthoHeight;
        const MatrixBase p = camera.projection(c.w, c.h);
        EXPECT_EQ(p, MatrixBase()) << c.name;
    }
}

// The cases fit x mapped to 2 * (x - left) / width - 1 and y flipped so that row 0 is the top. x =
// 201 gives 2 * 200 / 400 - 1 = 0, and y = 100 gives 1 - 2 * 100 / 200 = 0. Points outside are not
// clamped: x = -199 and y = 300 both give -2.
TEST(Viewport, NormalisesWindowPixels) {
    // After a resize to 400 x 199 the viewport is x 1..400, y 0..199: 400 x 200 pixels.
    Viewport viewport;
    viewport.right = 400;
    viewport.top = 199;
    struct Case {
        const char* name;
        float x, y, nx, ny;
    };
    const Case cases[] = {
        {"left edge, top", 1, 0, -1, 1},
        {"middle", 201, 100, 0, 0},
        {"right edge, bottom", 401, 200, 1, -1},
        {"outside", -199, 300, -2, -2},
    };
    for (const auto& c : cases) {
        // 9 is a sentinel that shows whether normalize wrote the outputs.
        float nx = 9, ny = 9;
        ASSERT_TRUE(viewport.normalize(c.x, c.y, nx, ny)) << c.name;
        EXPECT_FLOAT_EQ(nx, c.nx) << c.name;
        EXPECT_FLOAT_EQ(ny, c.ny) << c.name;
    }
    float nx = 9, ny = 9;
    // This viewport has no extent, so normalize reports false and leaves the outputs as they were.
    EXPECT_FALSE((Viewport{1, 1, -1, 0}.normalize(5, 5, nx, ny)));
    EXPECT_EQ(nx, 9.0f);
}

TEST(PickRay, ThroughPixelsOfTheViewport) {
    struct Case {
        const char* name;
        int perspective;
        float x, y;
        Vector3f start, direction;
    };
    // Viewport of 200 x 100 pixels at the window origin; camera at the origin looking down -z.
    const float d = 1.0f / std::sqrt(6.0f);
    // Perspective rays start on the near plane at the picked point and run away from the eye.
    // Pixel (200, 0) normalises to (1, 1), its near point is (2, 1, -1), and the unit direction
    // divides that by sqrt(6). Ortho rays start the same way, with orthoHeight 4 giving half
    // extents 4 and 2, but all run straight down -z.
    const Case cases[] = {
        {"perspective centre", 1, 100, 50, {0, 0, -1}, {0, 0, -1}},
        {"perspective top right", 1, 200, 0, {2, 1, -1}, {2 * d, d, -d}},
        {"perspective bottom left", 1, 0, 100, {-2, -1, -1}, {-2 * d, -d, -d}},
        {"ortho centre", 0, 100, 50, {0, 0, -1}, {0, 0, -1}},
        {"ortho top right", 0, 200, 0, {4, 2, -1}, {0, 0, -1}},
    };
    Viewport viewport;
    viewport.left = 0;
    viewport.right = 199;
    viewport.bottom = 0;
    viewport.top = 99;
    for (const auto& c : cases) {
        Camera camera;
        camera.fieldOfView = kv::kPi / 2;
        camera.nearPlane = 1;
        camera.farPlane = 50;
        camera.orthoHeight = 4;
        camera.perspective = c.perspective;
        kv::Ray ray;
        // An identity view matrix, so the ray comes back in eye coordinates.
        ASSERT_TRUE(camera.pickRay(MatrixBase(), viewport, c.x, c.y, ray)) << c.name;
        EXPECT_TRUE(vectorsNear(ray.start, c.start, 1e-4f)) << c.name;
        EXPECT_TRUE(vectorsNear(ray.direction, c.direction, 1e-5f)) << c.name;
    }
    Camera camera;
    kv::Ray ray;
    // A viewport with no area yields no ray, and pickRay returns false.
    EXPECT_FALSE(camera.pickRay(MatrixBase(), Viewport{5, 4, 10, 0}, 1, 1, ray)) << "empty viewport";
}

// For random camera poses, alternating perspective and ortho, points at 0, 1 and 10 along the pick
// ray must project back through view and projection onto the normalised pixel they were picked
// from. The ray direction must also have unit length.
TEST(PickRayProperty, PointsOfTheRayProjectBackOntoThePixel) {
    navtest::RandomRotations random;
    Viewport viewport;
    viewport.right = 640;
    viewport.top = 480;
    for (int n = 0; n < 100; ++n) {
        Camera camera;
        camera.perspective = n % 2;
        camera.nearPlane = 0.5f;
        camera.farPlane = 50;
        camera.orthoHeight = 3;
        MatrixBase cameraMatrix = random.next().toMatrix();
        // Row 3 holds the translation, so the camera sits at a random point within 5 of the origin
        // on each axis; the view matrix is its inverse.
        cameraMatrix[3] = kv::Vector4f(random.uniform(-5, 5), random.uniform(-5, 5), random.uniform(-5, 5), 1);
        MatrixBase view;
        ASSERT_TRUE(view.setInverse(cameraMatrix));
        const float x = random.uniform(1, 640), y = random.uniform(0, 480);
        kv::Ray ray;
        ASSERT_TRUE(camera.pickRay(view, viewport, x, y, ray)) << "sample " << n;
        EXPECT_NEAR(ray.direction.length(), 1.0f, 1e-5f);

        float nx = 0, ny = 0;
        ASSERT_TRUE(viewport.normalize(x, y, nx, ny));
        // view is the left factor, so it acts first: world points go to eye space and only then
        // through the projection, the path pickRay has to reverse.
        const MatrixBase viewProjection = view * camera.projection(viewport.width(), viewport.height());
        for (float along : {0.0f, 1.0f, 10.0f}) {
            const Vector3f ndc = viewProjection.transformPoint(ray.start + ray.direction * along);
            EXPECT_NEAR(ndc[0], nx, 1e-3f) << "sample " << n << " at " << along;
            EXPECT_NEAR(ndc[1], ny, 1e-3f) << "sample " << n << " at " << along;
        }
    }
}

}  // namespace
