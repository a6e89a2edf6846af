// The axes of a shown view on the headless backend: box tick labels in their axis colours
// on the edges the default selectors choose, gone with the ticks or the box; the lettered
// axes cross; labels in saved images.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "glwindow/image_file.h"
#include "support/view_fixture.h"

using kvtest::Frame;

namespace {

// Label colours are lit, so they come out darker than given but keep their hue; the surface
// below them is grey and the background white, so no other pixel has these hues.
bool blue(int r, int g, int b) { return b > 120 && r < 60 && g < 60; }
bool red(int r, int g, int b) { return r > 120 && g < 60 && b < 60; }
bool green(int r, int g, int b) { return g > 120 && r < 60 && b < 60; }
bool orange(int r, int g, int b) { return r > 120 && g > 50 && g < r - 40 && b < 40; }

struct Centroid {
    double x = 0, y = 0;
    int n = 0;
};
Centroid centroid(const Frame& f, bool (*pred)(int, int, int)) {
    Centroid c;
    for (int y = 0; y < f.height; ++y) {
        for (int x = 0; x < f.width; ++x) {
            const auto p = f.at(x, y);
            if (!pred(p[0], p[1], p[2])) continue;
            c.x += x, c.y += y, ++c.n;
        }
    }
    if (c.n) c.x /= c.n, c.y /= c.n;
    return c;
}

// A larger window than the shared fixture's, so labels are several pixels tall.
class AxesViewTest : public ::testing::Test {
protected:
    static constexpr int kSize = 400;
    void SetUp() override {
        ASSERT_GE(KvCreateObject(), 0);
        ASSERT_EQ(KvMoveWindow(0, 0, kSize, kSize), 0);
        ASSERT_EQ(KvShowWindow(), 0);
        window_ = kvtest::currentWindow();
        ASSERT_NE(window_, kv::platform::kNoWindow);
        kv::platform::setFrameCapture(window_, true);
        ASSERT_EQ(KvColorBarSetMinColor(200, 200, 200), 0);
        ASSERT_EQ(KvColorBarSetMaxColor(120, 120, 120), 0);
        ASSERT_EQ(kvtest::setGridFrom(21, 21, [](double x, double y) { return x + y; }), 0);
        ASSERT_EQ(KvContoursSetShow(0), 0);
        ASSERT_EQ(KvRedraw(), 0);
    }
    void TearDown() override { KvClose(); }

    Frame paintAndRead() { return kvtest::paintAndRead(window_); }

    kv::platform::WindowHandle window_ = kv::platform::kNoWindow;
};

TEST_F(AxesViewTest, BoxLabelsShowInTheirAxisColoursBesideTheirEdges) {
    ASSERT_EQ(KvBoxSetShow(1), 0);
    // Seen from above: X labels stand below the box (its y-min edge), Y labels right of it
    // (its x-max edge); the Z labels stand up and are seen edge-on.
    const Frame top = paintAndRead();
    const Centroid x = centroid(top, blue), y = centroid(top, red);
    EXPECT_GT(x.n, 30);
    EXPECT_GT(y.n, 30);
    EXPECT_GT(x.y, 0.6 * kSize) << "X labels below the middle";
    EXPECT_GT(y.x, 0.6 * kSize) << "Y labels right of the middle";
    EXPECT_GT(y.x, x.x);

    ASSERT_EQ(KvRotate(-60, 0, 30), 0);
    const Frame turned = paintAndRead();
    EXPECT_GT(turned.count(green), 30) << "Z labels";
    EXPECT_GT(turned.count(blue), 30);
    EXPECT_GT(turned.count(red), 30);

    struct Step {
        const char* name;
        int (*apply)();
        bool labels;
    } steps[] = {
        {"ticks off", [] { return KvBoxTicksSetShow(0); }, false},
        {"ticks on", [] { return KvBoxTicksSetShow(1); }, true},
        {"box off", [] { return KvBoxSetShow(0); }, false},
        {"box on again", [] { return KvBoxSetShow(1); }, true},
        {"box flag 2 keeps labels", [] { return KvBoxSetShow(2); }, true},
    };
    for (const Step& s : steps) {
        ASSERT_EQ(s.apply(), 0) << s.name;
        const Frame f = paintAndRead();
        for (auto pred : {blue, red, green}) {
            if (s.labels) {
                EXPECT_GT(f.count(pred), 30) << s.name;
            } else {
                EXPECT_EQ(f.count(pred), 0) << s.name;
            }
        }
    }
}

TEST_F(AxesViewTest, TextColourAndCountReachTheLabels) {
    ASSERT_EQ(KvBoxSetShow(1), 0);
    const int before = paintAndRead().count(blue);
    ASSERT_GT(before, 30);
    ASSERT_EQ(KvBoxSetTextColor(0, 255, 128, 0), 0);
    Frame f = paintAndRead();
    EXPECT_EQ(f.count(blue), 0);
    EXPECT_GT(f.count(orange), 30);
    // Five X labels instead of three, at the same size: more orange ink.
    const int three = f.count(orange);
    ASSERT_EQ(KvBoxSetCount(0, 5), 0);
    f = paintAndRead();
    EXPECT_GT(f.count(orange), three * 4 / 3);
    // A larger font factor makes every label larger.
    const int redBefore = f.count(red);
    ASSERT_EQ(KvBoxSetFontSize(1.5), 0);
    EXPECT_GT(paintAndRead().count(red), redBefore * 3 / 2);
}

TEST_F(AxesViewTest, TheAxesCrossShowsItsThreeColouredHalfAxes) {
    auto exact = [](int r0, int g0, int b0) {
        return [=](int r, int g, int b) { return std::abs(r - r0) < 8 && std::abs(g - g0) < 8 && std::abs(b - b0) < 8; };
    };
    const auto crossBlue = exact(0, 0, 255), crossRed = exact(255, 0, 0), crossGreen = exact(0, 204, 0);
    int shown = -1;
    ASSERT_EQ(KvAxesGetShow(&shown), 0);
    EXPECT_EQ(shown, 0);
    Frame f = paintAndRead();
    EXPECT_EQ(f.count(crossBlue) + f.count(crossRed) + f.count(crossGreen), 0);
    ASSERT_EQ(KvRotate(-60, 0, 30), 0);
    ASSERT_EQ(KvAxesSetShow(1), 0);
    f = paintAndRead();
    EXPECT_GT(f.count(crossBlue), 40);
    EXPECT_GT(f.count(crossRed), 40);
    EXPECT_GT(f.count(crossGreen), 40);
    ASSERT_EQ(KvAxesSetShow(0), 0);
    f = paintAndRead();
    EXPECT_EQ(f.count(crossBlue) + f.count(crossRed) + f.count(crossGreen), 0);
}

// Seen from straight above, the X half-axis is a horizontal line and the Y half-axis a
// vertical one, both one pixel thick, and the Z axis points at the eye: any ink across a
// line, and any green at all, is a letter.
TEST_F(AxesViewTest, TheCrossCarriesItsLetters) {
    struct Ink {
        int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1, n = 0;
    };
    auto inkOf = [](const Frame& f, int r0, int g0, int b0) {
        Ink ink;
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) {
                const auto p = f.at(x, y);
                if (std::abs(p[0] - r0) >= 8 || std::abs(p[1] - g0) >= 8 || std::abs(p[2] - b0) >= 8) continue;
                ink.minX = std::min(ink.minX, x), ink.maxX = std::max(ink.maxX, x);
                ink.minY = std::min(ink.minY, y), ink.maxY = std::max(ink.maxY, y);
                ++ink.n;
            }
        return ink;
    };
    ASSERT_EQ(KvSetAntialiasing(0), 0);  // one-pixel lines in their full colour
    ASSERT_EQ(KvAxesSetShow(1), 0);
    const Ink z = inkOf(paintAndRead(), 0, 204, 0);
    EXPECT_GT(z.n, 8) << "the letter Z where its axis meets the eye";
    EXPECT_LT(z.maxX - z.minX, 20);
    EXPECT_LT(z.maxY - z.minY, 20);

    // The ends of X and Y lie outside the window and under the sloping surface: a surface
    // flat at the bottom of the box and a parallel projection at half size bring them in.
    ASSERT_EQ(kvtest::setGridFrom(21, 21, [](double x, double y) { return x + y == 0 ? 1.0 : 0.0; }), 0);
    ASSERT_EQ(KvSetPerspective(0), 0);
    ASSERT_EQ(KvRedraw(), 0);
    ASSERT_EQ(KvSetZoom(0.5), 0);
    const Frame f = paintAndRead();
    const Ink x = inkOf(f, 0, 0, 255), y = inkOf(f, 255, 0, 0);
    ASSERT_GT(x.n, 40);
    ASSERT_GT(y.n, 40);
    EXPECT_GT(x.maxX - x.minX, 5 * (x.maxY - x.minY)) << "X runs across the view";
    EXPECT_GE(x.maxY - x.minY, 5) << "the letter X stands across its line";
    EXPECT_GT(y.maxY - y.minY, 5 * (y.maxX - y.minX)) << "Y runs up the view";
    EXPECT_GE(y.maxX - y.minX, 4) << "the letter Y stands across its line";
    // Each letter at its axis's positive end: X right of the middle, Y above it.
    EXPECT_GT(x.maxX, kSize * 3 / 4);
    EXPECT_LT(y.minY, kSize / 4);
}

TEST_F(AxesViewTest, SavedImagesCarryTheLabels) {
    ASSERT_EQ(KvBoxSetShow(1), 0);
    ASSERT_EQ(KvImageSetSize(500, 400), 0);
    const std::string path = ::testing::TempDir() + "kv_axes_save" + std::to_string(getpid()) + ".png";
    std::remove(path.c_str());
    ASSERT_EQ(KvImageSave(path.c_str()), 0);
    kvtest::flushWindow(window_);
    Frame f;
    ASSERT_TRUE(kv::readImageFile(path.c_str(), &f.rgba, &f.width, &f.height));
    std::remove(path.c_str());
    EXPECT_GT(f.count(blue), 30);
    EXPECT_GT(f.count(red), 30);
}

}  // namespace
