// picture_cases.h - the base picture as a window shows it, for one test program per backend:
// a picture of four coloured quadrants on the plane below a flat grid, seen from above, in its
// own colours and the right way round; PNG and BMP alike; showing, hiding and the offset; the
// white outline of the plane without a picture. The including file names the shown-view
// fixture PictureView (kvtest::ShownView or one that insists on its backend) first.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "field/temp_dir.h"
#include "support/picture_scene.h"

namespace {

using kvtest::findPicture;
using kvtest::Frame;
using kvtest::kQuadrantColours;
using kvtest::PictureOnScreen;
using kvtest::quadrantOf;

class PictureTest : public PictureView {
protected:
    void SetUp() override {
        PictureView::SetUp();
        // The legend's white background and cells would read as picture pixels.
        ASSERT_EQ(KvColorBarSetShow(0), 0);
        ASSERT_EQ(KvColorBarRedraw(), 0);
        ASSERT_EQ(kvtest::setGreyIslandGrid(), 0);
        png_ = dir_.path() + "/quadrants.png";
        bmp_ = dir_.path() + "/quadrants.bmp";
        ASSERT_TRUE(kvtest::writeQuadrantPicture(png_));
        ASSERT_TRUE(kvtest::writeQuadrantPicture(bmp_));
    }
    bool hasPicture() {
        bool has = false;
        onView([&](kv::OpenGL3DOdivaView& v) { has = v.basePicture() != nullptr; });
        return has;
    }
    int textureCount() {
        int n = 0;
        onView([&](kv::OpenGL3DOdivaView& v) { n = v.textures.count(); });
        return n;
    }

    kvtest::TempDir dir_;
    std::string png_, bmp_;
};

// Each corner of the picture on screen in its own colour: north-west at (x min, y max).
void expectQuadrantsInTheirCorners(const Frame& f, const char* what) {
    const PictureOnScreen p = findPicture(f);
    ASSERT_GT(p.pixels, 1000) << what;
    const struct {
        double fx, fy;
        int quadrant;
    } corners[] = {{0.1, 0.1, 0}, {0.9, 0.1, 1}, {0.1, 0.9, 2}, {0.9, 0.9, 3}};
    for (const auto& c : corners) {
        const auto colour = p.at(f, c.fx, c.fy);
        EXPECT_EQ(quadrantOf(colour, 3), c.quadrant)
            << what << ": at (" << c.fx << ", " << c.fy << ") found " << colour[0] << ", " << colour[1] << ", "
            << colour[2];
    }
}

// The grid's data covers the middle of the picture, in grey, above it.
void expectGreyIslandAbove(const Frame& f) {
    const auto middle = findPicture(f).at(f, 0.5, 0.5);
    EXPECT_EQ(quadrantOf(middle, 40), -1);
    EXPECT_LE(std::abs(middle[0] - middle[2]), 4);
}

TEST_F(PictureTest, PngAndBmpShowTheirQuadrantsInTheRightCornersAndRenderTheSame) {
    Frame frames[2];
    const std::string* files[] = {&png_, &bmp_};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(*files[i]);
        ASSERT_EQ(KvLoadPicture(files[i]->c_str()), 0) << KvGetLastError();
        ASSERT_EQ(KvRedraw(), 0);
        frames[i] = paintAndRead();
        expectQuadrantsInTheirCorners(frames[i], files[i]->c_str());
        expectGreyIslandAbove(frames[i]);
        EXPECT_EQ(textureCount(), 1) << "the texture list holds the new picture only";
    }
    EXPECT_EQ(frames[0].rgba, frames[1].rgba);
}

TEST_F(PictureTest, NothingChangesOnScreenUntilTheRedraw) {
    const Frame before = paintAndRead();
    ASSERT_EQ(KvLoadPicture(png_.c_str()), 0);
    EXPECT_EQ(paintAndRead().rgba, before.rgba);
    ASSERT_EQ(KvRedraw(), 0);
    EXPECT_GT(findPicture(paintAndRead()).pixels, 1000);
}

TEST_F(PictureTest, HidingRemovesThePictureAndShowingBringsItBack) {
    ASSERT_EQ(KvLoadPicture(png_.c_str()), 0);
    ASSERT_EQ(KvRedraw(), 0);
    const Frame shown = paintAndRead();
    ASSERT_GT(findPicture(shown).pixels, 1000);
    ASSERT_EQ(KvBaseImageSetShow(0), 0);
    EXPECT_EQ(findPicture(paintAndRead()).pixels, 0) << "hidden at once";
    ASSERT_EQ(KvRedraw(), 0);
    EXPECT_EQ(findPicture(paintAndRead()).pixels, 0) << "and after a redraw";
    ASSERT_EQ(KvBaseImageSetShow(1), 0);
    EXPECT_EQ(paintAndRead().rgba, shown.rgba);
}

TEST_F(PictureTest, TheOffsetMovesThePlaneAtTheNextRedraw) {
    ASSERT_EQ(KvRotate(-60, 0, 0), 0);  // tilted: a lower plane sits lower on screen
    ASSERT_EQ(KvLoadPicture(png_.c_str()), 0);
    ASSERT_EQ(KvRedraw(), 0);
    const PictureOnScreen near = findPicture(paintAndRead());
    ASSERT_GT(near.pixels, 200);
    ASSERT_EQ(KvBaseImageSetOffset(0.4), 0);
    EXPECT_EQ(findPicture(paintAndRead()).meanY, near.meanY) << "the offset waits for the redraw";
    ASSERT_EQ(KvRedraw(), 0);
    const PictureOnScreen far = findPicture(paintAndRead());
    ASSERT_GT(far.pixels, 200);
    EXPECT_GT(far.meanY, near.meanY + 5);
}

TEST_F(PictureTest, WithoutAPictureThePlaneIsAWhiteOutline) {
    ASSERT_EQ(KvSetBackgroundColor(0, 0, 0), 0);
    ASSERT_EQ(KvRotate(-40, 0, 0), 0);
    ASSERT_EQ(KvSetAntialiasing(0), 0);  // one-pixel lines in their full colour
    ASSERT_EQ(KvRedraw(), 0);
    const Frame f = paintAndRead();
    auto white = [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; };
    EXPECT_GT(f.count(white), 50) << "the outline of the base rectangle";
    ASSERT_EQ(KvBaseImageSetShow(0), 0);
    EXPECT_EQ(paintAndRead().count(white), 0);
}

}  // namespace
