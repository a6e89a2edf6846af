// api_layers.cpp - the show exports that create or hide layers, and the redraw exports.
#include "api/kvlib_app.h"
#include "api/window_thread.h"
#include "kvlib/kvlib.h"

using namespace kv;

namespace {
using View = OpenGL3DOdivaView;

// In memory-DC mode the window thread rebuilds the scene (message 1029); false in
// on-screen mode, where the export rebuilds it itself.
bool postRebuild(View& v) {
    return v.memoryDC == 1 && platform::postMessage(v.window(), KV_MSG_REBUILD, 0, 0);
}
}  // namespace

extern "C" {

int KVAPI KvBoxSetShow(int flag) {
    return withCurrentView([&](View& v) {
        v.setBoxShown(flag);
        return 0;
    });
}

int KVAPI KvPointsSetShow(int flag) {
    return withCurrentView([&](View& v) {
        v.setPointsShown(flag);
        return 0;
    });
}

int KVAPI KvBaseImageSetShow(int flag) {
    return withCurrentView([&](View& v) {
        v.setBasePictureShown(flag);
        return 0;
    });
}

int KVAPI KvContoursSetShow(int flag) {
    return withCurrentView([&](View& v) {
        v.setContoursShown(flag);
        return 0;
    });
}

int KVAPI KvRedraw(void) {
    return withCurrentView([](View& v) {
        if (!postRebuild(v)) v.rebuild();
        v.sceneDirty = 1;
        return 0;
    });
}

int KVAPI KvColorBarRedraw(void) {
    return withCurrentView([](View& v) {
        if (!postRebuild(v)) v.rebuild();
        v.sceneDirty = 1;
        if (v.colorBar()) v.colorBarShown = v.colorBarLegend.shown;
        v.legendStale = true;
        return 0;
    });
}

int KVAPI KvTitleRedraw(void) {
    return withCurrentView([](View& v) {
        v.titleStale = true;
        v.redrawRequest();
        return 0;
    });
}

}  // extern "C"
