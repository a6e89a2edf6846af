// Rotation record and view navigator: angle folding, Euler edits, mouse drags, wheel and zoom
// steps, fitting the camera to a box, pans that keep the grabbed point under the cursor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/error.h"
#include "nav_test_util.h"
#include "navigation/gl_rotate.h"
#include "navigation/view_navigator.h"

namespace {

using kv::MatrixBase;
using kv::NavigateMode;
using kv::Vector3f;
using kv::ViewNavigator;
using navtest::isRotation;
using navtest::matricesNear;
using navtest::vectorsNear;

// Kind codes for press. The first three start a drag whose mode is kind + 1 and whose button bit
// is 1 << kind; the two wheel kinds act and finish inside press itself.
constexpr int kRotate = 0, kPan = 1, kZoom = 2, kWheelToward = 3, kWheelAway = 4;

// ---- CGLRotate ----------------------------------------------------------------------------

TEST(GLRotate, FoldsEachAngleOnce) {
    struct Case {
        const char* name;
        double in, out;
    };
    // Expected values lie in (-180, 180]: 190 - 360 = -170, -190 + 360 = 170, 540 - 360 = 180 and
    // -539 + 360 = -179. -180 maps to 180 because the lower end is excluded, while 180 itself
    // stays.
    const Case cases[] = {
        {"190", 190, -170},   {"-190", -190, 170}, {"540", 540, 180},   {"-180", -180, 180},
        {"180 stays", 180, 180}, {"0 stays", 0, 0}, {"-179.5 stays", -179.5, -179.5}, {"-539", -539, -179},
    };
    for (const auto& c : cases) {
        kv::CGLRotate record;
        // The same angle goes into x and z with 0 for y, so each component is checked for folding
        // and y for staying at zero.
        record.update(c.in, 0, c.in);
        // Outputs start at 1 so that a get which wrote nothing fails the checks.
        double x = 1, y = 1, z = 1;
        record.get(x, y, z);
        EXPECT_DOUBLE_EQ(x, c.out) << c.name;
        EXPECT_DOUBLE_EQ(y, 0.0) << c.name;
        EXPECT_DOUBLE_EQ(z, c.out) << c.name;
    }
    kv::CGLRotate record;
    // Three different inputs in one call catch components swapped between update and get.
    record.update(190, -190, 540);
    double x = 0, y = 0, z = 0;
    record.get(x, y, z);
    EXPECT_EQ(x, -170);
    EXPECT_EQ(y, 170);
    EXPECT_EQ(z, 180);
}

TEST(GLRotate, NameIsBoundedAndStartsEmpty) {
    kv::CGLRotate record;
    EXPECT_STREQ(record.name(), "");
    const std::string longName(300, 'r');
    record.setName(longName.c_str());
    // A 300-character name keeps kNameSize - 1 characters, leaving room for the terminator; a null
    // name later resets it to the empty string.
    EXPECT_EQ(std::strlen(record.name()), size_t(kv::CGLRotate::kNameSize - 1));
    record.setName("Surface");
    EXPECT_STREQ(record.name(), "Surface");
    record.setName(nullptr);
    EXPECT_STREQ(record.name(), "");
}

// ---- navigator fixture ----------------------------------------------------------------------

// A 400 x 200 viewport (left 1, bottom 0, as after a resize) with the camera fitted to a
// 10 x 20 x 5 box from above.
class NavigatorTest : public testing::Test {
protected:
    void SetUp() override {
        // The fixture expects resize(400, 199) to give a 400 x 200 viewport: the height is the
        // argument plus one, as the frame test also shows with 480 giving 481. A failing ASSERT
        // here stops SetUp and fails the test.
        nav.resize(400, 199);
        ASSERT_TRUE(nav.fit(boxMin, boxMax, 0));
    }

    // Where the ray through pixel (x, y) meets the pan plane.
    Vector3f onPanPlane(float x, float y) const {
        kv::Ray ray;
        EXPECT_TRUE(nav.camera().pickRay(nav.viewMatrix(), nav.mainViewport(), x, y, ray));
        // The grab plane faces the viewer through the grabbed point (it passes through the
        // focus, the point the camera orbits).
        const Vector3f n = nav.manipulator().panNormal();
        // Ray-plane intersection. The plane holds panGrabPoint with normal panNormal, so t =
        // n·(grab - start) / n·direction is the ray parameter where the ray reaches it.
        const float t = kv::dot(n, nav.manipulator().panGrabPoint() - ray.start) / kv::dot(n, ray.direction);
        return ray.start + ray.direction * t;
    }
    // p in eye coordinates: x right, y up, the camera looking down -z.
    Vector3f inEye(const Vector3f& p) const { return nav.viewMatrix().transformPoint(p); }

    ViewNavigator nav;
    // The fixture box has extents 10, 20 and 5 and centre (5, 10, 2.5), the numbers behind the fit
    // and zoom expectations below.
    const Vector3f boxMin{0, 0, 0};
    const Vector3f boxMax{10, 20, 5};
};

TEST_F(NavigatorTest, StartsWithTheDocumentedState) {
    ViewNavigator fresh;
    EXPECT_EQ(fresh.mainViewport().width(), 1);
    EXPECT_EQ(fresh.mainViewport().height(), 1);
    EXPECT_EQ(fresh.distance(), 1.0f);
    EXPECT_EQ(fresh.trackball().focus(), MatrixBase());
    EXPECT_EQ(fresh.zoomStep(), 1.0f);
    EXPECT_EQ(fresh.mode(), NavigateMode::None);
    // 0.2617994 radians is 15 degrees, the full field of view whose half, 7.5 degrees, appears in
    // the fit tests.
    EXPECT_NEAR(fresh.camera().fieldOfView, 0.2617994f, 1e-7f);
    EXPECT_EQ(fresh.camera().nearPlane, 0.1f);
    EXPECT_EQ(fresh.camera().farPlane, 10000.0f);
    EXPECT_EQ(fresh.camera().perspective, 1);
    // The camera sits at distance d on the focus frame's +z.
    EXPECT_TRUE(vectorsNear(fresh.viewMatrix().transformPoint(Vector3f()), Vector3f(0, 0, -1), 1e-6f));

    // This is the fixture's navigator after the resize in SetUp, unlike the fresh one above.
    EXPECT_EQ(nav.mainViewport().width(), 400);
    EXPECT_EQ(nav.mainViewport().height(), 200);
}

// ---- Euler edits of the focus frame ---------------------------------------------------------

TEST_F(NavigatorTest, SetRotationThenGetRotationRoundTrips) {
    struct Case {
        const char* name;
        double bank, heading, attitude;
    };
    const Case cases[] = {
        {"30 40 50", 30, 40, 50},
        {"zero", 0, 0, 0},
        {"negative", -100, 20, -60},
        {"near the limits", 170, -80, 10},
    };
    for (const auto& c : cases) {
        // Each case first sets a translation so the checks can see that the rotation edit leaves
        // it and the distance alone.
        nav.setTranslation(1, 2, 3);
        const float distance = nav.distance();
        nav.setRotation(c.bank, c.heading, c.attitude);
        double bank = 0, heading = 0, attitude = 0;
        // getRotation also refreshes the cached translation. That is why the cache reads (1, 2, 3)
        // here but still holds the fitted centre in the next test.
        nav.getRotation(bank, heading, attitude);
        EXPECT_NEAR(bank, c.bank, 1e-3) << c.name;
        EXPECT_NEAR(heading, c.heading, 1e-3) << c.name;
        EXPECT_NEAR(attitude, c.attitude, 1e-3) << c.name;
        // the rotation replaces only the rotation
        EXPECT_EQ(nav.cachedTranslation(), kv::Vector3d(1, 2, 3)) << c.name;
        EXPECT_EQ(nav.distance(), distance) << c.name;
        // The edit must leave a proper rotation in the focus frame, not just matching angles.
        EXPECT_TRUE(isRotation(nav.trackball().focus(), 1e-5f)) << c.name;
    }
}

TEST_F(NavigatorTest, SetTranslationKeepsTheRotation) {
    nav.setRotation(10, 20, 30);
    const MatrixBase before = nav.trackball().focus();
    // setTranslation does not touch the cached translation, which keeps (5, 10, 2.5), the box
    // centre from the fit in SetUp.
    nav.setTranslation(-4, 5, 6);
    MatrixBase expected = before;
    // Row 3 of the matrix holds the translation with w = 1, so only that row may differ from the
    // frame before.
    expected[3] = kv::Vector4f(-4, 5, 6, 1);
    EXPECT_TRUE(matricesNear(nav.trackball().focus(), expected, 1e-6f));
    // The cache follows only getRotation.
    EXPECT_EQ(nav.cachedTranslation(), kv::Vector3d(5, 10, 2.5));
}

// ---- presses, wheel and zoom drags ---------------------------------------------------------

TEST_F(NavigatorTest, PressAndReleaseWithoutMovementChangeNothing) {
    for (int kind : {kRotate, kPan, kZoom}) {
        const MatrixBase focus = nav.trackball().focus();
        const float distance = nav.distance();
        // Press and release happen at the same pixel with no move between, so the manipulator
        // records no movement and the focus and distance must come back bit for bit.
        ASSERT_TRUE(nav.press(kind, 200, 100));
        EXPECT_EQ(static_cast<int>(nav.mode()), kind + 1) << "kind " << kind;
        EXPECT_EQ(nav.buttonMask(), 1u << kind) << "kind " << kind;
        nav.release(0, 200, 100);
        EXPECT_EQ(nav.trackball().focus(), focus) << "kind " << kind;
        EXPECT_EQ(nav.distance(), distance) << "kind " << kind;
        EXPECT_EQ(nav.mode(), NavigateMode::None) << "kind " << kind;
        EXPECT_EQ(nav.buttonMask(), 0u) << "kind " << kind;
        EXPECT_FALSE(nav.manipulator().moved()) << "kind " << kind;
    }
}

TEST_F(NavigatorTest, WheelStepsMoveByOneZoomStep) {
    struct Case {
        const char* name;
        double factor;
        int kind;
        float change;  // in base steps
    };
    const Case cases[] = {
        {"toward", 1, kWheelToward, -1},
        {"away", 1, kWheelAway, 1},
        {"toward, factor 2", 2, kWheelToward, -2},
        {"away, factor 0.5", 0.5, kWheelAway, 0.5f},
    };
    // The base step is the sum of the box extents over 100: (10 + 20 + 5) / 100 = 0.35.
    const double base = (10 + 20 + 5) / 100.0;
    EXPECT_DOUBLE_EQ(nav.baseZoomStep(), base);
    for (const auto& c : cases) {
        // Cases share one navigator, so the distance carries over and each case measures only its
        // own change. For example, factor 2 toward gives -2 * 0.35 = -0.7, and factor 0.5 away
        // gives +0.175.
        nav.setZoomFactor(c.factor);
        EXPECT_EQ(nav.zoomFactor(), c.factor) << c.name;
        const float before = nav.distance();
        const MatrixBase focus = nav.trackball().focus();
        ASSERT_TRUE(nav.press(c.kind, 10, 10));
        EXPECT_NEAR(nav.distance() - before, c.change * base, 1e-5) << c.name;
        EXPECT_EQ(nav.mode(), NavigateMode::None) << c.name;
        EXPECT_EQ(nav.trackball().focus(), focus) << c.name;
        // A wheel step is over at its press: later moves drag nothing.
        EXPECT_EQ(nav.buttonMask(), 0u) << c.name;
        // With the button mask already clear, this move must not rotate or pan anything.
        nav.move(300, 20);
        EXPECT_EQ(nav.trackball().focus(), focus) << c.name;
    }
    // A later fit keeps the factor.
    nav.setZoomFactor(2);
    // After refitting, the step is again factor times base: 2 * 0.35 = 0.7.
    ASSERT_TRUE(nav.fit(boxMin, boxMax, 0));
    EXPECT_FLOAT_EQ(nav.zoomStep(), float(2 * base));
}

TEST_F(NavigatorTest, ZoomDragMovesByTheSquareOfTheDrag) {
    struct Case {
        const char* name;
        int x1, y1;
        float steps;
    };
    // 200 pixels high: 10 pixels are 0.1 in normalised y.
    const Case cases[] = {
        {"up by 0.1", 200, 90, 1},
        {"down by 0.1", 200, 110, -1},
        {"up by 0.2", 200, 80, 4},
        {"sideways", 260, 100, 0},
    };
    // Factor 1 makes the step equal to the base, 0.35 for the fixture box.
    nav.setZoomFactor(1);
    const float step = nav.zoomStep();
    for (const auto& c : cases) {
        const float before = nav.distance();
        nav.press(kZoom, 200, 100);
        // The distance changes by the square of the vertical drag in tenths of normalised y,
        // signed by direction. Twenty pixels up is 0.2, so (0.2 / 0.1)^2 = 4 steps, about 1.4; a
        // horizontal drag changes nothing.
        nav.move(c.x1, c.y1);
        nav.release(0, c.x1, c.y1);
        EXPECT_NEAR(nav.distance() - before, c.steps * step, 1e-5f) << c.name;
    }
}

TEST_F(NavigatorTest, ZoomValueIsTenMinusTheDistance) {
    // Zoom value and distance are tied as value = 10 - distance: value 4 gives distance 6, and
    // distance 12.5 gives value -2.5.
    nav.setZoomValue(4);
    EXPECT_FLOAT_EQ(nav.distance(), 6);
    nav.setDistance(12.5f);
    EXPECT_FLOAT_EQ(nav.zoomValue(), -2.5f);
}

TEST_F(NavigatorTest, UnknownKindsAreRefused) {
    const MatrixBase focus = nav.trackball().focus();
    const float distance = nav.distance();
    // Kinds outside 0..4 are refused with an error and leave no mode or button set.
    for (int kind : {-1, 5, 100}) {
        // Clearing first makes any non-empty error come from this press alone.
        kv::clearLastError();
        EXPECT_FALSE(nav.press(kind, 10, 10)) << kind;
        EXPECT_STRNE(kv::lastError(), "") << kind;
        EXPECT_EQ(nav.buttonMask(), 0u) << kind;
        EXPECT_EQ(nav.mode(), NavigateMode::None) << kind;
    }
    // A move after the refused presses must not drag anything.
    nav.move(100, 100);
    EXPECT_EQ(nav.trackball().focus(), focus);
    EXPECT_EQ(nav.distance(), distance);
}

TEST_F(NavigatorTest, MouseCoordinatesAreSigned16Bit) {
    // A captured drag left of the window arrives as 0xFFFF: one pixel left of 0, not 65535 right.
    ViewNavigator reference = nav;
    // 0xFFFF and 0xFFFE, read as signed 16-bit values, are -1 and -2. The copy taken before the
    // press receives those values directly, and both navigators must end with the same frame.
    nav.press(kRotate, 0xFFFF, 0xFFFE);
    EXPECT_EQ(nav.lastMouseX(), -1);
    EXPECT_EQ(nav.lastMouseY(), -2);
    nav.move(40, 30);
    reference.press(kRotate, -1, -2);
    reference.move(40, 30);
    EXPECT_EQ(nav.trackball().focus(), reference.trackball().focus());
}

TEST_F(NavigatorTest, AnEmptyViewportIgnoresMoves) {
    // With a zero-width viewport the drag still registers as movement, but the focus must not
    // change.
    nav.setMainViewport(kv::Viewport{1, 0, 100, 0});  // width 0
    const MatrixBase focus = nav.trackball().focus();
    nav.press(kRotate, 10, 10);
    nav.move(50, 60);
    EXPECT_TRUE(nav.manipulator().moved());
    EXPECT_EQ(nav.trackball().focus(), focus);
}

// ---- trackball rotation ----------------------------------------------------------------------

TEST_F(NavigatorTest, RotationDragTurnsTheFrontOfTheSceneWithTheCursor) {
    struct Case {
        const char* name;
        int x1, y1;
        float eyeX, eyeY;  // sign of the front point's move on screen
    };
    const Case cases[] = {
        {"right", 241, 100, 1, 0},
        {"left", 161, 100, -1, 0},
        {"up", 201, 60, 0, 1},
        {"down", 201, 140, 0, -1},
    };
    const Vector3f centre = (boxMin + boxMax) * 0.5f;
    for (const auto& c : cases) {
        // Cases share the navigator, so each one refits to start from the same view from above.
        ASSERT_TRUE(nav.fit(boxMin, boxMax, 0));
        // A point between the focus and the camera: the front of the turning scene.
        const Vector3f front = centre + Vector3f(0, 0, 2);
        // x = 201 because the viewport begins at x = 1. Every drag below is 40 pixels from this
        // point.
        nav.press(kRotate, 201, 100);  // the middle of the viewport
        nav.move(c.x1, c.y1);
        nav.release(0, c.x1, c.y1);
        const Vector3f moved = inEye(front);
        // The signed move along the dragged axis must exceed 0.1, and the other eye component must
        // stay near 0: index 1 is checked for sideways drags, index 0 for vertical ones.
        EXPECT_GT(moved[0] * c.eyeX + moved[1] * c.eyeY, 0.1f) << c.name;
        EXPECT_NEAR(moved[c.eyeX != 0 ? 1 : 0], 0.0f, 1e-4f) << c.name;
        // The camera orbits: the focus stays where it was and as far away.
        EXPECT_TRUE(vectorsNear(inEye(centre), Vector3f(0, 0, -nav.distance()), 1e-4f)) << c.name;
    }
}

TEST_F(NavigatorTest, TinyOrHugeDragsStayFinite) {
    const MatrixBase focus = nav.trackball().focus();
    // The two points differ by 5e-7, below the 1e-6 named in the message, so the focus must stay
    // exactly equal. The second call uses points far outside the unit range.
    nav.trackball().rotate(0.2f, 0.2f, 0.2f + 5e-7f, 0.2f);
    EXPECT_EQ(nav.trackball().focus(), focus) << "below 1e-6";
    nav.trackball().rotate(-50, -50, 50, 50);
    EXPECT_TRUE(isRotation(nav.trackball().focus(), 1e-5f)) << "far outside the ball";
}

TEST_F(NavigatorTest, RandomDragsKeepTheFocusARotation) {
    navtest::RandomRotations random(7u);
    const Vector3f centre = nav.trackball().translation();
    // 500 drags of three random moves each, many outside the viewport, accumulate rounding, hence
    // the looser 1e-4 tolerance. The translation is compared exactly because rotation drags must
    // not change it.
    for (int n = 0; n < 500; ++n) {
        nav.press(kRotate, int(random.uniform(1, 400)), int(random.uniform(0, 200)));
        for (int k = 0; k < 3; ++k) nav.move(int(random.uniform(-200, 600)), int(random.uniform(-100, 300)));
        nav.release(0, 0, 0);
    }
    EXPECT_TRUE(isRotation(nav.trackball().focus(), 1e-4f));
    EXPECT_EQ(nav.trackball().translation(), centre);
}

// ---- fit ------------------------------------------------------------------------------------

TEST_F(NavigatorTest, FitOfA10By20By5BoxFromAbove) {
    // This is the distance that makes the 20-unit y extent fill the 15-degree view: 20 / (2 tan
    // 7.5°) ≈ 75.96. The eye is that far above the top face, at z = 2.5 + 2.5 + dist ≈ 80.96, and
    // the focus distance from the centre is 2.5 + dist.
    const float dist = 20.0f / (2.0f * std::tan(7.5f * kv::kPi / 180.0f));
    const MatrixBase c = nav.cameraMatrix();
    EXPECT_TRUE(vectorsNear(Vector3f(c(3, 0), c(3, 1), c(3, 2)), Vector3f(5, 10, 2.5f + 2.5f + dist), 1e-4f));
    EXPECT_NEAR(nav.distance(), 2.5f + dist, 1e-4f);
    // Near 0.2 and far 200 here, 0.02 and 20 for the empty-box fit, and 0.05 in the failed side
    // fit. Each matches the largest box extent divided by 100 and times 10.
    EXPECT_FLOAT_EQ(nav.camera().nearPlane, 0.2f);
    EXPECT_FLOAT_EQ(nav.camera().farPlane, 200.0f);
    // The ortho height is the box diagonal, sqrt(10² + 20² + 5²) = sqrt(525) ≈ 22.91.
    EXPECT_FLOAT_EQ(nav.camera().orthoHeight, std::sqrt(100.0f + 400.0f + 25.0f));
    EXPECT_FLOAT_EQ(nav.zoomStep(), 0.35f);
    // The home translation is the box centre.
    EXPECT_EQ(nav.homeTranslation(), kv::Vector3d(5, 10, 2.5));
    double bank = 1, heading = 1, attitude = 1;
    nav.getRotation(bank, heading, attitude);
    EXPECT_NEAR(bank, 0, 1e-4);
    EXPECT_NEAR(heading, 0, 1e-4);
    EXPECT_NEAR(attitude, 0, 1e-4);
}

TEST_F(NavigatorTest, FitFromEachSide) {
    struct Case {
        const char* name;
        int direction;
        Vector3f eye, up;
    };
    const float dist = 20.0f / (2.0f * std::tan(7.5f * kv::kPi / 180.0f));
    // Direction codes are 0 above, 1 below, 2 front (-y), 3 back (+y), 4 left (-x), 5 right (+x),
    // and anything else above. The eye stands dist beyond the face it looks at; up is +y for the
    // vertical views and +z for the side ones.
    const Case cases[] = {
        {"above", 0, {5, 10, 5 + dist}, {0, 1, 0}},
        {"below", 1, {5, 10, -dist}, {0, 1, 0}},
        {"front", 2, {5, -dist, 2.5f}, {0, 0, 1}},
        {"back", 3, {5, 20 + dist, 2.5f}, {0, 0, 1}},
        {"left", 4, {-dist, 10, 2.5f}, {0, 0, 1}},
        {"right", 5, {10 + dist, 10, 2.5f}, {0, 0, 1}},
        {"any other value is above", 9, {5, 10, 5 + dist}, {0, 1, 0}},
    };
    const Vector3f centre(5, 10, 2.5f);
    for (const auto& c : cases) {
        ASSERT_TRUE(nav.fit(boxMin, boxMax, c.direction)) << c.name;
        const MatrixBase camera = nav.cameraMatrix();
        // Row 3 of the camera matrix is the eye position and row 1 the up vector.
        EXPECT_TRUE(vectorsNear(Vector3f(camera(3, 0), camera(3, 1), camera(3, 2)), c.eye, 1e-4f)) << c.name;
        EXPECT_TRUE(vectorsNear(Vector3f(camera(1, 0), camera(1, 1), camera(1, 2)), c.up, 1e-6f)) << c.name;
        // The centre must lie straight ahead on the eye's -z axis, at the eye-to-centre distance.
        EXPECT_TRUE(vectorsNear(inEye(centre), Vector3f(0, 0, -(c.eye - centre).length()), 1e-4f)) << c.name;
        EXPECT_TRUE(isRotation(nav.trackball().focus(), 1e-6f)) << c.name;
    }
}

TEST_F(NavigatorTest, FitOfAnEmptyBoxShowsTheUnitCube) {
    // A box of zero size at (3, 3, 3) is replaced by a cube of edge 2 about the origin, whose
    // diagonal is sqrt(12).
    ASSERT_TRUE(nav.fit(Vector3f(3, 3, 3), Vector3f(3, 3, 3), 0));
    EXPECT_EQ(nav.homeTranslation(), kv::Vector3d(0, 0, 0));
    EXPECT_FLOAT_EQ(nav.camera().orthoHeight, std::sqrt(12.0f));
    EXPECT_FLOAT_EQ(nav.camera().nearPlane, 0.02f);
    EXPECT_FLOAT_EQ(nav.camera().farPlane, 20.0f);
}

TEST_F(NavigatorTest, FitTakesCornersInEitherOrder) {
    // The copy is taken before either fit so both navigators start the same; both use the front
    // view.
    ViewNavigator ordered = nav;
    ASSERT_TRUE(nav.fit(boxMax, boxMin, 2));
    ASSERT_TRUE(ordered.fit(boxMin, boxMax, 2));
    EXPECT_EQ(nav.cameraMatrix(), ordered.cameraMatrix());
    EXPECT_EQ(nav.zoomStep(), ordered.zoomStep());
}

TEST_F(NavigatorTest, FitThatCannotAimLeavesTheCamera) {
    // A box with no x or y extent seen from the side: the eye lands on the centre.
    const MatrixBase focus = nav.trackball().focus();
    const float distance = nav.distance();
    kv::clearLastError();
    // The fit fails and sets an error, but the near plane still changes to 0.05 for the 5-unit z
    // extent. A failed fit is therefore partial: rotation and distance are kept, the clip planes
    // are not.
    EXPECT_FALSE(nav.fit(Vector3f(0, 0, 0), Vector3f(0, 0, 5), 4));
    EXPECT_STRNE(kv::lastError(), "");
    EXPECT_EQ(nav.trackball().focus(), focus);
    EXPECT_EQ(nav.distance(), distance);
    EXPECT_FLOAT_EQ(nav.camera().nearPlane, 0.05f);  // the rest of the fit still happens
}

TEST_F(NavigatorTest, FitOfANonFiniteBoxIsRefused) {
    // The copy is taken before the refused fits. Infinity in one case and NaN in the other must
    // leave the camera matrix, near plane and zoom step exactly as they were.
    const ViewNavigator before = nav;
    const float inf = INFINITY;
    kv::clearLastError();
    EXPECT_FALSE(nav.fit(Vector3f(0, 0, 0), Vector3f(inf, 1, 1), 0));
    EXPECT_STRNE(kv::lastError(), "");
    EXPECT_FALSE(nav.fit(Vector3f(NAN, 0, 0), Vector3f(1, 1, 1), 0));
    EXPECT_EQ(nav.cameraMatrix(), before.cameraMatrix());
    EXPECT_EQ(nav.camera().nearPlane, before.camera().nearPlane);
    EXPECT_EQ(nav.zoomStep(), before.zoomStep());
}

// ---- frame ----------------------------------------------------------------------------------

TEST_F(NavigatorTest, FrameSetupShowsTheFittedBox) {
    // resize(640, 480) gives a frame at (1, 0) of 640 x 481, matching the fixture's own resize.
    nav.resize(640, 480);
    for (int perspective : {1, 0}) {
        // perspective is set directly on the camera, and the same box must fit in both
        // projections.
        nav.camera().perspective = perspective;
        const ViewNavigator::FrameSetup frame = nav.frameSetup();
        EXPECT_EQ(frame.x, 1);
        EXPECT_EQ(frame.y, 0);
        EXPECT_EQ(frame.width, 640);
        EXPECT_EQ(frame.height, 481);
        // In normalised device coordinates the box centre lands at x = y = 0.
        const Vector3f centre = frame.matrix.transformPoint((boxMin + boxMax) * 0.5f);
        EXPECT_NEAR(centre[0], 0, 1e-5f) << perspective;
        EXPECT_NEAR(centre[1], 0, 1e-5f) << perspective;
        for (int corner = 0; corner < 8; ++corner) {
            // Bits 0, 1 and 2 of corner pick the x, y and z side of the box, giving all eight
            // corners.
            const Vector3f p((corner & 1) ? 10 : 0, (corner & 2) ? 20 : 0, (corner & 4) ? 5 : 0);
            const Vector3f ndc = frame.matrix.transformPoint(p);
            // The top face just fills the height of the perspective view.
            for (int i = 0; i < 3; ++i)
                EXPECT_LE(std::fabs(ndc[i]), 1.0f + 1e-5f) << "perspective " << perspective << " corner " << corner;
        }
    }
}

// ---- pan ------------------------------------------------------------------------------------

struct PanCase {
    const char* name;
    int perspective;
    double bank, heading, attitude;
    int x0, y0;
    std::vector<std::pair<int, int>> moves;
};

TEST_F(NavigatorTest, PanKeepsTheGrabbedPointUnderTheCursor) {
    // Each case refits, sets the projection and angles, presses at the start pixel and then moves
    // through the listed pixels.
    const PanCase cases[] = {
        {"ortho, straight down", 0, 0, 0, 0, 200, 100, {{250, 120}, {300, 40}}},
        {"ortho, turned", 0, 30, -20, 40, 120, 150, {{180, 150}, {90, 20}, {390, 190}}},
        {"perspective, straight down", 1, 0, 0, 0, 200, 100, {{250, 120}, {300, 40}}},
        {"perspective, turned", 1, 30, -20, 40, 120, 150, {{180, 150}, {90, 20}, {390, 190}}},
        {"perspective, steep", 1, 70, 10, 0, 300, 50, {{200, 60}, {210, 180}}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(nav.fit(boxMin, boxMax, 0));
        nav.camera().perspective = c.perspective;
        nav.setRotation(c.bank, c.heading, c.attitude);
        ASSERT_TRUE(nav.press(kPan, c.x0, c.y0)) << c.name;
        ASSERT_TRUE(nav.manipulator().panGrabbed()) << c.name;
        // The grab point is taken at press time and stays fixed; every later check compares
        // against it.
        const Vector3f grab = nav.manipulator().panGrabPoint();
        // The grabbed point lies at the focus's depth: the scene there moves with the cursor.
        EXPECT_NEAR(kv::dot(nav.manipulator().panNormal(), grab - nav.trackball().translation()), 0.0f, 1e-3f)
            << c.name;
        // At the press pixel, the cursor ray must meet the pan plane at the grab point.
        EXPECT_TRUE(vectorsNear(onPanPlane(c.x0, c.y0), grab, 1e-3f)) << c.name;
        for (const auto& [x, y] : c.moves) {
            nav.move(x, y);
            // After each move, the ray through the new cursor pixel must meet the plane at the
            // same grab point. The looser 2e-3 allows for rounding across moves.
            EXPECT_TRUE(vectorsNear(onPanPlane(x, y), grab, 2e-3f)) << c.name << " at " << x << "," << y;
        }
        // The scene did move: the first pixel now shows another point.
        EXPECT_GT((onPanPlane(c.x0, c.y0) - grab).length(), 1.0f) << c.name;
        nav.release(0, c.moves.back().first, c.moves.back().second);
        // The pan moves the focus within the plane facing the viewer: the angles stay.
        double bank = 0, heading = 0, attitude = 0;
        nav.getRotation(bank, heading, attitude);
        EXPECT_NEAR(bank, c.bank, 1e-3) << c.name;
        EXPECT_NEAR(heading, c.heading, 1e-3) << c.name;
        EXPECT_NEAR(attitude, c.attitude, 1e-3) << c.name;
    }
}

TEST_F(NavigatorTest, WholePanFromTheHost) {
    for (int perspective : {0, 1}) {
        ASSERT_TRUE(nav.fit(boxMin, boxMax, 0));
        nav.camera().perspective = perspective;
        nav.setRotation(20, 10, 0);
        // A press and release at the start pixel with no move records where the grab plane meets
        // that pixel without changing the view, as the press-and-release test shows.
        nav.press(kPan, 150, 80);
        const Vector3f grab = nav.manipulator().panGrabPoint();
        nav.release(0, 150, 80);

        // The host's one-call pan from (150, 80) to (260, 130) must bring the recorded point under
        // the end pixel and leave no drag mode or button set.
        nav.pan(150, 80, 260, 130);
        EXPECT_TRUE(vectorsNear(onPanPlane(260, 130), grab, 2e-3f)) << "perspective " << perspective;
        EXPECT_EQ(nav.mode(), NavigateMode::None);
        EXPECT_EQ(nav.buttonMask(), 0u);
    }
}

}  // namespace
