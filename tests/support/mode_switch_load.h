// mode_switch_load.h - host threads redraw, rotate and resize a shown view while another
// flips it between on-screen and memory-DC mode and its window thread paints; run by the
// headless and the X11 test programs alike.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "support/view_fixture.h"

namespace kvtest {

// `rounds` views one after the other, started in alternating modes. After the load each is
// asked for its round's mode, must be in it with the off-screen target existing exactly in
// memory-DC mode, and is closed in it. Counts bound the run; the sanitizer builds find
// leaks, races and lock-order faults.
inline void switchModesUnderLoad(int rounds) {
    using namespace kv::platform;
    auto hill = [](double x, double y) { return 30 * std::sin(x / 5.0) * std::cos(y / 7.0) + 0.5 * x; };
    for (int round = 0; round < rounds; ++round) {
        ASSERT_GE(KvCreateObject(), 0);
        ASSERT_EQ(KvMoveWindow(0, 0, 96, 72), 0);
        if (round % 2) {
            ASSERT_EQ(KvSetFullWindow(0), 0);
        }
        ASSERT_EQ(KvShowWindow(), 0);
        const WindowHandle window = currentWindow();
        ASSERT_EQ(setGridFrom(12, 10, hill), 0);
        std::vector<std::thread> hosts;
        hosts.emplace_back([] {
            for (int k = 0; k < 30; ++k) KvSetFullWindow(k % 2);
        });
        hosts.emplace_back([] {
            for (int k = 0; k < 15; ++k) {
                KvRedraw();
                KvColorBarRedraw();
                KvTitleRedraw();
            }
        });
        hosts.emplace_back([window] {
            for (int k = 0; k < 30; ++k) {
                KvRotate(k * 7.0, 0, k * 3.0);
                KvMoveWindow(0, 0, 60 + k, 50 + k % 7);
                postMessage(window, WM_PAINT, 0, 0);
            }
        });
        for (auto& h : hosts) h.join();
        const int wanted = round % 2;
        ASSERT_EQ(KvSetFullWindow(wanted), 0);
        flushWindow(window);
        int full = -1;
        EXPECT_EQ(KvGetFullWindow(&full), 0);
        EXPECT_EQ(full, wanted);
        kv::withCurrentView([&](kv::OpenGL3DOdivaView& v) {
            EXPECT_EQ(v.memoryTarget().exists(), wanted == 0);
            return 0;
        });
        ASSERT_EQ(KvClose(), 0);
        EXPECT_FALSE(isWindow(window));
    }
}

}  // namespace kvtest
