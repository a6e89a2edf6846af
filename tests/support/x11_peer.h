// x11_peer.h - a second X connection playing the user and the window manager in X11 tests:
// synthetic button, motion and close-box events, and WM_STATE changes.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kvtest {

inline void sendButton(Display* d, Window w, int type, unsigned button, unsigned state, int x, int y, int xRoot = 0,
                       int yRoot = 0) {
    XEvent e{};
    e.xbutton.type = type;
    e.xbutton.window = w;
    e.xbutton.root = DefaultRootWindow(d);
    e.xbutton.button = button;
    e.xbutton.state = state;
    e.xbutton.x = x;
    e.xbutton.y = y;
    e.xbutton.x_root = xRoot;
    e.xbutton.y_root = yRoot;
    e.xbutton.same_screen = True;
    XSendEvent(d, w, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
}

inline void sendMotion(Display* d, Window w, unsigned state, int x, int y) {
    XEvent e{};
    e.xmotion.type = MotionNotify;
    e.xmotion.window = w;
    e.xmotion.root = DefaultRootWindow(d);
    e.xmotion.state = state;
    e.xmotion.x = x;
    e.xmotion.y = y;
    e.xmotion.same_screen = True;
    XSendEvent(d, w, False, PointerMotionMask, &e);
}

// The window manager's WM_STATE property: NormalState, IconicState.
inline void setWmState(Display* d, Window w, long state) {
    const Atom wmState = XInternAtom(d, "WM_STATE", False);
    long data[2] = {state, 0};
    XChangeProperty(d, w, wmState, wmState, 32, PropModeReplace, reinterpret_cast<unsigned char*>(data), 2);
}

// What a window manager sends when the user clicks the close box.
inline void sendDeleteWindow(Display* d, Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
}

}  // namespace kvtest
