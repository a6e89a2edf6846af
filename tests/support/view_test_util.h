// view_test_util.h - helpers for tests that drive views through the exports.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "kvlib/kvlib.h"
#include "platform/platform.h"

namespace kvtest {

// Polls cond every millisecond until it holds or the time is up.
inline bool waitUntil(const std::function<bool()>& cond, int milliseconds = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Records every host callback argument, process-wide.
struct CallbackLog {
    static std::atomic<int> zeros;
    static std::atomic<int> ones;
    static void KVAPI record(int32_t reason);
    static void reset() {
        zeros = 0;
        ones = 0;
    }
};

// The current view's window handle (kNoWindow without one).
kv::platform::WindowHandle currentWindow();

// Sends a message to the current view's window from the test thread and waits until the
// window thread has handled everything posted before it and the paint still pending.
void flushWindow(kv::platform::WindowHandle window);

// Reads the current view's last presented frame: pixel (x, y) from the top left, RGBA.
bool framePixel(kv::platform::WindowHandle window, int x, int y, uint8_t rgba[4]);

}  // namespace kvtest
