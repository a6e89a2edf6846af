// api_navigation.cpp - exports that steer the camera the way the mouse does.
#include "api/kvlib_app.h"
#include "kvlib/kvlib.h"

using namespace kv;

namespace {
using View = OpenGL3DOdivaView;
}

extern "C" {

// Rotation changes are followed by redrawRequest inside the same call, so the host sees the new
// angle without calling KvRedraw; the lambda's 0 becomes the export's result once the view is
// reached.
int KVAPI KvRotate(double x, double y, double z) {
    return withCurrentView([&](View& v) {
        v.SetRotation(x, y, z);
        v.redrawRequest();
        return 0;
    });
}

// All three targets are checked before the view is looked up, so one null pointer refuses the
// whole call and none of the three is written.
int KVAPI KvGetRotate(double* x, double* y, double* z) {
    if (!x || !y || !z) return refuseNull();
    return withCurrentView([&](View& v) {
        v.getRotation(x, y, z);
        return 0;
    });
}

int KVAPI KvTranslate(int x0, int y0, int x1, int y1) {
    // Client pixels: the low 16 bits of each, unsigned, as the mouse messages carry them.
    return withCurrentView([&](View& v) {
        // For example, -1 becomes 65535 and 70000 becomes 4464, the same values a mouse message
        // would carry.
        v.translateBy(x0 & 0xFFFF, y0 & 0xFFFF, x1 & 0xFFFF, y1 & 0xFFFF);
        v.redrawRequest();
        return 0;
    });
}

// Takes the translation itself, as doubles and unmasked, where KvTranslate takes a drag between
// two pixel points.
int KVAPI KvSetTranslation(double tx, double ty) {
    return withCurrentView([&](View& v) {
        v.setTranslation(tx, ty);
        v.redrawRequest();
        return 0;
    });
}

int KVAPI KvGetTranslation(double* tx, double* ty) {
    if (!tx || !ty) return refuseNull();
    return withCurrentView([&](View& v) {
        v.getTranslation(tx, ty);
        return 0;
    });
}

int KVAPI KvSetInitPosition(void) {
    return withCurrentView([&](View& v) {
        v.initialPosition(0);
        v.redrawRequest();
        return 0;
    });
}

// Unlike rotation and translation, the zoom and perspective setters here and below request no
// redraw.
int KVAPI KvSetZoom(double zoom) {
    return withCurrentView([&](View& v) {
        v.setZoom(zoom);
        return 0;
    });
}

int KVAPI KvGetZoom(double* zoom) {
    if (!zoom) return refuseNull();
    return withCurrentView([&](View& v) {
        *zoom = v.getZoom();
        return 0;
    });
}

int KVAPI KvSetZoomFactor(double factor) {
    return withCurrentView([&](View& v) {
        v.setZoomFactor(factor);
        return 0;
    });
}

int KVAPI KvGetZoomFactor(double* factor) {
    if (!factor) return refuseNull();
    return withCurrentView([&](View& v) {
        *factor = v.zoomFactor;
        return 0;
    });
}

int KVAPI KvSetPerspective(int flag) {
    return withCurrentView([&](View& v) {
        v.setPerspective(flag);
        return 0;
    });
}

int KVAPI KvGetPerspective(int* flag) {
    if (!flag) return refuseNull();
    return withCurrentView([&](View& v) {
        *flag = v.getPerspective();
        return 0;
    });
}

int KVAPI KvSetPerspectiveAngle(double value) {
    return withCurrentView([&](View& v) {
        v.setPerspectiveAngle(value);
        return 0;
    });
}

// The window check comes first because framing works from the window; a redraw is asked only when
// framing succeeded, and each refusal leaves its reason for KvGetLastError.
int KVAPI KvFrameWholeBox(void) {
    return withCurrentView([&](View& v) {
        if (!platform::isWindow(v.window())) return refuse("framing the box needs the window");
        if (!v.frameWholeBox()) return refuse("the box cannot be framed in this window");
        v.redrawRequest();
        return 0;
    });
}

}  // extern "C"
