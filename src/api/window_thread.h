// window_thread.h - the view's window thread: start handshake, window procedure, destroy.
#pragma once

#include "scene/field_view.h"

namespace kv {

// Messages the host side posts to the window thread.
constexpr uint32_t KV_MSG_REBUILD = platform::WM_USER + 5;    // 1029
constexpr uint32_t KV_MSG_MOVE = platform::WM_USER + 6;       // 1030
constexpr uint32_t KV_MSG_SAVE_IMAGE = platform::WM_USER + 7; // 1031
// wParam of a 1031 posted by KvImageSaveNow: the save of the view's oldest waited ticket.
constexpr uintptr_t KV_SAVE_WAITED = 1;
// KvSetFullWindow: the window thread applies the view's wanted mode.
constexpr uint32_t KV_MSG_WINDOW_MODE = platform::WM_USER + 16;

// The start handshake of KvShowWindow for a view without a window: starts the window
// thread and waits until it reports the window status. -1 when the handshake fails.
int startWindowThread(OpenGL3DOdivaView* view);

// The window procedure of the class "KvLib".
intptr_t kvWindowProc(platform::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

}  // namespace kv
