// view_fixture.h - a shown view on whatever backend the test program runs with, plus frame
// reading and small grids built in memory.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "api/kvlib_app.h"
#include "kvlib/kvlib.h"
#include "support/view_test_util.h"

namespace kvtest {

struct Frame {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // rows top-down
    std::array<int, 3> at(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * width + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
    // Pixels for which the predicate holds.
    int count(const std::function<bool(int r, int g, int b)>& pred) const {
        int n = 0;
        for (size_t i = 0; i + 3 < rgba.size(); i += 4) n += pred(rgba[i], rgba[i + 1], rgba[i + 2]) ? 1 : 0;
        return n;
    }
};

// Paints the window once more and reads the frame it shows.
inline Frame paintAndRead(kv::platform::WindowHandle window) {
    kv::platform::postMessage(window, kv::platform::WM_PAINT, 0, 0);
    flushWindow(window);
    Frame f;
    kv::platform::readLastFrame(window, &f.rgba, &f.width, &f.height);
    return f;
}

class ShownView : public ::testing::Test {
protected:
    static constexpr int kWidth = 200, kHeight = 160;
    void SetUp() override {
        ASSERT_GE(KvCreateObject(), 0);
        ASSERT_EQ(KvMoveWindow(0, 0, kWidth, kHeight), 0);
        ASSERT_EQ(KvShowWindow(), 0);
        window_ = currentWindow();
        ASSERT_NE(window_, kv::platform::kNoWindow);
        kv::platform::setFrameCapture(window_, true);
    }
    void TearDown() override { KvClose(); }

    // Paints once more and reads the frame the window shows.
    Frame paintAndRead() { return kvtest::paintAndRead(window_); }

    // Runs op on the current view under its state lock.
    template <class Op>
    void onView(Op&& op) {
        kv::withCurrentView([&](kv::OpenGL3DOdivaView& v) {
            op(v);
            return 0;
        });
    }

    kv::platform::WindowHandle window_ = kv::platform::kNoWindow;
};

// A grid of nx x ny nodes over [0, nx-1] x [0, ny-1] with z = f(x, y).
inline int setGridFrom(int nx, int ny, const std::function<double(double, double)>& f) {
    std::vector<double> x(nx), y(ny), z(static_cast<size_t>(nx) * ny);
    for (int i = 0; i < nx; ++i) x[i] = i;
    for (int j = 0; j < ny; ++j) y[j] = j;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) z[static_cast<size_t>(j) * nx + i] = f(i, j);
    return KvSetGrid(nx, ny, x.data(), y.data(), z.data(), nullptr);
}

}  // namespace kvtest
