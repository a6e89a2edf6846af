// What a host's settings become across the window's creation: the colour bar the host set up
// survives later grids, an image asked for before the window is written once it exists,
// the decimals the label rule takes; and anti-aliased frames and saves.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "field/temp_dir.h"
#include "glwindow/image_file.h"
#include "support/view_fixture.h"

namespace {

using kvtest::Frame;

// Closes the current view whatever the test's outcome.
struct ViewCloser {
    ~ViewCloser() { KvClose(); }
};

int rampGrid(double low, double high) {
    return kvtest::setGridFrom(21, 21, [=](double x, double) { return low + (high - low) * x / 20; });
}

std::array<int, 3> colourAt(int index) {
    std::array<int, 3> c{-1, -1, -1};
    EXPECT_EQ(KvColorBarGetColor(index, &c[0], &c[1], &c[2]), 0);
    return c;
}

// ---- the colour bar across new grids --------------------------------------------------------

struct KeptBars {
    const char* name;
    bool fixed;  // the host fixed the range before the window
};

class ColourBarKept : public testing::TestWithParam<KeptBars> {};

TEST_P(ColourBarKept, ANewGridAfterTheWindowKeepsWhatTheHostGaveIt) {
    const KeptBars& c = GetParam();
    ASSERT_GE(KvCreateObject(), 0);
    ViewCloser closer;
    ASSERT_EQ(KvMoveWindow(0, 0, 200, 160), 0);
    ASSERT_EQ(rampGrid(0, 100), 0);
    // Before the window these act on the grid's scale, which the colour bar copies.
    ASSERT_EQ(KvColorBarSetColorsCount(5), 0);
    ASSERT_EQ(KvColorBarSetMinColor(250, 10, 10), 0);
    ASSERT_EQ(KvColorBarSetMaxColor(10, 10, 250), 0);
    if (c.fixed) {
        ASSERT_EQ(KvColorBarSetMinMax(1, 0, 200), 0);
    }
    ASSERT_EQ(KvShowWindow(), 0);
    const std::array<int, 3> first = colourAt(0), last = colourAt(4);

    ASSERT_EQ(rampGrid(50, 150), 0);
    EXPECT_EQ(KvColorBarGetColorsCount(), 5);
    EXPECT_EQ(colourAt(0), first);
    EXPECT_EQ(colourAt(4), last);
    int fixed = -1;
    double min = 0, max = 0;
    ASSERT_EQ(KvColorBarGetMinMax(&fixed, &min, &max), 0);
    EXPECT_EQ(fixed, c.fixed ? 1 : 0);
    if (c.fixed) {
        EXPECT_EQ(min, 0);
        EXPECT_EQ(max, 200);
    }

    // The new grid is drawn, in both end colours when its levels follow it.
    const kv::platform::WindowHandle w = kvtest::currentWindow();
    kv::platform::setFrameCapture(w, true);
    ASSERT_EQ(KvColorBarSetShow(0), 0);
    ASSERT_EQ(KvColorBarRedraw(), 0);
    ASSERT_EQ(KvRedraw(), 0);
    kv::platform::postMessage(w, kv::platform::WM_PAINT, 0, 0);
    kvtest::flushWindow(w);
    Frame f;
    ASSERT_TRUE(kv::platform::readLastFrame(w, &f.rgba, &f.width, &f.height));
    const int reddish = f.count([](int r, int, int b) { return r > b + 80; });
    const int bluish = f.count([](int r, int, int b) { return b > r + 80; });
    EXPECT_GT(reddish + bluish, f.width * f.height / 10);
    if (!c.fixed) {
        EXPECT_GT(reddish, 50);
        EXPECT_GT(bluish, 50);
    }
}

INSTANTIATE_TEST_SUITE_P(Bars, ColourBarKept,
                         testing::Values(KeptBars{"BandsAndColours", false}, KeptBars{"FixedRange", true}),
                         [](const testing::TestParamInfo<KeptBars>& info) { return std::string(info.param.name); });

TEST(ColourBarMadeEmpty, TakesTheFirstGridsLevels) {
    // The grid's own automatic levels, from a view without a window.
    ASSERT_GE(KvCreateObject(), 0);
    ASSERT_EQ(rampGrid(-3, 47), 0);
    const int automatic = KvColorBarGetColorsCount();
    KvClose();
    ASSERT_GT(automatic, 1);

    ASSERT_GE(KvCreateObject(), 0);
    ViewCloser closer;
    ASSERT_EQ(KvMoveWindow(0, 0, 200, 160), 0);
    ASSERT_EQ(KvShowWindow(), 0);  // shown empty: its colour bar has no levels of its own
    ASSERT_EQ(rampGrid(-3, 47), 0);
    EXPECT_EQ(KvColorBarGetColorsCount(), automatic);
    // A later grid keeps that count.
    ASSERT_EQ(rampGrid(1000, 5000), 0);
    EXPECT_EQ(KvColorBarGetColorsCount(), automatic);
}

// ---- an image asked for before the window ---------------------------------------------------

TEST(ImageSaveBeforeTheWindow, IsWrittenOnceTheWindowExistsAndTheLaterRequestWins) {
    kvtest::TempDir dir;
    const std::string first = dir.path() + "/first.png", second = dir.path() + "/second.png";
    ASSERT_GE(KvCreateObject(), 0);
    ViewCloser closer;
    ASSERT_EQ(KvMoveWindow(0, 0, 200, 160), 0);
    ASSERT_EQ(KvImageSetSize(120, 90), 0);
    ASSERT_EQ(rampGrid(0, 10), 0);
    ASSERT_EQ(KvImageSave(first.c_str()), 0);
    ASSERT_EQ(KvImageSave(second.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(second)) << "nothing renders before the window";
    ASSERT_EQ(KvShowWindow(), 0);
    kvtest::flushWindow(kvtest::currentWindow());
    ASSERT_TRUE(kvtest::waitUntil([&] { return std::filesystem::exists(second); }));
    EXPECT_FALSE(std::filesystem::exists(first));
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(kvtest::waitUntil([&] { return kv::readImageFile(second.c_str(), &rgba, &w, &h); }));
    EXPECT_EQ(w, 120);
    EXPECT_EQ(h, 90);
}

// ---- decimals ---------------------------------------------------------------------------------

TEST(ColourBarDecimals, TakesWhatTheLabelRulePrintsAndRefusesTheRest) {
    ASSERT_GE(KvCreateObject(), 0);
    ViewCloser closer;
    ASSERT_EQ(rampGrid(0, 1), 0);
    for (int places : {0, 1, 7, 15}) {
        EXPECT_EQ(KvColorBarSetDecimalPlaces(places), 0) << places;
        int got = -1;
        ASSERT_EQ(KvColorBarGetDecimalPlaces(&got), 0);
        EXPECT_EQ(got, places);
    }
    for (int places : {-1, 16, 20, 21, 1000}) {
        EXPECT_EQ(KvColorBarSetDecimalPlaces(places), -1) << places;
        EXPECT_EQ(KvBoxSetDecimalPlaces(0, places), -1) << places;
        int got = -1;
        ASSERT_EQ(KvColorBarGetDecimalPlaces(&got), 0);
        EXPECT_EQ(got, 15);
    }
}

// ---- anti-aliasing ----------------------------------------------------------------------------

class Antialiasing : public kvtest::ShownView {
protected:
    void SetUp() override {
        ShownView::SetUp();
        ASSERT_EQ(KvColorBarSetShow(0), 0);
        ASSERT_EQ(KvColorBarRedraw(), 0);
        ASSERT_EQ(KvContoursSetShow(0), 0);
        // Pure red under white light: every surface pixel has no green and no blue, so a
        // pixel with some of both, less than the white background's, is a blend of the two.
        ASSERT_EQ(KvColorBarSetMinColor(255, 0, 0), 0);
        ASSERT_EQ(KvColorBarSetMaxColor(255, 0, 0), 0);
        ASSERT_EQ(kvtest::setGridFrom(21, 21, [](double x, double y) { return std::sin(x / 3) * std::cos(y / 4); }),
                  0);
        ASSERT_EQ(KvRotate(-50, 0, 30), 0);
        ASSERT_EQ(KvRedraw(), 0);  // the new grid's layers
    }
    static int blends(const Frame& f) {
        return f.count([](int, int g, int b) { return g > 8 && g < 247 && b > 8 && b < 247; });
    }
    static Frame savedFrame(const std::string& path) {
        Frame f;
        EXPECT_EQ(KvImageSaveNow(path.c_str()), 0) << KvGetLastError();
        EXPECT_TRUE(kv::readImageFile(path.c_str(), &f.rgba, &f.width, &f.height));
        return f;
    }
    // With 4 samples the next frame blends at the silhouettes; with none it blends nowhere,
    // and the surface still shows.
    void expectFramesFollowTheSampleCount() {
        ASSERT_EQ(KvSetAntialiasing(4), 0);
        ASSERT_EQ(KvRedraw(), 0);
        EXPECT_GT(blends(paintAndRead()), 40);
        ASSERT_EQ(KvSetAntialiasing(0), 0);
        ASSERT_EQ(KvRedraw(), 0);
        const Frame jagged = paintAndRead();
        EXPECT_EQ(blends(jagged), 0);
        EXPECT_GT(jagged.count([](int r, int g, int) { return r > 60 && g == 0; }), 1000) << "the surface shows";
    }
};

TEST_F(Antialiasing, SilhouettesBlendIntoTheBackgroundUnlessTurnedOff) {
    // Window frames are anti-aliased by default where GL renders in hardware; a software
    // rasteriser (as on the test machines) is asked for it here.
    expectFramesFollowTheSampleCount();
    ASSERT_EQ(KvSetAntialiasing(8), 0);
    ASSERT_EQ(KvRedraw(), 0);
    EXPECT_GT(blends(paintAndRead()), 40);
}

TEST_F(Antialiasing, MemoryDCFramesFollowTheSampleCountAtTheNextPaint) {
    // The off-screen target of memory-DC mode is made when the mode is entered, here with
    // the software rasteriser's default of no samples; no resize follows the changes.
    ASSERT_EQ(KvSetFullWindow(0), 0);
    EXPECT_EQ(blends(paintAndRead()), 0);
    expectFramesFollowTheSampleCount();
    int full = -1;
    ASSERT_EQ(KvGetFullWindow(&full), 0);
    EXPECT_EQ(full, 0);
}

TEST_F(Antialiasing, SavedImagesAreResolvedFromTheirSamples) {
    kvtest::TempDir dir;
    ASSERT_EQ(KvImageSetSize(240, 200), 0);
    ASSERT_EQ(KvSetAntialiasing(4), 0);  // a software rasteriser draws without unless asked
    const Frame smooth = savedFrame(dir.path() + "/smooth.png");
    EXPECT_GT(blends(smooth), 40);
    ASSERT_EQ(KvSetAntialiasing(0), 0);
    const Frame jagged = savedFrame(dir.path() + "/jagged.png");
    EXPECT_EQ(blends(jagged), 0);
    EXPECT_GT(jagged.count([](int r, int g, int) { return r > 60 && g == 0; }), 1000);
}

TEST_F(Antialiasing, RefusesCountsOutsideTheRange) {
    for (int samples : {-1, 17, 1 << 20}) EXPECT_EQ(KvSetAntialiasing(samples), -1) << samples;
    for (int samples : {0, 1, 2, 16}) EXPECT_EQ(KvSetAntialiasing(samples), 0) << samples;
    using SetAntialiasing = int (*)(int);
    auto resolved = reinterpret_cast<SetAntialiasing>(KvGetProcAddress("KvSetAntialiasing"));
    ASSERT_NE(resolved, nullptr);
    EXPECT_EQ(resolved(4), 0);
    EXPECT_EQ(reinterpret_cast<SetAntialiasing>(KvGetProcAddress("_KvSetAntialiasing@4")), resolved);
}

}  // namespace
