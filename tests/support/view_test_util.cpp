// view_test_util.cpp - helpers for tests that drive views through the exports.
#include "support/view_test_util.h"

#include "api/kvlib_app.h"

namespace kvtest {

std::atomic<int> CallbackLog::zeros{0};
std::atomic<int> CallbackLog::ones{0};

void KVAPI CallbackLog::record(int32_t reason) {
    if (reason == 0) ++zeros;
    if (reason == 1) ++ones;
}

kv::platform::WindowHandle currentWindow() {
    kv::OpenGL3DOdivaView* view = kv::theApp().useCurrent();
    if (!view) return kv::platform::kNoWindow;
    const auto w = view->window();
    view->dropUser();
    return w;
}

void flushWindow(kv::platform::WindowHandle window) {
    // Returns once everything queued before it ran, the pending paint included.
    kv::platform::updateWindow(window);
}

bool framePixel(kv::platform::WindowHandle window, int x, int y, uint8_t rgba[4]) {
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    if (!kv::platform::readLastFrame(window, &pixels, &w, &h)) return false;
    if (x < 0 || y < 0 || x >= w || y >= h) return false;
    const size_t at = (static_cast<size_t>(y) * w + x) * 4;
    for (int k = 0; k < 4; ++k) rgba[k] = pixels[at + k];
    return true;
}

}  // namespace kvtest
