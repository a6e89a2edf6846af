// platform.h - the one interface between the library and the machine: locks, windows with
// per-thread message queues, GL contexts, cursors. Backends fill it in: X11 when a display
// can be opened, headless otherwise (x11_*.cpp, headless_*.cpp, egl_context.cpp).
//
// Windows behave as the library's window procedure expects: a window belongs to the thread
// that created it; posted and sent messages reach that thread's queue in arrival order; a
// message sent from the owner thread itself is handled at once (no queue); a message sent
// from another thread blocks the sender until the owner has handled it. Other threads wake
// the owner through a descriptor, so the owner never blocks inside Xlib.
#pragma once

#include <cstdint>
#include <vector>

namespace kv::platform {

// ---- messages -------------------------------------------------------------------------
constexpr uint32_t WM_CREATE = 1;
constexpr uint32_t WM_DESTROY = 2;
constexpr uint32_t WM_SIZE = 5;
constexpr uint32_t WM_PAINT = 15;
constexpr uint32_t WM_CLOSE = 16;
constexpr uint32_t WM_QUIT = 18;
constexpr uint32_t WM_ERASEBKGND = 20;
constexpr uint32_t WM_SHOWWINDOW = 24;
constexpr uint32_t WM_SYSCOMMAND = 0x112;
constexpr uint32_t WM_MOUSEMOVE = 0x200;
constexpr uint32_t WM_LBUTTONDOWN = 0x201;
constexpr uint32_t WM_LBUTTONUP = 0x202;
constexpr uint32_t WM_MOUSEWHEEL = 0x20A;
constexpr uint32_t WM_USER = 0x400;

constexpr uintptr_t SC_MINIMIZE = 0xF020;
constexpr uintptr_t MK_LBUTTON = 1;
constexpr uintptr_t MK_SHIFT = 4;
constexpr uintptr_t MK_CONTROL = 8;
constexpr uintptr_t SIZE_RESTORED = 0;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOW = 5;

constexpr int32_t CW_USEDEFAULT = static_cast<int32_t>(0x80000000u);

// Packs two 16-bit words as the window messages carry them (x low, y high).
constexpr intptr_t makeLParam(int lo, int hi) {
    return static_cast<intptr_t>(static_cast<uint32_t>((static_cast<uint32_t>(lo) & 0xFFFFu) |
                                                       ((static_cast<uint32_t>(hi) & 0xFFFFu) << 16)));
}
constexpr uintptr_t makeWParam(int lo, int hi) {
    return static_cast<uintptr_t>(static_cast<uint32_t>(makeLParam(lo, hi)));
}
constexpr int loWord(uintptr_t v) { return static_cast<int>(v & 0xFFFFu); }
constexpr int hiWord(uintptr_t v) { return static_cast<int>((v >> 16) & 0xFFFFu); }

// ---- locks ------------------------------------------------------------------------------
// Binary semaphore: count 1, maximum 1, no owner (any thread may release).
class BinarySemaphore {
public:
    BinarySemaphore();
    ~BinarySemaphore();
    BinarySemaphore(const BinarySemaphore&) = delete;
    BinarySemaphore& operator=(const BinarySemaphore&) = delete;
    bool wait();                  // no time-out
    bool waitFor(int milliseconds);  // false on time-out
    void release();               // a release at count 1 leaves it at 1
private:
    struct Impl;
    Impl* impl_;
};

// ---- windows ------------------------------------------------------------------------------
// Window handles are ids that are never reused, so a stale handle is detectable.
using WindowHandle = uint32_t;
constexpr WindowHandle kNoWindow = 0;

using WindowProc = intptr_t (*)(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

struct Message {
    WindowHandle window = kNoWindow;
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

enum class Backend { None, X11, Headless };

// The backend chosen by the first window creation (None before it). X11 when a display
// can be opened, headless otherwise; an empty DISPLAY means headless.
Backend activeBackend();

// Registers a window class; false when the name is taken (harmless).
bool registerClass(const char* className, WindowProc proc);

// Creates a hidden top-level window owned by the calling thread. Default position (0,0 or
// the window manager's choice) and size (640x480) for CW_USEDEFAULT fields; sizes are cut
// to 0..16384. Sends WM_CREATE to the class's procedure before it returns; a -1 result
// fails the creation. kNoWindow on failure (reason in lastError()).
WindowHandle createWindow(const char* className, const char* title, int x, int y, int width, int height);

// Sends WM_DESTROY to the procedure (unless the window is already being destroyed, which
// makes a nested call return false), then frees the window; afterwards isWindow is false.
// Only the owner thread may destroy a window (false from any other).
bool destroyWindow(WindowHandle window);
bool isWindow(WindowHandle window);
// True while a window is destroyed because its connection to the display broke (the X
// server went away or killed the client): its procedure may ask during WM_DESTROY.
bool isConnectionLost(WindowHandle window);
bool isWindowVisible(WindowHandle window);

// SW_SHOW / SW_HIDE. Sends WM_SHOWWINDOW (wParam 1 or 0) when the visibility changes; the
// first show also sends WM_SIZE with the client size. Returns the previous visibility.
// Called from another thread than the owner, these and moveWindow's WM_SIZE are posted,
// never sent, so the caller may hold a lock the window thread waits for. moveWindow with
// repaint posts WM_PAINT to a visible window that moved or changed size.
bool showWindow(WindowHandle window, int command);
bool moveWindow(WindowHandle window, int x, int y, int width, int height, bool repaint);
bool getWindowRect(WindowHandle window, Rect* outer);  // screen position and outer size
bool getClientSize(WindowHandle window, int* width, int* height);
bool setForegroundWindow(WindowHandle window);

// Queue. Post returns at once; send blocks until handled (or returns 0 at once when the
// window is gone or its thread has ended).
bool postMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
intptr_t sendMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Paints are merged: a window has at most one WM_PAINT pending, and getMessage delivers it
// only when nothing else waits for the thread. updateWindow hands a pending paint to the
// procedure at once; from another thread it waits until the owner has handled everything
// queued before it and then that paint. False when the window is gone.
bool updateWindow(WindowHandle window);

// Waits for the next message for `window` (or any window of the thread when kNoWindow),
// handling sent messages on the way. 1: a message; 0: WM_QUIT; -1: the window is gone
// (or belongs to another thread).
int getMessage(Message* out, WindowHandle window);
intptr_t dispatchMessage(const Message& message);
void postQuitMessage(int exitCode);

// Default handling: WM_CLOSE destroys the window; WM_SYSCOMMAND SC_MINIMIZE iconifies it;
// everything else returns 0.
intptr_t defWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// ---- cursors and capture --------------------------------------------------------------------
using CursorHandle = uint32_t;
enum class StandardCursor { Arrow, Hand, SizeAll };
// The cursor of a standard shape (an X cursor-font cursor on X11; a fixed token headless).
// Chooses the backend if no window has done so yet.
CursorHandle standardCursor(StandardCursor shape);
void setCursor(WindowHandle window, CursorHandle cursor);
CursorHandle currentCursor(WindowHandle window);
void setCapture(WindowHandle window);
void releaseCapture();

// ---- GL ---------------------------------------------------------------------------------------
// The window's drawing target, kept for the window's life (the window's own device context).
struct DeviceContext;
struct GLContext;

// Step "get DC": the EGL display of the window. Null on failure (window status -2).
DeviceContext* getDC(WindowHandle window);
// Step "pixel format": RGBA8, depth 24 (the closest config EGL offers); creates the window
// surface on X11 or a pbuffer of the client size headless. False on failure (status -3).
bool setPixelFormat(DeviceContext* dc);
// Step "create context": an OpenGL compatibility context, made current. Null on failure
// (status -4).
GLContext* createContext(DeviceContext* dc);
// Makes the context current on this thread with the window's surface (a headless pbuffer
// follows the client size). Results are for tests; callers may ignore them.
bool makeCurrent(DeviceContext* dc, GLContext* context);
void releaseCurrent();
bool swapBuffers(DeviceContext* dc);
void deleteContext(GLContext* context);

// The fallback for a window whose own surface cannot get GL (X servers without GL for
// windows: remote displays, plain VNC servers): the window's DC moves to the off-screen GL of
// the headless backend, a small pbuffer on Mesa's surfaceless platform. Whatever the window's
// DC made before is freed, so the caller replaces its DC pointer and contexts with the new
// ones. Frames then reach the window only through presentPixels; swapBuffers refuses. Null
// with a reason when the off-screen GL cannot be had either.
DeviceContext* getOffscreenDC(WindowHandle window);
// True for a DC made by getOffscreenDC.
bool isOffscreenDC(const DeviceContext* dc);

// Shows a picture in the window's client area from its top-left corner: rows top-down,
// 4 bytes a pixel in the order blue, green, red, unused (a 32-bit 0x00RRGGBB on a
// little-endian machine), `stride` bytes from one row to the next. X11 windows get it with
// XPutImage (on the owner thread only); headless windows keep it as their last frame, and
// X11 windows do too while frame capture is on. False when the window is gone, the call
// comes from another thread on X11, or the picture is empty.
bool presentPixels(WindowHandle window, const uint8_t* bgra, int width, int height, int stride);

// The last frame swapped on the window, rows top-down, RGBA8; false when there is none.
// Headless windows always keep it (their pbuffer is read back by swapBuffers); X11 windows
// keep it only after setFrameCapture(window, true), which tests use.
bool readLastFrame(WindowHandle window, std::vector<uint8_t>* rgba, int* width, int* height);

// With a GL context current: width x height pixels of the current read framebuffer into out,
// 4 bytes each in the GL format given (GL_RGBA or GL_BGRA), rows bottom-up and tightly packed.
// The pack state it changes (the pixel-store block and the pack buffer binding) is restored.
void readFramebufferPixels(int width, int height, unsigned format, uint8_t* out);
void setFrameCapture(WindowHandle window, bool enabled);

// ---- X11 test hooks -------------------------------------------------------------------------
// The native X window id (0 headless), for tests that play the window manager.
unsigned long nativeWindowId(WindowHandle window);

// Simulates an X server that offers no GL for windows: while set, windows made afterwards
// cannot get a GL surface of their own (setPixelFormat fails on X11), as on a remote display.
void refuseWindowGLForTests(bool refuse);

}  // namespace kv::platform
