// overlay_cases.h - the colour bar legend and the title block as a window shows them and in
// saved images, for one test program per backend: the including file names the shown-view
// fixture OverlayView (kvtest::ShownView or one that insists on its backend) before it
// includes this. Overlay pixels are found as the pixels that change when the overlay is
// switched off.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "glwindow/image_file.h"
#include "support/view_fixture.h"

namespace {

using kvtest::Frame;
using kvtest::setGridFrom;

// One overlay pixel: its position and its colour in the frame that shows the overlay.
struct Pixel {
    int x, y;
    std::array<int, 3> rgb;
};

// Compares RGB exactly, so any change, even to an antialiased edge, counts. Frames of different
// sizes fail the test and give an empty list.
std::vector<Pixel> changed(const Frame& with, const Frame& without) {
    std::vector<Pixel> out;
    EXPECT_EQ(with.rgba.size(), without.rgba.size());
    if (with.rgba.size() != without.rgba.size()) return out;
    for (int y = 0; y < with.height; ++y)
        for (int x = 0; x < with.width; ++x)
            if (with.at(x, y) != without.at(x, y)) out.push_back({x, y, with.at(x, y)});
    return out;
}

struct Box {
    // An empty box has count 0 and min above max, so callers check count before they trust the
    // bounds.
    int minX = INT_MAX, minY = INT_MAX, maxX = -1, maxY = -1;
    int count = 0;
    void add(int x, int y) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        ++count;
    }
};

// Only exact matches count, so blended edge pixels of a cell are left out.
Box boxOf(const std::vector<Pixel>& px, const std::array<int, 3>& colour) {
    Box b;
    for (const Pixel& p : px)
        if (p.rgb == colour) b.add(p.x, p.y);
    return b;
}

Box darkBox(const std::vector<Pixel>& px) {
    Box b;
    for (const Pixel& p : px)
        if (p.rgb[0] < 100 && p.rgb[1] < 100 && p.rgb[2] < 100) b.add(p.x, p.y);
    return b;
}

// The min and max colours that SetUp gives the colour bar.
constexpr std::array<int, 3> kRed{255, 0, 0}, kBlue{0, 0, 255};

class OverlayTest : public OverlayView {
protected:
    // The grid z = x + y over 21 x 21 nodes spans 0 to 40, which gives the legend a range to
    // label.
    void SetUp() override {
        OverlayView::SetUp();
        ASSERT_EQ(KvColorBarSetMinColor(255, 0, 0), 0);
        ASSERT_EQ(KvColorBarSetMaxColor(0, 0, 255), 0);
        ASSERT_EQ(setGridFrom(21, 21, [](double x, double y) { return x + y; }), 0);
        ASSERT_EQ(KvRedraw(), 0);
    }
    // The pixels of an overlay in the current frame: those that change when setShow hides it.
    std::vector<Pixel> overlayPixels(int(KVAPI* setShow)(int)) {
        // Restores the overlay with setShow(1) after reading, so later steps of a test see it
        // shown again.
        const Frame with = paintAndRead();
        EXPECT_EQ(setShow(0), 0);
        const Frame without = paintAndRead();
        EXPECT_EQ(setShow(1), 0);
        return changed(with, without);
    }
    std::vector<Pixel> legendPixels() { return overlayPixels(KvColorBarSetShow); }
    std::vector<Pixel> titlePixels() { return overlayPixels(KvTitleSetShow); }
};

TEST_F(OverlayTest, TheLegendStandsAtTheRightWithTheLastColourOnTop) {
    const auto px = legendPixels();
    ASSERT_GT(px.size(), 200u);
    // A box over every changed pixel, not over a single colour.
    const Box all = [&] {
        Box b;
        for (const Pixel& p : px) b.add(p.x, p.y);
        return b;
    }();
    EXPECT_GT(all.minX, kWidth / 2);
    EXPECT_GE(all.maxX, kWidth - 10);
    const Box blue = boxOf(px, kBlue), red = boxOf(px, kRed);
    ASSERT_GT(blue.count, 0) << "the last colour's cell";
    ASSERT_GT(red.count, 0) << "the first colour's cell";
    EXPECT_LT(blue.maxY, red.minY) << "last colour at the top";
    EXPECT_NEAR(blue.minX, red.minX, 1) << "one vertical strip";
    EXPECT_GT(darkBox(px).count, 20) << "value labels";
}

TEST_F(OverlayTest, PositionZeroMovesTheLegendLeft) {
    ASSERT_EQ(KvColorBarSetPosition(0), 0);
    const auto px = legendPixels();
    ASSERT_GT(px.size(), 200u);
    const Box red = boxOf(px, kRed);
    ASSERT_GT(red.count, 0);
    EXPECT_LT(red.maxX, kWidth / 4);
    for (const Pixel& p : px) ASSERT_LT(p.x, kWidth / 2);
}

// Hiding takes effect at KvColorBarRedraw. Showing again without a redraw leaves the frame
// identical to the hidden one, and only the second redraw brings back the shown frame byte for
// byte.
TEST_F(OverlayTest, HidingTakesARedrawToComeBack) {
    const Frame shown = paintAndRead();
    ASSERT_EQ(KvColorBarSetShow(0), 0);
    ASSERT_EQ(KvColorBarRedraw(), 0);
    const Frame hidden = paintAndRead();
    EXPECT_GT(boxOf(changed(shown, hidden), kBlue).count, 0) << "the cells went away";
    // The view's own flag followed the redraw: showing the legend again needs another one.
    ASSERT_EQ(KvColorBarSetShow(1), 0);
    EXPECT_EQ(paintAndRead().rgba, hidden.rgba);
    ASSERT_EQ(KvColorBarRedraw(), 0);
    EXPECT_EQ(paintAndRead().rgba, shown.rgba);
}

TEST_F(OverlayTest, ATitleLineAppearsCentredAtTheTopAfterItsRedraw) {
    const Frame before = paintAndRead();
    ASSERT_EQ(KvTitleSetText(0, "Field title"), 0);
    // Setting the text alone must leave the frame unchanged; the title appears only after
    // KvTitleRedraw.
    EXPECT_EQ(paintAndRead().rgba, before.rgba) << "setting a line alone draws nothing";
    ASSERT_EQ(KvTitleRedraw(), 0);
    const Box dark = darkBox(titlePixels());
    ASSERT_GT(dark.count, 20);
    EXPECT_LT(dark.maxY, 30);
    EXPECT_NEAR((dark.minX + dark.maxX) / 2.0, kWidth / 2.0, 3);
}

TEST_F(OverlayTest, ResizingLaysBothOutAgain) {
    ASSERT_EQ(KvTitleSetText(0, "Resized"), 0);
    ASSERT_EQ(KvTitleRedraw(), 0);
    const Box before = boxOf(legendPixels(), kRed);
    ASSERT_EQ(KvMoveWindow(0, 0, 320, 260), 0);
    // An X server reports the new size when it has made it.
    ASSERT_TRUE(kvtest::waitUntil([&] { return paintAndRead().width == 320; }));
    const auto legend = legendPixels();
    const Box red = boxOf(legend, kRed), blue = boxOf(legend, kBlue);
    ASSERT_GT(red.count, 0);
    EXPECT_GT(red.minX, 250);
    // From the top of the blue cell to the bottom of the red one, so the span covers the whole
    // bar.
    EXPECT_GT(red.maxY - blue.minY, before.maxY - before.minY) << "a taller bar";
    const Box title = darkBox(titlePixels());
    ASSERT_GT(title.count, 20);
    EXPECT_NEAR((title.minX + title.maxX) / 2.0, 160.0, 3);
}

TEST_F(OverlayTest, ASavedImageHoldsBothLaidOutForItsSize) {
    ASSERT_EQ(KvTitleSetText(0, "Saved"), 0);
    ASSERT_EQ(KvTitleRedraw(), 0);
    // The process id in the name keeps parallel test processes from sharing one file.
    const std::string path = ::testing::TempDir() + "kv_overlay_save" + std::to_string(getpid()) + ".png";
    auto save = [&](int w, int h) {
        Frame image;
        EXPECT_EQ(KvImageSetSize(w, h), 0);
        EXPECT_EQ(KvImageSave(path.c_str()), 0);
        // The file is read only after flushWindow, which returns once the window thread has run
        // everything queued before it.
        kvtest::flushWindow(window_);
        EXPECT_TRUE(kv::readImageFile(path.c_str(), &image.rgba, &image.width, &image.height));
        EXPECT_EQ(image.width, w);
        EXPECT_EQ(image.height, h);
        return image;
    };
    struct Case {
        const char* name;
        int w, h;
    };
    const Case cases[] = {{"wider than the window", 400, 240}, {"smaller", 150, 120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Frame both = save(c.w, c.h);
        ASSERT_EQ(KvColorBarSetShow(0), 0);
        const Frame noLegend = save(c.w, c.h);
        ASSERT_EQ(KvColorBarSetShow(1), 0);
        ASSERT_EQ(KvTitleSetShow(0), 0);
        const Frame noTitle = save(c.w, c.h);
        ASSERT_EQ(KvTitleSetShow(1), 0);
        // After a failed save the frames cannot be compared, so the loop stops.
        if (HasFailure()) break;

        const Box red = boxOf(changed(both, noLegend), kRed);
        ASSERT_GT(red.count, 0) << "the first colour's cell";
        EXPECT_GT(red.minX, c.w / 2);
        EXPECT_LE(red.maxX, c.w - 3);
        // The expected width truncates: for 400 it is int(12.0) = 12, and for 150 it is int(4.5) =
        // 4, each within 2 pixels.
        EXPECT_NEAR(red.maxX - red.minX + 1, int(0.03 * c.w), 2) << "the bar is 3 % of the image wide";
        const Box title = darkBox(changed(both, noTitle));
        ASSERT_GT(title.count, 10) << "the title";
        EXPECT_LT(title.maxY, 30);
        EXPECT_NEAR((title.minX + title.maxX) / 2.0, c.w / 2.0, 3);
    }
    std::remove(path.c_str());
    // The window is laid out for its own size again afterwards.
    const Box red = boxOf(legendPixels(), kRed);
    // With kWidth 200, the red cell must start past x = 150 and end by x = 197.
    EXPECT_GT(red.minX, kWidth * 3 / 4);
    EXPECT_LE(red.maxX, kWidth - 3);
}

}  // namespace
