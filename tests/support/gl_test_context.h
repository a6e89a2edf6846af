// gl_test_context.h - a headless GL context for tests that exercise GL code without a view.
// Mesa's surfaceless EGL platform with a pbuffer of the requested size; compatibility
// profile, so the fixed-function calls work. Tests skip themselves when it is unavailable.
#pragma once

#include <cstdint>
#include <vector>

namespace kvtest {

class GLTestContext {
public:
    GLTestContext(int width = 64, int height = 64);
    ~GLTestContext();
    GLTestContext(const GLTestContext&) = delete;
    GLTestContext& operator=(const GLTestContext&) = delete;

    bool ok() const { return ok_; }
    const char* error() const { return error_; }
    int width() const { return width_; }
    int height() const { return height_; }
    bool makeCurrent();
    void release();
    // The colour buffer, rows top-down, RGBA8.
    std::vector<uint8_t> readPixels() const;

private:
    bool ok_ = false;
    const char* error_ = "";
    int width_, height_;
    void* display_ = nullptr;
    void* surface_ = nullptr;
    void* context_ = nullptr;
};

}  // namespace kvtest

// Use at the top of a GL test: skips it (with the reason) when no context can be made.
#define KV_REQUIRE_GL(ctx)                                              \
    do {                                                                \
        if (!(ctx).ok()) GTEST_SKIP() << "no headless GL: " << (ctx).error(); \
    } while (0)
