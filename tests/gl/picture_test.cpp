// The base picture on the headless backend: the rendered cases shared with the X11 tests,
// refused files, a new grid's extent, offsets that are not numbers, and a picture handed over
// before the window opens.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "support/view_fixture.h"

namespace {
using PictureView = kvtest::ShownView;
}  // namespace

#include "support/picture_cases.h"

namespace {

// Each case first loads and shows the good PNG, so the refusal is checked against a picture that
// was really on screen; a refused load must then leave no picture, the show flag off, nothing
// drawn and no texture left.
TEST_F(PictureTest, RefusedFilesLeaveNoPicture) {
    const std::string text = dir_.write("notes.bmp", "just some text, no picture here\n");
    std::string whole;
    {
        // The valid BMP is read whole so that its first half can be written out as a cut-off copy.
        std::ifstream in(bmp_, std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The cut copy holds only the first half of a valid BMP's bytes.
    const std::string truncatedBmp = dir_.write("cut.bmp", whole.substr(0, whole.size() / 2));
    const std::string emptyFile = dir_.write("empty.png", "");
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"missing file", dir_.path() + "/absent.bmp"}, {"text file", text},   {"truncated BMP", truncatedBmp},
        {"empty file", emptyFile},                     {"folder", dir_.path()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(KvBaseImageSetShow(1), 0);
        ASSERT_EQ(KvLoadPicture(png_.c_str()), 0);
        ASSERT_EQ(KvRedraw(), 0);
        // More than 1000 picture pixels before the bad load shows that the later zero comes from
        // the refusal, not from a picture that was never drawn.
        ASSERT_GT(findPicture(paintAndRead()).pixels, 1000);

        EXPECT_EQ(KvLoadPicture(c.path.c_str()), -1);
        EXPECT_STRNE(KvGetLastError(), "");
        EXPECT_FALSE(hasPicture());
        int shown = -1;
        ASSERT_EQ(KvBaseImageGetShow(&shown), 0);
        EXPECT_EQ(shown, 0);
        ASSERT_EQ(KvRedraw(), 0);
        EXPECT_EQ(findPicture(paintAndRead()).pixels, 0);
        EXPECT_EQ(textureCount(), 0) << "the old picture's texture is gone";
    }
    // A null path and a 600-character path are refused as well, outside the loop, without the show
    // and texture checks.
    EXPECT_EQ(KvLoadPicture(nullptr), -1);
    EXPECT_EQ(KvLoadPicture(std::string(600, 'a').c_str()), -1) << "longer than the path buffer";
}

TEST_F(PictureTest, ANewGridStretchesThePictureOverItsExtent) {
    ASSERT_EQ(KvLoadPicture(png_.c_str()), 0);
    ASSERT_EQ(KvRedraw(), 0);
    // Twice as wide: the picture is stretched, not left over the old extent.
    std::vector<double> x(9), y(9), z(81, 5.0);
    std::vector<int> mask(81, 0);
    for (int i = 0; i < 9; ++i) {
        x[i] = 100 + 2 * i;
        y[i] = -50 + i;
    }
    // Index 40 is node 4,4 of the 9 x 9 grid, its centre, whichever way the rows run.
    mask[40] = 1;
    ASSERT_EQ(KvSetGrid(9, 9, x.data(), y.data(), z.data(), mask.data()), 0);
    ASSERT_EQ(KvSetInitPosition(), 0);
    ASSERT_EQ(KvRedraw(), 0);
    const Frame f = paintAndRead();
    const PictureOnScreen p = findPicture(f);
    ASSERT_GT(p.pixels, 500);
    EXPECT_GT(p.right - p.left, 3 * (p.bottom - p.top) / 2) << "wider than high";
    // The probes sit near the picture's north-west and south-east corners; quadrant 0 and quadrant
    // 3 there show the whole picture spread over the new extent in its own orientation.
    const auto nw = p.at(f, 0.05, 0.1), se = p.at(f, 0.95, 0.9);
    EXPECT_EQ(quadrantOf(nw, 3), 0);
    EXPECT_EQ(quadrantOf(se, 3), 3);
}

TEST_F(PictureTest, OffsetsThatAreNotNumbersAreRefused) {
    for (double bad : {std::nan(""), double(INFINITY), -double(INFINITY)}) {
        EXPECT_EQ(KvBaseImageSetOffset(bad), -1);
        double offset = 0;
        ASSERT_EQ(KvBaseImageGetOffset(&offset), 0);
        // 0.1 is the offset held before any set; each of NaN, +inf and -inf must be refused and
        // leave it there.
        EXPECT_EQ(offset, 0.1);
    }
}

}  // namespace

// The picture handed over before the window opens is on its first frame, as kvview does it.
TEST(PictureBeforeTheWindow, IsOnTheFirstFrame) {
    kvtest::TempDir dir;
    const std::string png = dir.path() + "/quadrants.png";
    ASSERT_TRUE(kvtest::writeQuadrantPicture(png));
    ASSERT_GE(KvCreateObject(), 0);
    ASSERT_EQ(KvMoveWindow(0, 0, 200, 160), 0);
    // The picture and the grid are handed over before KvShowWindow, which is the order this test
    // checks.
    ASSERT_EQ(KvLoadPicture(png.c_str()), 0);
    ASSERT_EQ(kvtest::setIslandGrid(), 0);
    ASSERT_EQ(KvShowWindow(), 0);
    const auto window = kvtest::currentWindow();
    // Frame capture is turned on before the paint is posted and the window flushed, so the frame
    // read next is the first one painted.
    kv::platform::setFrameCapture(window, true);
    kv::platform::postMessage(window, kv::platform::WM_PAINT, 0, 0);
    kvtest::flushWindow(window);
    Frame f;
    ASSERT_TRUE(kv::platform::readLastFrame(window, &f.rgba, &f.width, &f.height));
    expectQuadrantsInTheirCorners(f, "loaded before the window");
    // There is no fixture here, so the object is closed by hand.
    KvClose();
}
