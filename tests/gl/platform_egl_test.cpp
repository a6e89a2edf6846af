// Window GL on the headless backend: the pixel format and context steps, the last frame at
// the client size and top-down, a pbuffer that follows a resize, a context that moves
// between threads, and stale or missing handles refused.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "common/error.h"
#include "platform/window_recorder.h"
#include "support/gl_test_context.h"

namespace {

using namespace kvtest;

// Channels are ints in 0..255, so differences with the read bytes cannot wrap.
struct Rgb {
    int r, g, b;
};

// Clear colours are exact on 8-bit channels up to the driver's rounding of x/255.
constexpr int kTolerance = 1;

::testing::AssertionResult frameIs(WindowHandle w, int width, int height, Rgb top, Rgb bottom) {
    // Checks size, byte count, then each pixel: rows with y < fh / 2 must match top, the rest
    // bottom, each channel within kTolerance, alpha ignored; for 48 rows, rows 0..23 are top.
    std::vector<uint8_t> px;
    int fw = 0, fh = 0;
    if (!readLastFrame(w, &px, &fw, &fh)) return ::testing::AssertionFailure() << "no frame";
    if (fw != width || fh != height)
        return ::testing::AssertionFailure() << "frame " << fw << "x" << fh << ", expected " << width << "x" << height;
    if (px.size() != static_cast<size_t>(fw) * fh * 4) return ::testing::AssertionFailure() << "wrong byte count";
    for (int y = 0; y < fh; ++y) {
        const Rgb want = y < fh / 2 ? top : bottom;
        for (int x = 0; x < fw; ++x) {
            const uint8_t* p = &px[(static_cast<size_t>(y) * fw + x) * 4];
            if (std::abs(p[0] - want.r) > kTolerance || std::abs(p[1] - want.g) > kTolerance ||
                std::abs(p[2] - want.b) > kTolerance)
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << int(p[0]) << ","
                                                     << int(p[1]) << "," << int(p[2]);
        }
    }
    return ::testing::AssertionSuccess();
}

void clearTo(Rgb c) {
    // The scissor is turned off first so that a scissor left on cannot limit the clear to part of
    // the frame.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

class PlatformEgl : public ::testing::Test {
protected:
    void SetUp() override {
        {
            // The probe lives only in this block, so its context is gone before the window's own
            // DC and context are made.
            GLTestContext probe;  // skips where the machine has no headless GL at all
            KV_REQUIRE_GL(probe);
        }
        // The message log is cleared so each test starts from an empty log.
        MessageLog::instance().clear();
        window_ = createRecordedWindow(0, 0, 64, 48);
        ASSERT_NE(window_, kNoWindow) << kv::lastError();
        dc_ = getDC(window_);
        ASSERT_NE(dc_, nullptr) << kv::lastError();
        // The format is set here for every fixture test; ContextCreationNeedsThePixelFormat covers
        // the case without it.
        ASSERT_TRUE(setPixelFormat(dc_)) << kv::lastError();
    }
    void TearDown() override {
        // The context is released before it is deleted; deleteContext is also reached with a null
        // context when a test made none.
        releaseCurrent();
        deleteContext(context_);
        // A test may already have destroyed the window, hence the isWindow check.
        if (isWindow(window_)) destroyWindow(window_);
    }

    WindowHandle window_ = kNoWindow;
    DeviceContext* dc_ = nullptr;
    GLContext* context_ = nullptr;
};

TEST_F(PlatformEgl, TheCreatedContextIsCurrentAndItsFrameIsKept) {
    std::vector<uint8_t> px;
    int w, h;
    EXPECT_FALSE(readLastFrame(window_, &px, &w, &h)) << "no frame before the first swap";
    EXPECT_EQ(getDC(window_), dc_) << "the window keeps one DC";
    EXPECT_TRUE(setPixelFormat(dc_)) << "setting the format again is harmless";
    // No makeCurrent follows: the created context is current at once, which the clear and swap
    // below rely on.
    context_ = createContext(dc_);
    ASSERT_NE(context_, nullptr) << kv::lastError();
    const Rgb colour{51, 102, 153};
    clearTo(colour);
    ASSERT_TRUE(swapBuffers(dc_)) << kv::lastError();
    // The context is released before the frame is read, so reading the frame does not need a
    // current context.
    releaseCurrent();
    EXPECT_TRUE(frameIs(window_, 64, 48, colour, colour));
}

TEST_F(PlatformEgl, FrameRowsRunTopDown) {
    context_ = createContext(dc_);
    ASSERT_NE(context_, nullptr) << kv::lastError();
    const Rgb top{255, 0, 0}, bottom{0, 0, 255};
    clearTo(bottom);
    glEnable(GL_SCISSOR_TEST);
    // Rows 24..47 counted from the bottom are the upper half in GL; frameIs expects red in the
    // frame's first 24 rows, which shows the frame is stored top-down.
    glScissor(0, 24, 64, 24);  // GL counts rows from the bottom
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    ASSERT_TRUE(swapBuffers(dc_));
    EXPECT_TRUE(frameIs(window_, 64, 48, top, bottom));
}

TEST_F(PlatformEgl, ThePbufferFollowsAResize) {
    context_ = createContext(dc_);
    ASSERT_NE(context_, nullptr);
    clearTo({0, 255, 0});
    ASSERT_TRUE(swapBuffers(dc_));
    releaseCurrent();

    // The resize happens while no context is current; after makeCurrent the swap must give a 32 x
    // 20 frame, not the old 64 x 48.
    ASSERT_TRUE(moveWindow(window_, 0, 0, 32, 20, true));
    ASSERT_TRUE(makeCurrent(dc_, context_)) << kv::lastError();
    clearTo({255, 255, 0});
    ASSERT_TRUE(swapBuffers(dc_));
    releaseCurrent();
    EXPECT_TRUE(frameIs(window_, 32, 20, {255, 255, 0}, {255, 255, 0}));
}

TEST_F(PlatformEgl, TheContextMovesToAnotherThreadOnceReleased) {
    context_ = createContext(dc_);
    ASSERT_NE(context_, nullptr);
    // Releasing on this thread first is what lets the other thread make the context current.
    releaseCurrent();
    bool current = false, swapped = false;
    std::thread other([&] {
        // The results are written to captured locals and read only after join.
        current = makeCurrent(dc_, context_);
        clearTo({0, 0, 255});
        swapped = swapBuffers(dc_);
        releaseCurrent();
    });
    other.join();
    EXPECT_TRUE(current);
    EXPECT_TRUE(swapped);
    EXPECT_TRUE(frameIs(window_, 64, 48, {0, 0, 255}, {0, 0, 255}));
    // After the other thread released it, the context can be made current here again.
    EXPECT_TRUE(makeCurrent(dc_, context_)) << "and back on the first thread";
}

TEST_F(PlatformEgl, EachWindowKeepsItsOwnFrame) {
    context_ = createContext(dc_);
    ASSERT_NE(context_, nullptr);
    const WindowHandle second = createRecordedWindow(0, 0, 16, 16);
    DeviceContext* dc2 = getDC(second);
    ASSERT_NE(dc2, nullptr);
    ASSERT_TRUE(setPixelFormat(dc2));
    // The new context becomes current on creation, so the clear and swap go to the second window
    // before makeCurrent switches back to dc_.
    GLContext* context2 = createContext(dc2);
    ASSERT_NE(context2, nullptr);
    clearTo({255, 0, 255});
    ASSERT_TRUE(swapBuffers(dc2));
    ASSERT_TRUE(makeCurrent(dc_, context_));
    clearTo({0, 255, 255});
    ASSERT_TRUE(swapBuffers(dc_));
    // Each window's last frame keeps its own size and colour after the other window swapped.
    EXPECT_TRUE(frameIs(second, 16, 16, {255, 0, 255}, {255, 0, 255}));
    EXPECT_TRUE(frameIs(window_, 64, 48, {0, 255, 255}, {0, 255, 255}));
    releaseCurrent();
    deleteContext(context2);
    destroyWindow(second);
}

TEST_F(PlatformEgl, SwapNeedsTheWindowsContextCurrent) {
    context_ = createContext(dc_);
    ASSERT_NE(context_, nullptr);
    releaseCurrent();
    // With no context current, a swap on the DC fails and the error text contains "not current".
    EXPECT_FALSE(swapBuffers(dc_));
    EXPECT_NE(std::string(kv::lastError()).find("not current"), std::string::npos) << kv::lastError();
}

TEST_F(PlatformEgl, MissingAndStaleHandlesAreRefused) {
    // 0xFFFFFFF0u is a handle no window in the test was given.
    EXPECT_EQ(getDC(0xFFFFFFF0u), nullptr);
    EXPECT_FALSE(setPixelFormat(nullptr));
    EXPECT_EQ(createContext(nullptr), nullptr);
    EXPECT_FALSE(swapBuffers(nullptr));
    deleteContext(nullptr);

    context_ = createContext(dc_);
    ASSERT_NE(context_, nullptr);
    EXPECT_FALSE(makeCurrent(dc_, nullptr));
    EXPECT_FALSE(makeCurrent(nullptr, context_));

    // The window goes while its context still exists: the DC becomes unusable, and the
    // context is left a shell that deleteContext still frees (TearDown does).
    ASSERT_TRUE(destroyWindow(window_));
    // After destroyWindow the DC refuses every step, and the window's last frame is gone too.
    EXPECT_FALSE(makeCurrent(dc_, context_));
    EXPECT_FALSE(swapBuffers(dc_));
    EXPECT_FALSE(setPixelFormat(dc_));
    std::vector<uint8_t> px;
    int w, h;
    EXPECT_FALSE(readLastFrame(window_, &px, &w, &h));
    // A null pixel vector is refused as well.
    EXPECT_FALSE(readLastFrame(window_, nullptr, &w, &h));
}

TEST(PlatformEglSteps, ContextCreationNeedsThePixelFormat) {
    GLTestContext probe;
    KV_REQUIRE_GL(probe);
    // The probe's context is released before the window's steps begin.
    probe.release();
    const WindowHandle w = createRecordedWindow(0, 0, 8, 8);
    DeviceContext* dc = getDC(w);
    ASSERT_NE(dc, nullptr) << kv::lastError();
    // setPixelFormat was never called on this DC, so context creation fails and the error text
    // contains "pixel format".
    EXPECT_EQ(createContext(dc), nullptr);
    EXPECT_NE(std::string(kv::lastError()).find("pixel format"), std::string::npos) << kv::lastError();
    destroyWindow(w);
}

}  // namespace
