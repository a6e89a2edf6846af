// egl_context.cpp - GL contexts for windows through EGL, on both backends.
//
// Implements: the window's drawing target (the process's EGL display: Mesa's surfaceless
// platform headless, the X11 platform otherwise), the pixel format (the EGL config closest to RGBA8 with a 24-bit depth buffer), an OpenGL
// compatibility-profile context, make/release current, swap, and the last frame.
// Headless windows draw into a pbuffer of the client size, recreated when that size has
// changed; swapBuffers reads it back so the frame stays readable. X11 windows draw into a
// double-buffered window surface and keep their frame only when capture is on.
// A window whose own surface cannot get GL may move to an off-screen DC instead: Mesa's
// surfaceless display with a 1x1 pbuffer, for a context that renders into framebuffer
// objects and shows its frames through presentPixels.
// Limits: one surface per window; a context works with any window whose config matches
// the one it was made for, as every window shares the one display.
// Depends on: libEGL with EGL_EXT_platform_base, EGL_MESA_platform_surfaceless and
// EGL_EXT_platform_x11 (or KHR); libGL for the read-back.
#define EGL_NO_X11
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>

#include "common/error.h"
#include "platform/platform_internal.h"

namespace kv::platform {

struct DeviceContext {
    WindowRecord* window = nullptr;  // the owner; the DC dies with it
    bool x11 = false;
    bool offscreen = false;  // made by getOffscreenDC: a fixed 1x1 pbuffer, frames go elsewhere
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    EGLSurface surface = EGL_NO_SURFACE;
    int surfaceWidth = 0, surfaceHeight = 0;  // headless: the client size the pbuffer was made for
    std::vector<GLContext*> contexts;         // guarded by GLState::mutex
};

struct GLContext {
    DeviceContext* dc = nullptr;  // null once the window is gone
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
};

namespace {

// Which DCs and contexts exist, so that a stale pointer is refused rather than followed.
// The mutex is never held across an EGL or Xlib call.
struct GLState {
    std::mutex mutex;
    std::unordered_set<DeviceContext*> dcs;
    std::unordered_set<GLContext*> contexts;
};

GLState& glState() {
    static GLState* state = new GLState;
    return *state;
}

const char* eglErrorText(EGLint code) {
    switch (code) {
    case EGL_SUCCESS: return "no error";
    case EGL_NOT_INITIALIZED: return "not initialised";
    case EGL_BAD_ACCESS: return "bad access";
    case EGL_BAD_ALLOC: return "out of memory";
    case EGL_BAD_ATTRIBUTE: return "bad attribute";
    case EGL_BAD_CONTEXT: return "bad context";
    case EGL_BAD_CONFIG: return "bad config";
    case EGL_BAD_CURRENT_SURFACE: return "bad current surface";
    case EGL_BAD_DISPLAY: return "bad display";
    case EGL_BAD_SURFACE: return "bad surface";
    case EGL_BAD_MATCH: return "bad match";
    case EGL_BAD_PARAMETER: return "bad parameter";
    case EGL_BAD_NATIVE_PIXMAP: return "bad native pixmap";
    case EGL_BAD_NATIVE_WINDOW: return "bad native window";
    case EGL_CONTEXT_LOST: return "context lost";
    default: return "unknown error";
    }
}

const char* lastEglError() { return eglErrorText(eglGetError()); }

bool hasClientExtension(const char* name) {
    const char* list = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!list) return false;
    const size_t length = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length)
        if ((p == list || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0')) return true;
    return false;
}

EGLDisplay platformDisplay(EGLenum platform, void* native, const EGLint* attribs) {
    static const auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        setLastError("EGL: cannot get a display: no eglGetPlatformDisplayEXT");
        return EGL_NO_DISPLAY;
    }
    EGLDisplay display = getPlatformDisplay(platform, native, attribs);
    if (display == EGL_NO_DISPLAY) {
        setLastError("EGL: cannot get a display: %s", lastEglError());
        return EGL_NO_DISPLAY;
    }
    if (!eglInitialize(display, nullptr, nullptr)) {
        setLastError("EGL: cannot initialise the display: %s", lastEglError());
        return EGL_NO_DISPLAY;
    }
    return display;
}

// One EGL display per platform and process, initialised on first use and never terminated:
// Mesa's surfaceless platform headless (and for the off-screen DCs of X11 windows without
// GL), the X11 platform on the backend's shared connection otherwise (not on a window's
// event connection, so EGL's replies never pass through the connection a window thread
// polls). Keeping them spares each window a driver load, and other code of the process may
// share the surfaceless one.
struct SharedDisplay {
    std::once_flag once;
    EGLDisplay display = EGL_NO_DISPLAY;
    std::string failure;
};

EGLDisplay sharedDisplay(bool x11) {
    static SharedDisplay* const displays = new SharedDisplay[2];
    SharedDisplay* const shared = &displays[x11 ? 1 : 0];
    std::call_once(shared->once, [x11, shared] {
        if (x11) {
            if (!hasClientExtension("EGL_EXT_platform_x11") && !hasClientExtension("EGL_KHR_platform_x11"))
                setLastError("EGL: cannot get a display: no EGL_EXT_platform_x11");
            else if (_XDisplay* connection = sharedConnectionX11())
                shared->display = platformDisplay(EGL_PLATFORM_X11_EXT, connection, nullptr);
            else
                setLastError("EGL: cannot get a display: no X connection");
        } else {
            if (!hasClientExtension("EGL_MESA_platform_surfaceless"))
                setLastError("EGL: cannot get a display: no EGL_MESA_platform_surfaceless");
            else
                shared->display = platformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        }
        if (shared->display == EGL_NO_DISPLAY) shared->failure = lastError();
    });
    if (shared->display == EGL_NO_DISPLAY) setLastError("%s", shared->failure.c_str());
    return shared->display;
}

EGLint configAttrib(EGLDisplay display, EGLConfig config, EGLint attribute) {
    EGLint value = 0;
    eglGetConfigAttrib(display, config, attribute, &value);
    return value;
}

// The config closest to RGBA8 with a 24-bit depth buffer: colour bits weigh most, a
// shallower depth buffer more than a deeper one. A window surface also has to use the
// window's visual, or EGL refuses it.
bool chooseConfig(DeviceContext& dc, EGLint surfaceType, EGLint visualId) {
    const EGLint attribs[] = {EGL_SURFACE_TYPE, surfaceType, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                              EGL_COLOR_BUFFER_TYPE, EGL_RGB_BUFFER, EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(dc.display, attribs, nullptr, 0, &count) || count < 1) {
        setLastError("EGL: cannot choose a pixel format: no OpenGL config for %s",
                     surfaceType == EGL_WINDOW_BIT ? "windows" : "pbuffers");
        return false;
    }
    std::vector<EGLConfig> configs(static_cast<size_t>(count));
    eglChooseConfig(dc.display, attribs, configs.data(), count, &count);
    long bestScore = 0;
    EGLConfig best = nullptr;
    for (EGLint i = 0; i < count; ++i) {
        const EGLConfig c = configs[static_cast<size_t>(i)];
        const int depth = configAttrib(dc.display, c, EGL_DEPTH_SIZE);
        long score = 8L * (std::abs(configAttrib(dc.display, c, EGL_RED_SIZE) - 8) +
                           std::abs(configAttrib(dc.display, c, EGL_GREEN_SIZE) - 8) +
                           std::abs(configAttrib(dc.display, c, EGL_BLUE_SIZE) - 8)) +
                     2L * std::abs(configAttrib(dc.display, c, EGL_ALPHA_SIZE) - 8) +
                     (depth < 24 ? 4L * (24 - depth) : depth - 24) + configAttrib(dc.display, c, EGL_STENCIL_SIZE) / 8;
        if (configAttrib(dc.display, c, EGL_CONFIG_CAVEAT) != EGL_NONE) score += 16;
        if (visualId != 0 && configAttrib(dc.display, c, EGL_NATIVE_VISUAL_ID) != visualId) score += 100000;
        if (!best || score < bestScore) {
            best = c;
            bestScore = score;
        }
    }
    dc.config = best;
    return true;
}

bool createPbuffer(DeviceContext& dc, int width, int height, EGLSurface* out) {
    const EGLint attribs[] = {EGL_WIDTH, std::max(width, 1), EGL_HEIGHT, std::max(height, 1), EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(dc.display, dc.config, attribs);
    if (surface == EGL_NO_SURFACE) {
        setLastError("EGL: cannot create a %dx%d pbuffer: %s", width, height, lastEglError());
        return false;
    }
    *out = surface;
    return true;
}

// Set by refuseWindowGLForTests: X11 windows get no window surface.
std::atomic<bool> g_refuseWindowGL{false};

Rect clientRect(const WindowRecord& window) {
    std::lock_guard lock(registryMutex());
    return window.rect;
}

// Looks a DC up among the live ones.
bool liveDC(DeviceContext* dc) {
    if (!dc) return false;
    std::lock_guard lock(glState().mutex);
    return glState().dcs.count(dc) != 0;
}

}  // namespace

void readFramebufferPixels(int width, int height, unsigned format, uint8_t* out) {
    GLint packBuffer = 0;
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
    if (packBuffer) glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
    glReadPixels(0, 0, width, height, static_cast<GLenum>(format), GL_UNSIGNED_BYTE, out);
    glPopClientAttrib();
    if (packBuffer) glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(packBuffer));
}

namespace {

// The colour buffer of the current read surface, rows top-down.
std::vector<uint8_t> readColourBuffer(int width, int height) {
    std::vector<uint8_t> bottomUp(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    readFramebufferPixels(width, height, GL_RGBA, bottomUp.data());
    std::vector<uint8_t> topDown(bottomUp.size());
    const size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(topDown.data() + row * static_cast<size_t>(y),
                    bottomUp.data() + row * static_cast<size_t>(height - 1 - y), row);
    return topDown;
}

void storeFrame(DeviceContext& dc) {
    EGLint width = 0, height = 0;
    eglQuerySurface(dc.display, dc.surface, EGL_WIDTH, &width);
    eglQuerySurface(dc.display, dc.surface, EGL_HEIGHT, &height);
    if (width <= 0 || height <= 0) return;
    std::vector<uint8_t> pixels = readColourBuffer(width, height);
    FrameStore& frame = dc.window->frame;
    std::lock_guard lock(frame.mutex);
    frame.rgba.swap(pixels);
    frame.width = width;
    frame.height = height;
}

}  // namespace

DeviceContext* getDC(WindowHandle window) {
    auto record = findWindow(window);
    if (!record) {
        setLastError("EGL: cannot get the window's display: no window %u", window);
        return nullptr;
    }
    const bool x11 = activeBackend() == Backend::X11;
    EGLDisplay display = sharedDisplay(x11);
    if (display == EGL_NO_DISPLAY) return nullptr;
    GLState& state = glState();
    std::lock_guard lock(state.mutex);
    if (!record->dc) {
        auto* dc = new DeviceContext;
        dc->window = record.get();
        dc->x11 = x11;
        dc->display = display;
        record->dc = dc;
        state.dcs.insert(record->dc);
    }
    return record->dc;
}

DeviceContext* getOffscreenDC(WindowHandle window) {
    auto record = findWindow(window);
    if (!record) {
        setLastError("EGL: cannot get an off-screen display: no window %u", window);
        return nullptr;
    }
    EGLDisplay display = sharedDisplay(false);
    if (display == EGL_NO_DISPLAY) return nullptr;
    destroyWindowGL(*record);  // the window's own DC, and what it made, go first
    auto* dc = new DeviceContext;
    dc->window = record.get();
    dc->offscreen = true;
    dc->display = display;
    std::lock_guard lock(glState().mutex);
    record->dc = dc;
    glState().dcs.insert(dc);
    return dc;
}

bool isOffscreenDC(const DeviceContext* dc) {
    std::lock_guard lock(glState().mutex);
    return dc && glState().dcs.count(const_cast<DeviceContext*>(dc)) && dc->offscreen;
}

void refuseWindowGLForTests(bool refuse) { g_refuseWindowGL.store(refuse, std::memory_order_relaxed); }

bool setPixelFormat(DeviceContext* dc) {
    if (!liveDC(dc)) {
        setLastError("EGL: cannot set the pixel format: no such window display");
        return false;
    }
    if (dc->config) return true;  // a window's format is set once
    if (!eglBindAPI(EGL_OPENGL_API)) {
        setLastError("EGL: cannot set the pixel format: no desktop OpenGL: %s", lastEglError());
        return false;
    }
    if (dc->x11) {
        if (g_refuseWindowGL.load(std::memory_order_relaxed)) {
            setLastError("EGL: cannot create the window surface: the X server offers no GL for windows");
            return false;
        }
        if (!chooseConfig(*dc, EGL_WINDOW_BIT, static_cast<EGLint>(dc->window->x11.visualId))) return false;
        const EGLint attribs[] = {EGL_RENDER_BUFFER, EGL_BACK_BUFFER, EGL_NONE};
        dc->surface = eglCreateWindowSurface(dc->display, dc->config,
                                             static_cast<EGLNativeWindowType>(dc->window->x11.handle), attribs);
        if (dc->surface == EGL_NO_SURFACE) {
            setLastError("EGL: cannot create the window surface: %s", lastEglError());
            dc->config = nullptr;
            return false;
        }
        return true;
    }
    if (!chooseConfig(*dc, EGL_PBUFFER_BIT, 0)) return false;
    const Rect rect = dc->offscreen ? Rect{0, 0, 1, 1} : clientRect(*dc->window);
    if (!createPbuffer(*dc, rect.width, rect.height, &dc->surface)) {
        dc->config = nullptr;
        return false;
    }
    dc->surfaceWidth = rect.width;
    dc->surfaceHeight = rect.height;
    return true;
}

GLContext* createContext(DeviceContext* dc) {
    if (!liveDC(dc)) {
        setLastError("EGL: cannot create a context: no such window display");
        return nullptr;
    }
    if (!dc->config) {
        setLastError("EGL: cannot create a context: the pixel format is not set");
        return nullptr;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        setLastError("EGL: cannot create a context: no desktop OpenGL: %s", lastEglError());
        return nullptr;
    }
    // No version attributes: the compatibility profile, where the fixed-function calls live.
    EGLContext context = eglCreateContext(dc->display, dc->config, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT) {
        setLastError("EGL: cannot create a context: %s", lastEglError());
        return nullptr;
    }
    auto* result = new GLContext{dc, dc->display, context};
    {
        std::lock_guard lock(glState().mutex);
        glState().contexts.insert(result);
        dc->contexts.push_back(result);
    }
    if (!makeCurrent(dc, result)) {
        const std::string reason = lastError();
        deleteContext(result);
        setLastError("%s", reason.c_str());
        return nullptr;
    }
    return result;
}

bool makeCurrent(DeviceContext* dc, GLContext* context) {
    EGLContext eglContext = EGL_NO_CONTEXT;
    {
        std::lock_guard lock(glState().mutex);
        if (!dc || !glState().dcs.count(dc) || !context || !glState().contexts.count(context) || !context->dc) {
            setLastError("EGL: cannot make the context current: no such window display or context");
            return false;
        }
        if (context->display != dc->display) {
            setLastError("EGL: cannot make the context current: it belongs to another display");
            return false;
        }
        eglContext = context->context;
    }
    if (dc->surface == EGL_NO_SURFACE) {
        setLastError("EGL: cannot make the context current: the pixel format is not set");
        return false;
    }
    eglBindAPI(EGL_OPENGL_API);
    if (!dc->x11 && !dc->offscreen) {
        // The pbuffer follows the client size; the old one goes once the new one is current.
        const Rect rect = clientRect(*dc->window);
        if (rect.width != dc->surfaceWidth || rect.height != dc->surfaceHeight) {
            EGLSurface resized;
            if (createPbuffer(*dc, rect.width, rect.height, &resized)) {
                EGLSurface old = dc->surface;
                dc->surface = resized;
                dc->surfaceWidth = rect.width;
                dc->surfaceHeight = rect.height;
                const bool ok = eglMakeCurrent(dc->display, resized, resized, eglContext);
                eglDestroySurface(dc->display, old);
                if (!ok) setLastError("EGL: cannot make the context current: %s", lastEglError());
                return ok;
            }
        }
    }
    if (!eglMakeCurrent(dc->display, dc->surface, dc->surface, eglContext)) {
        setLastError("EGL: cannot make the context current: %s", lastEglError());
        return false;
    }
    return true;
}

void releaseCurrent() {
    eglBindAPI(EGL_OPENGL_API);
    EGLDisplay display = eglGetCurrentDisplay();
    if (display != EGL_NO_DISPLAY) eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool swapBuffers(DeviceContext* dc) {
    if (!liveDC(dc)) {
        setLastError("EGL: cannot swap buffers: no such window display");
        return false;
    }
    if (dc->offscreen) {
        setLastError("EGL: cannot swap buffers: an off-screen window shows its frames through presentPixels");
        return false;
    }
    eglBindAPI(EGL_OPENGL_API);
    if (dc->surface == EGL_NO_SURFACE || eglGetCurrentSurface(EGL_DRAW) != dc->surface) {
        setLastError("EGL: cannot swap buffers: the window's context is not current on this thread");
        return false;
    }
    if (!dc->x11) {
        glFinish();
        storeFrame(*dc);
        return true;
    }
    bool capture;
    {
        std::lock_guard lock(dc->window->frame.mutex);
        capture = dc->window->frame.capture;
    }
    if (capture) storeFrame(*dc);  // the back buffer, before the swap leaves it undefined
    if (!eglSwapBuffers(dc->display, dc->surface)) {
        setLastError("EGL: cannot swap buffers: %s", lastEglError());
        return false;
    }
    return true;
}

void deleteContext(GLContext* context) {
    if (!context) return;
    {
        std::lock_guard lock(glState().mutex);
        if (!glState().contexts.erase(context)) return;
        if (context->dc) std::erase(context->dc->contexts, context);
    }
    if (context->context != EGL_NO_CONTEXT) {
        eglBindAPI(EGL_OPENGL_API);
        if (eglGetCurrentContext() == context->context)
            eglMakeCurrent(context->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(context->display, context->context);
    }
    delete context;
}

void destroyWindowGL(WindowRecord& window) {
    DeviceContext* dc;
    std::vector<std::pair<EGLDisplay, EGLContext>> orphaned;
    {
        std::lock_guard lock(glState().mutex);
        dc = window.dc;
        if (!dc) return;
        window.dc = nullptr;
        glState().dcs.erase(dc);
        for (GLContext* context : dc->contexts) {
            orphaned.emplace_back(context->display, context->context);
            context->dc = nullptr;
            context->context = EGL_NO_CONTEXT;
        }
    }
    eglBindAPI(EGL_OPENGL_API);
    if (dc->surface != EGL_NO_SURFACE && eglGetCurrentSurface(EGL_DRAW) == dc->surface)
        eglMakeCurrent(dc->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    for (auto [display, context] : orphaned) eglDestroyContext(display, context);
    if (dc->surface != EGL_NO_SURFACE) eglDestroySurface(dc->display, dc->surface);
    delete dc;
}

bool readLastFrame(WindowHandle window, std::vector<uint8_t>* rgba, int* width, int* height) {
    if (!rgba || !width || !height) return false;
    auto record = findWindow(window);
    if (!record) return false;
    std::lock_guard lock(record->frame.mutex);
    if (record->frame.rgba.empty()) return false;
    *rgba = record->frame.rgba;
    *width = record->frame.width;
    *height = record->frame.height;
    return true;
}

void setFrameCapture(WindowHandle window, bool enabled) {
    if (auto record = findWindow(window)) {
        std::lock_guard lock(record->frame.mutex);
        record->frame.capture = enabled;
        if (!enabled) {
            record->frame.rgba.clear();
            record->frame.width = record->frame.height = 0;
        }
    }
}

}  // namespace kv::platform
