// headless_window.cpp - the headless backend: virtual windows for machines without a display.
//
// Implements: windows as bookkeeping only (the requested rectangle is the client area,
// 640x480 by default), visibility and iconic state as flags, cursors as fixed tokens.
// Limits: no input except what is posted to a window; nothing is ever shown. The GL frame
// goes to an EGL pbuffer (egl_context.cpp), from which the last frame stays readable.
// Depends on: nothing beyond the shared window code.
#include "platform/platform_internal.h"

namespace kv::platform {

namespace {

bool createWindowHeadless(WindowRecord& /*window*/, const char* /*title*/, bool /*placeByWindowManager*/) {
    return true;
}

void destroyWindowHeadless(WindowRecord& /*window*/) {}

void showWindowHeadless(WindowRecord& /*window*/, bool /*visible*/) {}

void moveWindowHeadless(WindowRecord& /*window*/, Rect /*rect*/) {}

void iconifyWindowHeadless(WindowRecord& window) {
    std::lock_guard lock(registryMutex());
    window.headless.iconic = true;
}

void raiseWindowHeadless(WindowRecord& /*window*/) {}

CursorHandle standardCursorHeadless(StandardCursor shape) {
    switch (shape) {
    case StandardCursor::Arrow:
        return 1;
    case StandardCursor::Hand:
        return 2;
    case StandardCursor::SizeAll:
        return 3;
    }
    return 1;
}

void setCursorHeadless(WindowRecord& /*window*/, CursorHandle /*cursor*/) {}

int eventDescriptorHeadless(const WindowRecord& /*window*/) { return -1; }

void pumpEventsHeadless(WindowRecord& /*window*/) {}

const BackendOps kHeadless{
    Backend::Headless,      createWindowHeadless,  destroyWindowHeadless,   showWindowHeadless,
    moveWindowHeadless,     iconifyWindowHeadless, raiseWindowHeadless,     standardCursorHeadless,
    setCursorHeadless,      eventDescriptorHeadless, pumpEventsHeadless,
};

}  // namespace

const BackendOps& headlessBackend() { return kHeadless; }

}  // namespace kv::platform
