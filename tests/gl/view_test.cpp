// The field view on the headless backend: navigation by posted mouse messages and by the
// exports, zoom and perspective rules, the image save, and what the layers put on screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "glwindow/image_file.h"
#include "support/view_fixture.h"

using namespace kv::platform;
using kvtest::Frame;
using kvtest::setGridFrom;

namespace {

// True when a and b differ by at most tolerance, so near(0xB1, 0xAF, 2) holds and near(0xB2, 0xAF,
// 2) does not; the box test uses it to allow small rounding in the colours it looks for.
bool near(int a, int b, int tolerance) { return std::abs(a - b) <= tolerance; }

class ViewTest : public kvtest::ShownView {};

// Only the background is set here, so the centre pixel of the next frame must equal it exactly,
// and the frame must keep the fixture's window size.
TEST_F(ViewTest, TheWindowShowsTheBackgroundColour) {
    ASSERT_EQ(KvSetBackgroundColor(10, 120, 200), 0);
    const Frame f = paintAndRead();
    ASSERT_EQ(f.width, kWidth);
    ASSERT_EQ(f.height, kHeight);
    const auto px = f.at(kWidth / 2, kHeight / 2);
    EXPECT_EQ(px[0], 10);
    EXPECT_EQ(px[1], 120);
    EXPECT_EQ(px[2], 200);
}

// The press and release frame a 40-pixel drag straight up, from y 80 to y 40, with the left button
// held.
TEST_F(ViewTest, LeftDragRotatesAndTheAnglesFollowThePaint) {
    ASSERT_EQ(setGridFrom(10, 10, [](double x, double y) { return x + y; }), 0);
    double a = 1, b = 1, c = 1;
    ASSERT_EQ(KvGetRotate(&a, &b, &c), 0);
    EXPECT_NEAR(a, 0, 1e-6);
    postMessage(window_, WM_LBUTTONDOWN, MK_LBUTTON, makeLParam(100, 80));
    postMessage(window_, WM_MOUSEMOVE, MK_LBUTTON, makeLParam(100, 40));
    postMessage(window_, WM_LBUTTONUP, 0, makeLParam(100, 40));
    // The angles are read only after a paint, because the test expects them to follow the paint
    // rather than the posted messages alone.
    paintAndRead();
    ASSERT_EQ(KvGetRotate(&a, &b, &c), 0);
    EXPECT_GT(std::fabs(a), 5.0) << "a vertical drag turns about X";
    EXPECT_NEAR(c, 0, 1.0);
}

// Shift turns the left drag into a pan; the pointer moves 40 pixels along x only, so ty must stay
// near zero.
TEST_F(ViewTest, ShiftDragPansAndTheWheelZooms) {
    ASSERT_EQ(setGridFrom(10, 10, [](double x, double) { return x; }), 0);
    double tx = 0, ty = 0;
    ASSERT_EQ(KvGetTranslation(&tx, &ty), 0);
    EXPECT_NEAR(tx, 0, 1e-6);
    postMessage(window_, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, makeLParam(100, 80));
    postMessage(window_, WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, makeLParam(140, 80));
    postMessage(window_, WM_LBUTTONUP, MK_SHIFT, makeLParam(140, 80));
    // The messages are handled without painting, so the translation is expected to change as soon
    // as they are handled.
    kvtest::flushWindow(window_);
    ASSERT_EQ(KvGetTranslation(&tx, &ty), 0);
    EXPECT_GT(std::fabs(tx), 0.1) << "a horizontal drag pans along x";
    EXPECT_NEAR(ty, 0, 0.05);

    // The distance and step are read under onView before the wheel message, so the expected value
    // after it is one step less.
    float before = 0, after = 0, step = 0;
    onView([&](kv::OpenGL3DOdivaView& v) {
        before = v.navigator.distance();
        step = v.navigator.zoomStep();
    });
    // makeWParam puts 120, one positive wheel notch, in the high word of wParam.
    postMessage(window_, WM_MOUSEWHEEL, makeWParam(0, 120), makeLParam(100, 80));
    kvtest::flushWindow(window_);
    onView([&](kv::OpenGL3DOdivaView& v) { after = v.navigator.distance(); });
    EXPECT_FLOAT_EQ(after, before - step) << "a wheel step toward the screen moves the camera one step closer";
    ASSERT_EQ(KvSetZoomFactor(2.0), 0);
    // Casting -120 to uint16_t keeps its 16-bit pattern, 65416, so the high word carries one
    // negative notch.
    postMessage(window_, WM_MOUSEWHEEL, makeWParam(0, static_cast<uint16_t>(-120)), makeLParam(100, 80));
    kvtest::flushWindow(window_);
    float back = 0;
    onView([&](kv::OpenGL3DOdivaView& v) { back = v.navigator.distance(); });
    EXPECT_NEAR(back, after + 2 * step, 1e-5) << "zoom factor 2 doubles the step";
}

// With perspective off, one notch toward the screen scales the orthographic height by 0.97 and one
// notch away by 1.03. The two therefore end at 0.9991 of the start, not back at it.
TEST_F(ViewTest, WheelScalesTheOrthographicHeightWithoutPerspective) {
    ASSERT_EQ(KvSetPerspective(0), 0);
    float height = 0;
    onView([&](kv::OpenGL3DOdivaView& v) { height = v.navigator.camera().orthoHeight; });
    postMessage(window_, WM_MOUSEWHEEL, makeWParam(0, 120), makeLParam(10, 10));
    kvtest::flushWindow(window_);
    float after = 0;
    onView([&](kv::OpenGL3DOdivaView& v) { after = v.navigator.camera().orthoHeight; });
    EXPECT_FLOAT_EQ(after, height * 0.97f);
    postMessage(window_, WM_MOUSEWHEEL, makeWParam(0, static_cast<uint16_t>(-120)), makeLParam(10, 10));
    kvtest::flushWindow(window_);
    onView([&](kv::OpenGL3DOdivaView& v) { after = v.navigator.camera().orthoHeight; });
    EXPECT_FLOAT_EQ(after, height * 0.97f * 1.03f);
}

TEST_F(ViewTest, ZoomAndPerspectiveRules) {
    ASSERT_EQ(setGridFrom(8, 8, [](double x, double y) { return x * y; }), 0);
    // the stored perspective angle 15 is applied at window creation
    float fov = 0;
    onView([&](kv::OpenGL3DOdivaView& v) { fov = v.navigator.camera().fieldOfView; });
    // The expected angle is 10 + 15 × 0.65 = 19.75 degrees; the camera holds radians, so they are
    // converted by 180/π before the comparison.
    EXPECT_NEAR(fov * 180.0 / 3.1415927, 10 + 15 * 0.65, 1e-3);

    ASSERT_EQ(KvSetZoom(2.0), 0);
    // KvSetInitPosition is expected to set the zoom back to 1.0 even after KvSetZoom(2.0).
    ASSERT_EQ(KvSetInitPosition(), 0);
    double zoom = 0;
    ASSERT_EQ(KvGetZoom(&zoom), 0);
    EXPECT_DOUBLE_EQ(zoom, 1.0);

    double tx0, ty0, tx1, ty1;
    ASSERT_EQ(KvGetTranslation(&tx0, &ty0), 0);
    // A translation by all zeros must leave the stored translation as it was.
    ASSERT_EQ(KvTranslate(0, 0, 0, 0), 0);
    ASSERT_EQ(KvGetTranslation(&tx1, &ty1), 0);
    EXPECT_NEAR(tx1, tx0, 1e-9);
    EXPECT_NEAR(ty1, ty0, 1e-9);

    // with perspective off the angle is only stored
    ASSERT_EQ(KvSetPerspective(0), 0);
    int flag = 1;
    ASSERT_EQ(KvGetPerspective(&flag), 0);
    EXPECT_EQ(flag, 0);
    ASSERT_EQ(KvSetPerspectiveAngle(40), 0);
    double angle = 0;
    ASSERT_EQ(KvGetPerspectiveAngle(&angle), 0);
    EXPECT_EQ(angle, 40);
    // The camera's field of view still equals the one read before, so the angle 40 was only
    // stored, not applied.
    onView([&](kv::OpenGL3DOdivaView& v) { EXPECT_FLOAT_EQ(v.navigator.camera().fieldOfView, fov); });
}

TEST_F(ViewTest, RotateFoldsAnglesAndRoundTrips) {
    // KvRotate posts a paint, and the paint reads the angles back from the navigator: a
    // paint may come between the two calls, or not. The cases are turns the navigator names
    // by the same triple (it would name (-170, -50, 170) as the same turn (10, 130, 10)), so
    // either way the folded angles come back, within float rounding.
    struct Case {
        // Worked folds: 530 − 360 = 170; −200 + 360 = 160 and 400 − 360 = 40; −190 + 360 = 170 and
        // −400 + 360 = −40. In each case the middle angle stays as given.
        double in[3], out[3];
    } cases[] = {{{30, 40, 50}, {30, 40, 50}},
                 {{530, 100, -30}, {170, 100, -30}},
                 {{-200, 120, 400}, {160, 120, 40}},
                 {{-190, 80, -400}, {170, 80, -40}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in[0]);
        ASSERT_EQ(KvRotate(c.in[0], c.in[1], c.in[2]), 0);
        // Each case is read twice: once right after KvRotate, and once after the paint at the end
        // of the first pass.
        for (const char* when : {"as set", "after the paint"}) {
            SCOPED_TRACE(when);
            double a, b, d;
            ASSERT_EQ(KvGetRotate(&a, &b, &d), 0);
            EXPECT_NEAR(a, c.out[0], 1e-3);
            EXPECT_NEAR(b, c.out[1], 1e-3);
            EXPECT_NEAR(d, c.out[2], 1e-3);
            paintAndRead();
        }
    }
}

TEST_F(ViewTest, AFlatGridHasNoZStretch) {
    // Every node holds 7.0, so the grid has no z range and the reported stretch must be exactly 0.
    ASSERT_EQ(setGridFrom(5, 5, [](double, double) { return 7.0; }), 0);
    double s = -1;
    ASSERT_EQ(KvGetZStretch(&s), 0);
    EXPECT_EQ(s, 0.0);
}

TEST_F(ViewTest, ImageSaveWritesTheRequestedSizeInBothFormats) {
    ASSERT_EQ(KvSetBackgroundColor(30, 60, 90), 0);
    ASSERT_EQ(KvImageSetSize(200, 150), 0);
    for (const char* ext : {".png", ".bmp"}) {
        // The process id keeps concurrent test processes apart, and the file is removed first so
        // that a file left by an earlier run cannot pass the check.
        const std::string path = ::testing::TempDir() + "kv_view_save" + std::to_string(getpid()) + ext;
        std::remove(path.c_str());
        ASSERT_EQ(KvImageSave(path.c_str()), 0);
        // The file is expected to be complete once the window's pending messages are handled.
        kvtest::flushWindow(window_);
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        ASSERT_TRUE(kv::readImageFile(path.c_str(), &rgba, &w, &h)) << ext;
        EXPECT_EQ(w, 200);
        EXPECT_EQ(h, 150);
        // The checks look at the first pixel, then at offset (75 × 200 + 100) × 4 = 60400, which
        // is column 100 of row 75, the middle of the 200×150 image, and finally at the last pixel.
        // Each must be the background colour exactly.
        for (size_t i : {size_t(0), (size_t(75) * 200 + 100) * 4, rgba.size() - 4}) {
            EXPECT_EQ(rgba[i], 30) << ext;
            EXPECT_EQ(rgba[i + 1], 60) << ext;
            EXPECT_EQ(rgba[i + 2], 90) << ext;
        }
        std::remove(path.c_str());
    }
    // the window keeps its own size
    const Frame f = paintAndRead();
    EXPECT_EQ(f.width, kWidth);
    EXPECT_EQ(f.height, kHeight);
}

// ---- layers on screen ----------------------------------------------------------------------

class LayersTest : public kvtest::ShownView {
protected:
    void SetUp() override {
        ShownView::SetUp();
        // A plane rising in x, seen from straight above, in bands from red to blue.
        ASSERT_EQ(KvColorBarSetMinColor(255, 0, 0), 0);
        ASSERT_EQ(KvColorBarSetMaxColor(0, 0, 255), 0);
        ASSERT_EQ(setGridFrom(31, 21, [](double x, double) { return x; }), 0);
        ASSERT_EQ(KvSetContours(1.0, 0, 0, 0), 0);
        // The legend's cells and labels would mix with the surface pixels looked at here.
        ASSERT_EQ(KvColorBarSetShow(0), 0);
        // Exact band and line colours: edge pixels blended by anti-aliasing are neither.
        ASSERT_EQ(KvSetAntialiasing(0), 0);
        // The redraw is needed because a grid alone does not reach the screen, as
        // LoadingAGridAloneChangesNothingOnScreen shows.
        ASSERT_EQ(KvRedraw(), 0);
    }
    // Pixels with all three channels below 40 are counted as contour lines or labels; the
    // red-to-blue bands never fall below that in every channel.
    static bool dark(int r, int g, int b) { return r < 40 && g < 40 && b < 40; }
    // The surface pixels along the middle row, left to right: (x, r, b) of each.
    std::vector<std::array<int, 3>> middleRow(const Frame& f) {
        // Pure white pixels and dark pixels are dropped, so only band pixels remain, each with its
        // column, red and blue.
        std::vector<std::array<int, 3>> out;
        const int y = f.height / 2;
        for (int x = 0; x < f.width; ++x) {
            const auto p = f.at(x, y);
            const bool background = p[0] == 255 && p[1] == 255 && p[2] == 255;
            if (!background && !dark(p[0], p[1], p[2])) out.push_back({x, p[0], p[2]});
        }
        return out;
    }
};

TEST_F(LayersTest, ThePlaneShowsItsBandsFromTheFirstColourToTheLast) {
    const Frame f = paintAndRead();
    const auto row = middleRow(f);
    ASSERT_GT(row.size(), 40u);
    // red dominates at the low end, blue at the high end, and the share of blue only grows
    EXPECT_GT(row.front()[1], row.front()[2] + 100);
    EXPECT_GT(row.back()[2], row.back()[1] + 100);
    int steps = 0;
    for (size_t i = 1; i < row.size(); ++i) {
        // The blue share is b / (r + b + 1); the +1 keeps the division defined when both channels
        // are 0.
        const double prev = row[i - 1][2] / double(row[i - 1][1] + row[i - 1][2] + 1);
        const double cur = row[i][2] / double(row[i][1] + row[i][2] + 1);
        // The 0.02 slack lets the share fall slightly between neighbours without failing. Only
        // rises above that slack are counted as band edges.
        EXPECT_GE(cur + 0.02, prev) << "at x " << row[i][0];
        steps += cur > prev + 0.02;
    }
    EXPECT_GE(steps, 5) << "several bands, not one";
}

TEST_F(LayersTest, ContourLinesCrossTheBandsAndHideAfterRedraw) {
    Frame f = paintAndRead();
    const int y = f.height / 2;
    int crossings = 0;
    for (int x = 1; x < f.width; ++x) {
        const auto p = f.at(x, y), q = f.at(x - 1, y);
        // Each step from a non-dark pixel to a dark one is counted, which is the left edge of each
        // line crossing the middle row.
        crossings += dark(p[0], p[1], p[2]) && !dark(q[0], q[1], q[2]);
    }
    EXPECT_GE(crossings, 5);
    ASSERT_EQ(KvContoursSetShow(0), 0);
    // Hiding the contours must take effect at the very next paint, with no KvRedraw, and stay
    // hidden after one.
    f = paintAndRead();
    EXPECT_EQ(f.count(dark), 0) << "contours hidden at once";
    ASSERT_EQ(KvRedraw(), 0);
    f = paintAndRead();
    EXPECT_EQ(f.count(dark), 0);
    ASSERT_EQ(KvContoursSetShow(1), 0);
    f = paintAndRead();
    EXPECT_GT(f.count(dark), 0);
}

TEST_F(LayersTest, LoadingAGridAloneChangesNothingOnScreen) {
    const Frame before = paintAndRead();
    ASSERT_EQ(setGridFrom(11, 11, [](double x, double y) { return x * y; }), 0);
    const Frame after = paintAndRead();
    // Without KvRedraw the new grid must leave every byte of the frame unchanged.
    EXPECT_EQ(before.rgba, after.rgba);
    ASSERT_EQ(KvRedraw(), 0);
    EXPECT_NE(paintAndRead().rgba, before.rgba);
}

TEST_F(LayersTest, TheBoxAppearsWhenShown) {
    // The box is found by its colour, 0xAF, 0x4B, 0x32, within ±2 in each channel. Before
    // KvBoxSetShow(1) not one pixel may match.
    auto boxColour = [](int r, int g, int b) { return near(r, 0xAF, 2) && near(g, 0x4B, 2) && near(b, 0x32, 2); };
    ASSERT_EQ(KvRotate(-60, 0, 30), 0);
    EXPECT_EQ(paintAndRead().count(boxColour), 0);
    ASSERT_EQ(KvBoxSetShow(1), 0);
    EXPECT_GT(paintAndRead().count(boxColour), 20);
    ASSERT_EQ(KvBoxSetShow(0), 0);
    EXPECT_EQ(paintAndRead().count(boxColour), 0);
}

TEST_F(LayersTest, PointsDrawAsLinesWithTheirValueLabels) {
    ASSERT_EQ(KvContoursSetShow(0), 0);
    ASSERT_EQ(KvRotate(-70, 0, 0), 0);  // from the side: the lines stand up on screen
    // The two points sit at the same y and rise in z from 10 to 20, so the side view should show
    // upright lines.
    double x[] = {10, 20}, y[] = {10, 10}, z[] = {10, 20};
    ASSERT_EQ(KvSetPoints(2, x, y, z), 0);
    ASSERT_EQ(KvPointsSetLines(3.0, 0, 200, 0), 0);
    auto green = [](int r, int g, int b) { return g > 150 && r < 60 && b < 60; };
    // Like grids, points only reach the screen after KvRedraw.
    EXPECT_EQ(paintAndRead().count(green), 0) << "points reach the screen only after a redraw";
    ASSERT_EQ(KvRedraw(), 0);
    const Frame f = paintAndRead();
    EXPECT_GT(f.count(green), 10);
    EXPECT_GT(f.count(dark), 10) << "value labels in black";
    // each line is vertical: its pixels share a few columns
    int minX = f.width, maxX = -1, minY = f.height, maxY = -1;
    for (int yy = 0; yy < f.height; ++yy)
        for (int xx = 0; xx < f.width / 2; ++xx) {
            const auto p = f.at(xx, yy);
            if (green(p[0], p[1], p[2])) {
                minX = std::min(minX, xx);
                maxX = std::max(maxX, xx);
                minY = std::min(minY, yy);
                maxY = std::max(maxY, yy);
            }
        }
    ASSERT_GE(maxX, 0);
    EXPECT_LE(maxX - minX, 6);
    EXPECT_GE(maxY - minY, 10);
    ASSERT_EQ(KvPointsSetShow(0), 0);
    EXPECT_EQ(paintAndRead().count(green), 0);
}

}  // namespace

namespace {

// HiddenViewTest uses the same shown-view fixture as ViewTest, under its own suite name.
class HiddenViewTest : public kvtest::ShownView {};

TEST_F(HiddenViewTest, AHiddenWindowIsNotPaintedUntilShownAgain) {
    ASSERT_EQ(KvSetBackgroundColor(255, 0, 0), 0);
    // A red background is painted first, so the pixel at (5, 5) has red 255.
    EXPECT_EQ(paintAndRead().at(5, 5)[0], 255);
    ASSERT_EQ(KvHideWindow(), 0);
    ASSERT_EQ(KvSetBackgroundColor(0, 0, 255), 0);
    // While the window is hidden a paint renders nothing, so the frame read back is still the red
    // one.
    EXPECT_EQ(paintAndRead().at(5, 5)[0], 255) << "the last frame stays";
    ASSERT_EQ(KvShowWindow(), 0);
    kvtest::flushWindow(window_);
    // After the window is shown again and its messages are handled, the blue background reaches
    // the frame.
    EXPECT_EQ(paintAndRead().at(5, 5)[2], 255);
}

}  // namespace
