// x11_window.cpp - the X11 backend (not connected yet: every process runs headless).
#include "common/error.h"
#include "platform/platform_internal.h"

namespace kv::platform {

const BackendOps* connectX11() { return nullptr; }

_XDisplay* openGLDisplayX11(WindowRecord& /*window*/) {
    setLastError("X11: cannot open display: the X11 backend is not built");
    return nullptr;
}

void closeGLDisplayX11(WindowRecord& /*window*/) {}

}  // namespace kv::platform
