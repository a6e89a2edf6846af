// Pictures shown in headless windows: the rows a caller hands over become the window's last
// frame in its RGBA order, padding at row ends is skipped, and bad arguments are refused
// without touching the frame that was there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/error.h"
#include "platform/platform.h"
#include "platform/window_recorder.h"

namespace {

using namespace kvtest;

// Rows of blue, green, red, unused bytes; pixel (x, y) is blue x, green y, red 200.
std::vector<uint8_t> picture(int width, int height, int stride) {
    // The buffer is stride times height bytes, and every byte the loop skips keeps 0xEE, so with
    // stride 32 and width 5 bytes 20 to 31 of each row hold 0xEE.
    std::vector<uint8_t> rows(size_t(stride) * height, 0xEE);  // the padding shows as 0xEE
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rows[size_t(y) * stride + size_t(x) * 4];
            // The byte wraps past 255: in OneRow, x = 256 is stored as 0, and the check compares
            // against uint8_t(x) in the same way.
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = 200;
            p[3] = 7;  // not alpha: frames are opaque
        }
    return rows;
}

struct ShapeCase {
    const char* name;
    int width, height, stride;
};

class PresentShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(PresentShape, TheFrameHoldsThePictureInRgbaRows) {
    const ShapeCase& c = GetParam();
    const WindowHandle w = createRecordedWindow();
    ASSERT_NE(w, kNoWindow) << kv::lastError();
    const std::vector<uint8_t> rows = picture(c.width, c.height, c.stride);
    ASSERT_TRUE(presentPixels(w, rows.data(), c.width, c.height, c.stride)) << kv::lastError();
    std::vector<uint8_t> frame;
    int width = 0, height = 0;
    ASSERT_TRUE(readLastFrame(w, &frame, &width, &height));
    ASSERT_EQ(width, c.width);
    ASSERT_EQ(height, c.height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The frame is packed with width times 4 bytes a row, whatever stride the source used.
            const uint8_t* p = &frame[(size_t(y) * width + x) * 4];
            // Red and blue change places: 200 comes first and x comes third, and the fourth byte
            // is 255 instead of the source's 7.
            ASSERT_EQ(p[0], 200) << x << "," << y;
            ASSERT_EQ(p[1], uint8_t(y)) << x << "," << y;
            ASSERT_EQ(p[2], uint8_t(x)) << x << "," << y;
            ASSERT_EQ(p[3], 255) << x << "," << y;
        }
    destroyWindow(w);
}

INSTANTIATE_TEST_SUITE_P(Shapes, PresentShape,
                         ::testing::Values(ShapeCase{"OnePixel", 1, 1, 4}, ShapeCase{"TightRows", 5, 3, 20},
                                           ShapeCase{"PaddedRows", 5, 3, 32}, ShapeCase{"OneRow", 300, 1, 1200},
                                           ShapeCase{"OneColumn", 1, 260, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase {
    const char* name;
    bool noPixels;
    int width, height, stride;
    bool staleWindow;
};

class PresentRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(PresentRefusal, BadArgumentsLeaveTheLastFrame) {
    const RefusalCase& c = GetParam();
    const WindowHandle w = createRecordedWindow();
    ASSERT_NE(w, kNoWindow);
    const std::vector<uint8_t> good = picture(2, 2, 8);
    // A good 2 by 2 frame is shown first, so each refused call can be checked against it.
    ASSERT_TRUE(presentPixels(w, good.data(), 2, 2, 8));
    const std::vector<uint8_t> rows(4096, 0);
    WindowHandle target = w;
    if (c.staleWindow) {
        target = createRecordedWindow();
        destroyWindow(target);
    }
    // Clearing the error first means the non-empty message afterwards must come from the refused
    // call.
    kv::clearLastError();
    EXPECT_FALSE(presentPixels(target, c.noPixels ? nullptr : rows.data(), c.width, c.height, c.stride));
    EXPECT_NE(std::string(kv::lastError()), "");
    std::vector<uint8_t> frame;
    int width = 0, height = 0;
    // The frame is read from w, not from target, which in the stale case is a different window;
    // 200 is the good picture's red, where the refused zero rows would give 0.
    ASSERT_TRUE(readLastFrame(w, &frame, &width, &height));
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(frame[0], 200);
    destroyWindow(w);
}

// Width 4 needs 16 bytes a row, more than a stride of 12. A width of 0x40000000 at 4 bytes a pixel
// is 2^32 bytes, which does not fit in 32 bits and exceeds the stride.
INSTANTIATE_TEST_SUITE_P(Refusals, PresentRefusal,
                         ::testing::Values(RefusalCase{"NoPixels", true, 2, 2, 8, false},
                                           RefusalCase{"ZeroWidth", false, 0, 2, 8, false},
                                           RefusalCase{"NegativeHeight", false, 2, -1, 8, false},
                                           RefusalCase{"RowsShorterThanTheWidth", false, 4, 2, 12, false},
                                           RefusalCase{"OverflowingStride", false, 0x40000000, 1, 0x7FFFFFFF, false},
                                           RefusalCase{"AWindowThatIsGone", false, 2, 2, 8, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
