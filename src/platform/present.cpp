// present.cpp - pictures made off-screen, shown in windows.
//
// Implements presentPixels: the picture goes to the X11 backend's XPutImage, and into the
// window's last-frame store where that store is kept (always headless, under capture on
// X11), converted to the store's top-down RGBA rows.
// Limits: the picture is drawn from the client area's top-left corner and clipped by it;
// nothing scales it.
#include <cstdint>

#include "common/error.h"
#include "platform/platform_internal.h"

namespace kv::platform {

namespace {

void storePresented(FrameStore& frame, const uint8_t* bgra, int width, int height, int stride) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    uint8_t* out = rgba.data();
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = bgra + static_cast<size_t>(y) * static_cast<size_t>(stride);
        for (int x = 0; x < width; ++x, in += 4, out += 4) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = 255;
        }
    }
    std::lock_guard lock(frame.mutex);
    frame.rgba.swap(rgba);
    frame.width = width;
    frame.height = height;
}

}  // namespace

bool presentPixels(WindowHandle window, const uint8_t* bgra, int width, int height, int stride) {
    // No window is larger than 16384 pixels a side, so no picture need be either.
    constexpr int kMaxSide = 16384;
    if (!bgra || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide ||
        stride < static_cast<int64_t>(width) * 4) {
        setLastError("Platform: cannot present a picture of %d x %d pixels", width, height);
        return false;
    }
    auto record = findWindow(window);
    if (!record || !record->alive) {
        setLastError("Platform: cannot present a picture: no window %u", window);
        return false;
    }
    const bool x11 = activeBackend() == Backend::X11;
    if (x11 && !isOwnerThread(*record)) {
        setLastError("Platform: cannot present a picture: window %u belongs to another thread", window);
        return false;
    }
    bool keep = !x11;
    if (x11) {
        std::lock_guard lock(record->frame.mutex);
        keep = record->frame.capture;
    }
    if (keep) storePresented(record->frame, bgra, width, height, stride);
    return !x11 || presentPixelsX11(*record, bgra, width, height, stride);
}

}  // namespace kv::platform
