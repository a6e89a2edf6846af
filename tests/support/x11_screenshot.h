// x11_screenshot.h - a window's pixels as the X server has them, read through a second
// connection: what a user sees, not what the library read back from GL.
#pragma once

#include "support/view_fixture.h"

// After our headers: Xlib defines None, Bool and Status as macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kvtest {

// The top-left width x height pixels of window xid; an empty frame when the server refuses.
inline Frame screenshot(Display* peer, unsigned long xid, int width, int height) {
    Frame f;
    XSync(peer, False);
    XImage* image = XGetImage(peer, xid, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!image) return f;
    f.width = width;
    f.height = height;
    f.rgba.resize(size_t(width) * height * 4);
    Visual* visual = DefaultVisual(peer, DefaultScreen(peer));
    auto channel = [](unsigned long pixel, unsigned long mask) {
        int shift = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        return mask ? int(((pixel >> shift) & mask) * 255 / mask) : 0;
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            uint8_t* out = &f.rgba[(size_t(y) * width + x) * 4];
            out[0] = uint8_t(channel(p, visual->red_mask));
            out[1] = uint8_t(channel(p, visual->green_mask));
            out[2] = uint8_t(channel(p, visual->blue_mask));
            out[3] = 255;
        }
    XDestroyImage(image);
    return f;
}

}  // namespace kvtest
