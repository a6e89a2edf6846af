// x11_window.cpp - the X11 backend: top-level windows on the display that DISPLAY names.
//
// Implements: windows titled in WM_NAME and _NET_WM_NAME that take part in the
// WM_DELETE_WINDOW protocol; show, hide, move, resize, iconify and raise; cursors from
// the X cursor font; and the translation of X events into posted messages:
//   Expose (last of a series)         -> WM_PAINT
//   ConfigureNotify with a new size   -> WM_SIZE (SIZE_RESTORED, width, height)
//   button 1 press / release          -> WM_LBUTTONDOWN / WM_LBUTTONUP (key flags, x, y)
//   motion                            -> WM_MOUSEMOVE (key flags, x, y)
//   button 4 / 5 press                -> WM_MOUSEWHEEL (+120 / -120, at the root position)
//   WM_DELETE_WINDOW                  -> WM_CLOSE
//   WM_STATE turning IconicState      -> WM_SYSCOMMAND (SC_MINIMIZE)
// and pictures made off-screen shown with XPutImage (presentPixelsX11).
// Limits: no keyboard, no right or middle button, no horizontal wheel; the window
// rectangle leaves out the window manager's frame; capture is bookkeeping only (X grabs
// the pointer for the window while a button is held).
// A broken connection (the server gone, or our client killed) does not end the process, as
// Xlib's default I/O error handling would: the connection is marked lost and its window is
// destroyed on its owner thread, which sends WM_DESTROY as for any other end of a window.
// There is no reconnection: once the shared connection is lost, new windows are refused.
// Depends on: Xlib, with XInitThreads before the first call. Each window has its own event
// connection that only its owner thread uses (other threads queue tasks for the owner),
// so the owner polls that connection beside its wake-up descriptor and reads events only
// when XPending has them: it never blocks inside Xlib. EGL and the cursors use one more
// connection, kept for the life of the process. X errors on these connections are
// recorded instead of ending the process.
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/error.h"
#include "platform/platform_internal.h"

// After our own headers: Xlib defines None, Bool and Status as macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>

namespace kv::platform {

namespace {

struct X11Shared {
    ::Display* display = nullptr;  // the probe connection, kept for the cursors and EGL
    std::mutex mutex;              // guards what follows; never held across an Xlib call
    ::Cursor cursors[3] = {};
    std::vector<::Display*> connections;
    std::vector<::Display*> lost;  // connections whose I/O broke; never used for X again
    XErrorHandler previousHandler = nullptr;
    XIOErrorHandler previousIOHandler = nullptr;
    Atom wmProtocols = 0, wmDeleteWindow = 0, wmState = 0, netWmName = 0, utf8String = 0, netActiveWindow = 0;
};

X11Shared& shared() {
    static X11Shared* instance = new X11Shared;  // outlives window threads still finishing at exit
    return *instance;
}

// Whether a connection is one the backend opened; s.mutex held.
bool isOurs(const X11Shared& s, ::Display* display) {
    return std::find(s.connections.begin(), s.connections.end(), display) != s.connections.end();
}

// The last X error on one of our connections, for the thread that read it.
thread_local int t_lastXError = 0;

int handleXError(::Display* display, XErrorEvent* event) {
    X11Shared& s = shared();
    bool ours;
    {
        std::lock_guard lock(s.mutex);
        ours = isOurs(s, display);
    }
    if (ours) {
        t_lastXError = event->error_code;
        return 0;
    }
    return s.previousHandler ? s.previousHandler(display, event) : 0;
}

// Records a connection as lost, once; s.mutex held.
void markLostLocked(X11Shared& s, ::Display* display) {
    if (std::find(s.lost.begin(), s.lost.end(), display) == s.lost.end()) s.lost.push_back(display);
}

// Xlib calls this on the thread whose call found the connection broken. Ours are marked
// lost; their owner threads see the mark the next time they read events.
int handleIOError(::Display* display) {
    X11Shared& s = shared();
    {
        std::lock_guard lock(s.mutex);
        if (isOurs(s, display)) {
            markLostLocked(s, display);
            return 0;  // the owner thread destroys the window when it next reads events
        }
    }
    return s.previousIOHandler ? s.previousIOHandler(display) : 0;
}

// Replaces Xlib's exit(1) after the I/O error handler for our connections.
// NOTE: Xlib goes on after this returns, but the call that found the error unlocks the
// display's mutex a second time (harmless for the plain mutex Xlib uses, reported by the
// race detector), and every later request on that display prints a complaint. So this is
// only the net under the rare call that finds a broken connection first: the owner thread
// looks at the socket itself before it reads events (socketClosed), and no Xlib call is
// made on a lost connection after that, not even XCloseDisplay.
void keepRunningAfterIOError(::Display*, void*) {}

bool connectionLost(::Display* display) {
    X11Shared& s = shared();
    std::lock_guard lock(s.mutex);
    return std::find(s.lost.begin(), s.lost.end(), display) != s.lost.end();
}

void markLost(::Display* display) {
    X11Shared& s = shared();
    std::lock_guard lock(s.mutex);
    markLostLocked(s, display);
}

// A connection whose socket reads as ended with nothing before the end: the server closed
// it (it went away, or killed this client). Found without Xlib, whose own way of finding it
// is what the note above is about.
bool socketClosed(::Display* display) {
    char byte;
    const ssize_t n = recv(ConnectionNumber(display), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

// The window's connection exists and has not been lost: Xlib calls on it are safe.
bool usable(const WindowRecord& window) { return window.x11.display && !connectionLost(window.x11.display); }

// Makes a new connection one of ours: X errors recorded, a broken connection survived.
void adoptConnection(::Display* display) {
    XSetIOErrorExitHandler(display, keepRunningAfterIOError, nullptr);
    std::lock_guard lock(shared().mutex);
    shared().connections.push_back(display);
}

::Display* openConnection() {
    if (connectionLost(shared().display)) {
        setLastError("X11: cannot open a window: the connection to the X server was lost");
        return nullptr;
    }
    ::Display* display = XOpenDisplay(nullptr);
    if (!display) {
        setLastError("X11: cannot open display: \"%s\"", XDisplayName(nullptr));
        return nullptr;
    }
    adoptConnection(display);
    return display;
}

void closeConnection(::Display* display) {
    XCloseDisplay(display);
    X11Shared& s = shared();
    std::lock_guard lock(s.mutex);
    // One entry only: a connection opened meanwhile may have been given the same address.
    if (auto it = std::find(s.connections.begin(), s.connections.end(), display); it != s.connections.end())
        s.connections.erase(it);
    std::erase(s.lost, display);
}

void setSizeHints(::Display* display, ::Window window, const Rect& rect, bool position) {
    XSizeHints* hints = XAllocSizeHints();
    if (!hints) return;
    hints->flags = USSize | (position ? USPosition : 0);
    hints->x = rect.x;
    hints->y = rect.y;
    hints->width = std::max(rect.width, 1);
    hints->height = std::max(rect.height, 1);
    XSetWMNormalHints(display, window, hints);
    XFree(hints);
}

uintptr_t keyFlags(unsigned int state) {
    return ((state & Button1Mask) ? MK_LBUTTON : 0) | ((state & ShiftMask) ? MK_SHIFT : 0) |
           ((state & ControlMask) ? MK_CONTROL : 0);
}

void post(WindowRecord& window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    appendPosted(*window.queue, {window.id, message, wParam, lParam});
}

long readWmState(const WindowRecord& window) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long state = WithdrawnState;
    const Atom wmState = shared().wmState;
    if (XGetWindowProperty(window.x11.display, window.x11.handle, wmState, 0, 2, False, wmState, &type, &format,
                           &count, &after, &data) == Success &&
        type == wmState && format == 32 && count >= 1)
        state = reinterpret_cast<const long*>(data)[0];
    if (data) XFree(data);
    return state;
}

void translateEvent(WindowRecord& window, XEvent& event) {
    if (event.xany.window != window.x11.handle) return;
    ::Display* display = window.x11.display;
    switch (event.type) {
    case Expose:
        if (event.xexpose.count == 0) post(window, WM_PAINT, 0, 0);
        break;
    case ConfigureNotify: {
        const XConfigureEvent& c = event.xconfigure;
        int x = c.x, y = c.y;
        // Real events count from the parent, which a window manager may have put around us.
        if (!c.send_event) {
            ::Window child;
            XTranslateCoordinates(display, window.x11.handle, RootWindow(display, window.x11.screen), 0, 0, &x, &y,
                                  &child);
        }
        bool resized;
        {
            std::lock_guard lock(registryMutex());
            resized = window.rect.width != c.width || window.rect.height != c.height;
            window.rect = {x, y, c.width, c.height};
        }
        if (resized) post(window, WM_SIZE, SIZE_RESTORED, makeLParam(c.width, c.height));
        break;
    }
    case ButtonPress: {
        const XButtonEvent& b = event.xbutton;
        if (b.button == Button1) {
            post(window, WM_LBUTTONDOWN, keyFlags(b.state) | MK_LBUTTON, makeLParam(b.x, b.y));
        } else if (b.button == Button4 || b.button == Button5) {
            const int delta = b.button == Button4 ? 120 : -120;  // away from the user is positive
            post(window, WM_MOUSEWHEEL, makeWParam(static_cast<int>(keyFlags(b.state)), delta),
                 makeLParam(b.x_root, b.y_root));
        }
        break;
    }
    case ButtonRelease: {
        // The key flags say the state after the event, as they do for a press.
        const XButtonEvent& b = event.xbutton;
        if (b.button == Button1) post(window, WM_LBUTTONUP, keyFlags(b.state) & ~MK_LBUTTON, makeLParam(b.x, b.y));
        break;
    }
    case MotionNotify:
        post(window, WM_MOUSEMOVE, keyFlags(event.xmotion.state), makeLParam(event.xmotion.x, event.xmotion.y));
        break;
    case ClientMessage: {
        const XClientMessageEvent& m = event.xclient;
        if (m.message_type == shared().wmProtocols && m.format == 32 &&
            static_cast<Atom>(m.data.l[0]) == shared().wmDeleteWindow)
            post(window, WM_CLOSE, 0, 0);
        break;
    }
    case PropertyNotify: {
        if (event.xproperty.atom != shared().wmState) break;
        const long state = event.xproperty.state == PropertyNewValue ? readWmState(window) : WithdrawnState;
        // Only the turn into the iconic state counts: a restore, or the window manager
        // confirming an iconify we asked for ourselves, says nothing.
        if (state == IconicState && window.x11.wmState != IconicState) post(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        window.x11.wmState = state;
        break;
    }
    default:
        break;  // UnmapNotify and the rest: showWindow reports visibility itself
    }
}

// ---- backend functions ------------------------------------------------------------------

bool createWindowX11(WindowRecord& window, const char* title, bool placeByWindowManager) {
    ::Display* display = openConnection();
    if (!display) return false;
    X11Shared& s = shared();
    const int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(display, screen);
    attributes.border_pixel = 0;
    attributes.event_mask = ExposureMask | StructureNotifyMask | PropertyChangeMask | ButtonPressMask |
                            ButtonReleaseMask | PointerMotionMask;
    const Rect& r = window.rect;
    t_lastXError = 0;
    const ::Window handle = XCreateWindow(display, RootWindow(display, screen), r.x, r.y,
                                          static_cast<unsigned>(std::max(r.width, 1)),
                                          static_cast<unsigned>(std::max(r.height, 1)), 0,
                                          DefaultDepth(display, screen), InputOutput, visual,
                                          CWBackPixel | CWBorderPixel | CWEventMask, &attributes);
    XStoreName(display, handle, title);
    XChangeProperty(display, handle, s.netWmName, s.utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title), static_cast<int>(std::strlen(title)));
    Atom protocols[] = {s.wmDeleteWindow};
    XSetWMProtocols(display, handle, protocols, 1);
    char resName[] = "kvlib", resClass[] = "KvLib";
    XClassHint classHint{resName, resClass};
    XSetClassHint(display, handle, &classHint);
    setSizeHints(display, handle, r, !placeByWindowManager);
    XSync(display, False);
    if (t_lastXError) {
        setLastError("X11: cannot create window: X error %d", t_lastXError);
        closeConnection(display);  // frees the window too
        return false;
    }
    window.x11.display = display;
    window.x11.handle = handle;
    window.x11.visualId = XVisualIDFromVisual(visual);
    window.x11.screen = screen;
    window.x11.wmState = WithdrawnState;
    return true;
}

void destroyWindowX11(WindowRecord& window) {
    if (!window.x11.display) return;
    if (connectionLost(window.x11.display)) {
        // Kept, not closed: any request would print (see keepRunningAfterIOError). The
        // server freed the window and the GC with the connection.
        window.x11.display = nullptr;
        window.x11.gc = nullptr;
        return;
    }
    if (window.x11.gc) XFreeGC(window.x11.display, window.x11.gc);
    window.x11.gc = nullptr;
    XDestroyWindow(window.x11.display, window.x11.handle);
    closeConnection(window.x11.display);
    window.x11.display = nullptr;
}

void showWindowX11(WindowRecord& window, bool visible) {
    if (!usable(window)) return;
    if (visible)
        XMapWindow(window.x11.display, window.x11.handle);
    else
        XWithdrawWindow(window.x11.display, window.x11.handle, window.x11.screen);
    XFlush(window.x11.display);
}

void moveWindowX11(WindowRecord& window, Rect rect) {
    if (!usable(window)) return;
    setSizeHints(window.x11.display, window.x11.handle, rect, true);
    XMoveResizeWindow(window.x11.display, window.x11.handle, rect.x, rect.y,
                      static_cast<unsigned>(std::max(rect.width, 1)), static_cast<unsigned>(std::max(rect.height, 1)));
    XFlush(window.x11.display);
}

void iconifyWindowX11(WindowRecord& window) {
    if (!usable(window)) return;
    window.x11.wmState = IconicState;  // the window manager's WM_STATE change is our own doing
    XIconifyWindow(window.x11.display, window.x11.handle, window.x11.screen);
    XFlush(window.x11.display);
}

void raiseWindowX11(WindowRecord& window) {
    if (!usable(window)) return;
    ::Display* display = window.x11.display;
    XRaiseWindow(display, window.x11.handle);
    // Window managers that follow EWMH give the focus on this request.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window.x11.handle;
    event.xclient.message_type = shared().netActiveWindow;
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;  // from an application
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, RootWindow(display, window.x11.screen), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

CursorHandle standardCursorX11(StandardCursor shape) {
    X11Shared& s = shared();
    int index = 0;
    unsigned int glyph = XC_left_ptr;
    switch (shape) {
    case StandardCursor::Arrow:
        break;
    case StandardCursor::Hand:
        index = 1;
        glyph = XC_hand2;
        break;
    case StandardCursor::SizeAll:
        index = 2;
        glyph = XC_fleur;
        break;
    }
    {
        std::lock_guard lock(s.mutex);
        if (s.cursors[index]) return static_cast<CursorHandle>(s.cursors[index]);
    }
    if (connectionLost(s.display)) return 0;  // the default cursor; there is no server to ask
    ::Cursor made = XCreateFontCursor(s.display, glyph);
    XSync(s.display, False);  // the window connections may name it at once
    ::Cursor kept;
    {
        std::lock_guard lock(s.mutex);
        if (!s.cursors[index]) s.cursors[index] = made;
        kept = s.cursors[index];
    }
    if (kept != made) XFreeCursor(s.display, made);  // another thread made it meanwhile
    return static_cast<CursorHandle>(kept);
}

void setCursorX11(WindowRecord& window, CursorHandle cursor) {
    if (!usable(window)) return;
    // A host's handle that names no cursor gives an X error, which is recorded and ignored.
    if (cursor)
        XDefineCursor(window.x11.display, window.x11.handle, cursor);
    else
        XUndefineCursor(window.x11.display, window.x11.handle);
    XFlush(window.x11.display);
}

int eventDescriptorX11(const WindowRecord& window) {
    // A lost connection's socket stays readable (end of file): polling it would spin.
    return window.x11.display && !connectionLost(window.x11.display) ? ConnectionNumber(window.x11.display) : -1;
}

void pumpEventsX11(WindowRecord& window) {
    if (!window.x11.display) return;
    ::Display* display = window.x11.display;
    for (;;) {
        bool lost = connectionLost(display);
        if (!lost && socketClosed(display)) {
            markLost(display);
            lost = true;
        }
        if (lost || XPending(display) <= 0) break;
        XEvent event;
        XNextEvent(display, &event);
        translateEvent(window, event);
    }
    // The window went with the connection: its procedure gets WM_DESTROY as for any other
    // end, here on the owner thread.
    if (connectionLost(display)) {
        {
            std::lock_guard lock(registryMutex());
            window.connectionLost = true;
        }
        destroyWindow(window.id);
    }
}

// The position of a channel mask's lowest bit and its width, for visuals other than 0xRRGGBB.
void maskShape(unsigned long mask, int* shift, int* bits) {
    *shift = 0;
    *bits = 0;
    if (!mask) return;
    while (!(mask & 1)) {
        mask >>= 1;
        ++*shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++*bits;
    }
}

unsigned long packChannel(unsigned value, unsigned long mask) {
    int shift = 0, bits = 0;
    maskShape(mask, &shift, &bits);
    if (bits == 0) return 0;
    const unsigned long scaled = bits >= 8 ? static_cast<unsigned long>(value) << (bits - 8) : value >> (8 - bits);
    return (scaled << shift) & mask;
}

}  // namespace

bool presentPixelsX11(WindowRecord& window, const uint8_t* bgra, int width, int height, int stride) {
    ::Display* display = window.x11.display;
    if (!usable(window)) {
        setLastError("X11: cannot present a picture: the window's connection is gone");
        return false;
    }
    if (!window.x11.gc) window.x11.gc = XCreateGC(display, window.x11.handle, 0, nullptr);
    Visual* visual = DefaultVisual(display, window.x11.screen);
    const int depth = DefaultDepth(display, window.x11.screen);
    XImage* image = nullptr;
    bool direct = (depth == 24 || depth == 32) && visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 &&
                  visual->blue_mask == 0xFF;
    if (direct) {
        // The rows as they are: a little-endian 0x00RRGGBB per pixel. Xlib swaps the bytes
        // for a server of the other byte order.
        image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                             const_cast<char*>(reinterpret_cast<const char*>(bgra)), static_cast<unsigned>(width),
                             static_cast<unsigned>(height), 32, stride);
        if (image) {
            image->byte_order = LSBFirst;
            if (image->bits_per_pixel != 32) {
                image->data = nullptr;
                XDestroyImage(image);
                image = nullptr;
            }
        }
        direct = image != nullptr;
    }
    if (!direct) {
        // Any other true-colour visual: each pixel packed by the visual's masks.
        image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                             static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
        if (image) {
            image->data = static_cast<char*>(std::malloc(static_cast<size_t>(image->bytes_per_line) * height));
            if (!image->data) {
                XDestroyImage(image);
                image = nullptr;
            }
        }
        if (image) {
            for (int y = 0; y < height; ++y) {
                const uint8_t* in = bgra + static_cast<size_t>(y) * static_cast<size_t>(stride);
                for (int x = 0; x < width; ++x, in += 4)
                    XPutPixel(image, x, y,
                              packChannel(in[2], visual->red_mask) | packChannel(in[1], visual->green_mask) |
                                  packChannel(in[0], visual->blue_mask));
            }
        }
    }
    if (!image) {
        setLastError("X11: cannot present a picture: no image of %d x %d pixels for this visual", width, height);
        return false;
    }
    XPutImage(display, window.x11.handle, window.x11.gc, image, 0, 0, 0, 0, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
    XFlush(display);
    if (direct) image->data = nullptr;  // the caller's rows
    XDestroyImage(image);
    return true;
}

namespace {

const BackendOps kX11{
    Backend::X11,   createWindowX11,  destroyWindowX11,  showWindowX11,      moveWindowX11, iconifyWindowX11,
    raiseWindowX11, standardCursorX11, setCursorX11,     eventDescriptorX11, pumpEventsX11,
};

}  // namespace

const BackendOps* connectX11() {
    XInitThreads();
    X11Shared& s = shared();
    s.display = XOpenDisplay(nullptr);
    if (!s.display) return nullptr;
    adoptConnection(s.display);
    s.previousHandler = XSetErrorHandler(handleXError);
    s.previousIOHandler = XSetIOErrorHandler(handleIOError);
    char* names[] = {const_cast<char*>("WM_PROTOCOLS"),   const_cast<char*>("WM_DELETE_WINDOW"),
                     const_cast<char*>("WM_STATE"),       const_cast<char*>("_NET_WM_NAME"),
                     const_cast<char*>("UTF8_STRING"),    const_cast<char*>("_NET_ACTIVE_WINDOW")};
    Atom atoms[6] = {};
    XInternAtoms(s.display, names, 6, False, atoms);
    s.wmProtocols = atoms[0];
    s.wmDeleteWindow = atoms[1];
    s.wmState = atoms[2];
    s.netWmName = atoms[3];
    s.utf8String = atoms[4];
    s.netActiveWindow = atoms[5];
    return &kX11;
}

_XDisplay* sharedConnectionX11() { return shared().display; }

}  // namespace kv::platform
